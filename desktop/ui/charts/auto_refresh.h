#pragma once

#include "desktop/core/charts/chart_math.h"

#include <QList>
#include <QObject>
#include <QTimer>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QWidget;

namespace desktop {

// "Automatische Aktualisierung": the range presets and the timer that moves the chart's range
// along with the clock.
class TAutoRefresh final : public QObject
{
    Q_OBJECT

public:
    struct Controls
    {
        QCheckBox *box = nullptr;
        // Minutes between two refreshes.
        QDoubleSpinBox *interval = nullptr;
        QComboBox *presets = nullptr;
        // Shown exactly while it is on.
        QList<QWidget *> shownWhenOn;
        // Enabled exactly while it is off.
        QList<QWidget *> enabledWhenOff;
    };

    // Fills the presets ("24 h" chosen) without a refresh.
    TAutoRefresh(Controls controls, QObject *parent);

    // A preset chosen.
    void cbRefreshingTimeChanged();
    // Ticked or unticked: the first refresh follows a second after ticking.
    void cbAutomaticRefreshChange();
    // Re-arms itself with the interval field's minutes before the refresh.
    void tiDataRefreshTimer();

signals:
    // The chosen preset's range ending now: chart it.
    void rangeDue(const charts::TimeRange &range);

private:
    Controls controls_;
    QTimer tiDataRefresh_;
    // Set while the presets are filled.
    bool Update_ = false;
};

} // namespace desktop
