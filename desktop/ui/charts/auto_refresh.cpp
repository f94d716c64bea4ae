/*
 * Turns the chosen preset into a time range and emits it as rangeDue, at once when the preset
 * changes and repeatedly while the box is ticked. The timer is single-shot and armed again by its
 * own handler, so a new interval counts from the next tick on.
 */
#include "desktop/ui/charts/auto_refresh.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDoubleSpinBox>
#include <utility>

namespace desktop {

namespace {

constexpr int firstRefreshMs = 1000;

} // namespace

// The box, interval and presets pointers are used unchecked and must be set.
TAutoRefresh::TAutoRefresh(Controls controls, QObject *parent)
    : QObject(parent)
    , controls_(std::move(controls))
{
    Update_ = true;
    controls_.presets->addItems(charts::rangePresetTexts());
    controls_.presets->setCurrentIndex(1);
    Update_ = false;
    tiDataRefresh_.setSingleShot(true);
    connect(&tiDataRefresh_, &QTimer::timeout, this, &TAutoRefresh::tiDataRefreshTimer);
    // Connected after the list is filled, so filling it triggers nothing.
    connect(controls_.presets, &QComboBox::currentIndexChanged, this,
            &TAutoRefresh::cbRefreshingTimeChanged);
    connect(controls_.box, &QCheckBox::toggled, this, &TAutoRefresh::cbAutomaticRefreshChange);
}

void TAutoRefresh::cbRefreshingTimeChanged()
{
    if (Update_)
        return;
    emit rangeDue(
        charts::presetRange(controls_.presets->currentIndex(), QDateTime::currentDateTime()));
}

void TAutoRefresh::cbAutomaticRefreshChange()
{
    const bool on = controls_.box->isChecked();
    for (QWidget *w : std::as_const(controls_.enabledWhenOff))
        w->setEnabled(!on);
    for (QWidget *w : std::as_const(controls_.shownWhenOn))
        w->setVisible(on);
    if (on) {
        tiDataRefresh_.start(firstRefreshMs);
    } else {
        tiDataRefresh_.stop();
    }
}

void TAutoRefresh::tiDataRefreshTimer()
{
    tiDataRefresh_.stop();
    tiDataRefresh_.setInterval(charts::refreshIntervalMs(controls_.interval->value()));
    // Armed before the signal goes out: a receiver that unticks the box then still stops the
    // timer.
    if (controls_.box->isChecked())
        tiDataRefresh_.start();
    emit rangeDue(
        charts::presetRange(controls_.presets->currentIndex(), QDateTime::currentDateTime()));
}

} // namespace desktop
