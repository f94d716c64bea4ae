#include "desktop/core/devices/grid_refresh.h"
#include "desktop/core/devices/veridanes_data_source.h"

#include <QSignalSpy>
#include <array>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace desktop;

namespace {

// Three data sources over a list of two devices; counts which of them read the list again.
class GridRefresh : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (int i = 0; i < 2; ++i) {
            RVeridane d;
            d.ID = i;
            d.VeridaneName = QStringLiteral("Becken %1").arg(i);
            list.Add(d);
        }
    }

    // Table, cards, overview: how often each read the list again during `act`.
    std::array<qsizetype, 3> refreshed(const std::function<void(TGridRefresh &)> &act)
    {
        TVeridanesDataSource table(list, GridView::Table);
        TVeridanesDataSource cards(list, GridView::Cards);
        TVeridanesDataSource overview(list, GridView::Overview);
        QSignalSpy tableSpy(&table, &QAbstractItemModel::dataChanged);
        QSignalSpy cardsSpy(&cards, &QAbstractItemModel::dataChanged);
        QSignalSpy overviewSpy(&overview, &QAbstractItemModel::dataChanged);
        TGridRefresh refresh(table, cards, overview);
        act(refresh);
        return {tableSpy.size(), cardsSpy.size(), overviewSpy.size()};
    }

    TVeridanesList<RVeridane> list;
};

using Counts = std::array<qsizetype, 3>;

} // namespace

TEST_F(GridRefresh, TheViewTurnedToAndTheShownViewOnTheTickReadTheList)
{
    const struct
    {
        GridView view;
        Counts expected;
    } cases[] = {
        {GridView::Table, {1, 0, 0}},
        {GridView::Cards, {0, 1, 0}},
        {GridView::Overview, {0, 0, 1}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(refreshed([&](TGridRefresh &r) { r.geVeridaneActiveTabChanged(c.view); }),
                  c.expected)
            << int(c.view);
        EXPECT_EQ(refreshed([&](TGridRefresh &r) { r.tiRefreshDataGridTimer(c.view); }), c.expected)
            << int(c.view);
    }
}

// New values show in the table at once and in the overview when it is the shown view; the
// cards wait for the tick.
TEST_F(GridRefresh, NewValuesRefreshTheTableAndTheShownOverviewOnly)
{
    const struct
    {
        GridView shown;
        Counts expected;
    } cases[] = {
        {GridView::Table, {1, 0, 0}},
        {GridView::Cards, {1, 0, 0}},
        {GridView::Overview, {1, 0, 1}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(refreshed([&](TGridRefresh &r) { r.RefreshListViewNow(c.shown); }), c.expected)
            << int(c.shown);
}
