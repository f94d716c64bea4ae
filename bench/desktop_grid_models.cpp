// The device grid models under a steady stream of updates: 500 devices, one record changed and
// written back per update as the dispatcher does, the models refreshed per row, per batch and in
// full, and a table view of the whole grid painted offscreen. Not run by ctest.

#include "desktop/core/devices/grid_items.h"
#include "desktop/core/devices/veridanes_data_source.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QTableView>
#include <benchmark/benchmark.h>

using namespace desktop;

namespace {

constexpr int deviceCount = 500;

TVeridanesList<RVeridane> deviceList(int count)
{
    TVeridanesList<RVeridane> list;
    for (int i = 0; i < count; ++i) {
        RVeridane d;
        d.ID = i;
        d.VeridaneID = i + 1;
        d.VeridaneName = QStringLiteral("Becken %1").arg(i + 1);
        d.State = QStringLiteral("Online");
        d.AlarmWarnung = QStringLiteral("OK");
        d.VeridaneVersion = QStringLiteral("Veridane I 28.1 DE");
        d.TimeStamp = QDateTime::currentDateTime();
        d.Memory = 42;
        for (int k = 0; k < InputCount; ++k) {
            RInputs &in = d.Inputs[size_t(k)];
            in.Active = true;
            in.Remark = QStringLiteral("Sensor %1").arg(k + 1);
            in.Units = QStringLiteral("°C");
            in.Value = 20.0 + k;
            in.Status = QStringLiteral(" ");
            in.Alarm = 0;
            in.Warnung = 0;
            in.Decimal = 2;
        }
        list.Add(d);
    }
    return list;
}

// One "Value" update as the dispatcher applies it: copy, change, write back.
void applyValue(TVeridanesList<RVeridane> &list, int n)
{
    const int position = n % deviceCount;
    RVeridane d = list[position];
    d.Inputs[size_t(n % InputCount)].Value = 20.0 + (n % 1000) / 8.0;
    list.SetVeridane(position, d);
}

void BM_ApplyUpdateToList(benchmark::State &state)
{
    TVeridanesList<RVeridane> list = deviceList(deviceCount);
    int n = 0;
    for (auto _ : state)
        applyValue(list, n++);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ApplyUpdateToList);

void BM_ApplyUpdateAndRefreshRow(benchmark::State &state)
{
    TVeridanesList<RVeridane> list = deviceList(deviceCount);
    TVeridanesDataSource model(list, GridView::Table);
    int n = 0;
    for (auto _ : state) {
        applyValue(list, n);
        model.refreshRow(n % deviceCount);
        ++n;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ApplyUpdateAndRefreshRow);

// The "refresh all" of a data source: every row read again, one dataChanged.
void BM_RefreshAll(benchmark::State &state)
{
    TVeridanesList<RVeridane> list = deviceList(int(state.range(0)));
    TVeridanesDataSource model(list, GridView::Table);
    for (auto _ : state)
        model.DataChanged();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RefreshAll)->Arg(100)->Arg(500)->Unit(benchmark::kMicrosecond);

// A batch of 30 updates, then the list view's refresh at once: the dispatcher's worst case.
void BM_BatchOf30ThenRefreshAll(benchmark::State &state)
{
    TVeridanesList<RVeridane> list = deviceList(deviceCount);
    TVeridanesDataSource model(list, GridView::Table);
    int n = 0;
    for (auto _ : state) {
        for (int i = 0; i < 30; ++i)
            applyValue(list, n++);
        model.DataChanged();
    }
    state.SetItemsProcessed(state.iterations() * 30);
}
BENCHMARK(BM_BatchOf30ThenRefreshAll)->Unit(benchmark::kMicrosecond);

// What a view asks for one screen of the card or table view: 30 rows of every item, the roles
// a styled delegate reads.
void BM_DataForOneScreen(benchmark::State &state)
{
    TVeridanesList<RVeridane> list = deviceList(deviceCount);
    TVeridanesDataSource model(list, GridView::Cards);
    const int roles[] = {Qt::DisplayRole,       Qt::BackgroundRole, Qt::ForegroundRole,
                         Qt::TextAlignmentRole, Qt::DecorationRole, Qt::FontRole,
                         Qt::CheckStateRole};
    for (auto _ : state) {
        for (int row = 0; row < 30; ++row)
            for (int column = 0; column < item::Count; ++column)
                for (int role : roles)
                    benchmark::DoNotOptimize(model.data(model.index(row, column), role));
    }
    state.SetItemsProcessed(state.iterations() * 30 * item::Count);
}
BENCHMARK(BM_DataForOneScreen)->Unit(benchmark::kMicrosecond);

// A refresh of all rows and the repaint of a full-screen table view (1600x900) offscreen.
void BM_RefreshAllAndPaintTable(benchmark::State &state)
{
    TVeridanesList<RVeridane> list = deviceList(deviceCount);
    TVeridanesDataSource model(list, GridView::Table);
    QTableView view;
    view.setModel(&model);
    view.resize(1600, 900);
    view.horizontalHeader()->setDefaultSectionSize(60);
    view.show();
    QImage target(view.size(), QImage::Format_ARGB32_Premultiplied);
    int n = 0;
    for (auto _ : state) {
        for (int i = 0; i < 30; ++i)
            applyValue(list, n++);
        model.DataChanged();
        QPainter painter(&target);
        view.render(&painter);
    }
    state.SetItemsProcessed(state.iterations() * 30);
}
BENCHMARK(BM_RefreshAllAndPaintTable)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
