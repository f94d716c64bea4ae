#include "desktop/ui/charts/auto_refresh.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

using namespace desktop;
using desktop::charts::TimeRange;

namespace {

// The automatic refresh's controls in a window of their own, as the chart dialog lays them out.
class AutoRefresh : public ::testing::Test
{
protected:
    AutoRefresh()
    {
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    TimeRange dueRange(int i) const { return spy.at(i).at(0).value<TimeRange>(); }

    QWidget window;
    QCheckBox *box = new QCheckBox(QStringLiteral("Automatische Aktualisierung"), &window);
    QDoubleSpinBox *interval = new QDoubleSpinBox(&window);
    QComboBox *presets = new QComboBox(&window);
    QPushButton *refresh = new QPushButton(QStringLiteral("Aktualisieren"), &window);
    TAutoRefresh automatic{{box, interval, presets, {interval, presets}, {refresh}}, &window};
    QSignalSpy spy{&automatic, &TAutoRefresh::rangeDue};
};

} // namespace

TEST_F(AutoRefresh, PresetsFilledWithoutARefresh)
{
    EXPECT_EQ(presets->count(), 8);
    EXPECT_EQ(presets->currentText(), "24 h");
    EXPECT_EQ(spy.count(), 0);
}

TEST_F(AutoRefresh, TickedItRefreshesAfterASecondAndAgainAfterTheInterval)
{
    interval->setDecimals(1);
    interval->setMinimum(0.1);
    interval->setValue(0.1); // 6 s
    QTest::mouseClick(box, Qt::LeftButton);
    ASSERT_TRUE(box->isChecked());
    EXPECT_FALSE(refresh->isEnabled());
    EXPECT_TRUE(interval->isVisible() && presets->isVisible());

    // The first refresh a second after ticking, then every interval: the last 24 hours.
    ASSERT_TRUE(QTest::qWaitFor([&] { return spy.count() >= 2; }, 30000));
    const TimeRange first = dueRange(0);
    EXPECT_EQ(first.from.secsTo(first.to), 24 * 3600);
    EXPECT_LE(qAbs(first.to.secsTo(QDateTime::currentDateTime())), 30);

    // Another preset chosen by the keyboard: its range at once.
    const qsizetype before = spy.count();
    presets->setFocus();
    QTest::keyClick(presets, Qt::Key_Down); // "12 h"
    ASSERT_GT(spy.count(), before);
    const TimeRange chosen = dueRange(int(before));
    EXPECT_EQ(chosen.from.secsTo(chosen.to), 12 * 3600);

    // Unticked: the fields go, the button comes back, the timer stops.
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_TRUE(refresh->isEnabled());
    EXPECT_FALSE(interval->isVisible() || presets->isVisible());
    const qsizetype stopped = spy.count();
    QTest::qWait(3000);
    EXPECT_EQ(spy.count(), stopped);
}
