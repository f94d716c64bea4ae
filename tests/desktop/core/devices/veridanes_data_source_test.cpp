/*
 * Tests a table model that shows a device list in one of three views: overview, cards or table.
 * The fixture fills a list with three devices, make() builds a model on that list with a fixed
 * clock, and change() writes an altered copy of a device back into the list. The model works from
 * what it read last, so a change to the list shows only after DataChanged() or refreshRow(), or in
 * a model built afterwards. Colours that depend on age are worked out when a cell is asked for, so
 * they follow the clock without a refresh. The last test drives several models through the
 * modified flag of the list they share.
 */
#include "desktop/core/devices/cell_colours.h"
#include "desktop/core/devices/veridanes_data_source.h"

#include <QAbstractItemModelTester>
#include <QBrush>
#include <QBuffer>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <memory>

using namespace desktop;

namespace {

// Stands in for the current time in models built by make(), so colours that depend on the age of a
// time stamp do not vary with the day of the test run.
const QDateTime now(QDate(2024, 2, 1), QTime(10, 0, 0));

// Gives the device an ID equal to its position and a VeridaneID that is 10 higher, so the two
// numbers differ for every device. TimeStamp, Memory, the picture and the input values stay unset;
// a test that needs them sets them itself. Two decimals on each input are the reason a value of
// 7.2 is later expected as "7.20".
RVeridane device(int position, const QString &name)
{
    RVeridane d;
    d.ID = position;
    d.VeridaneID = position + 10;
    d.VeridaneName = name;
    d.State = "Offline";
    d.AlarmWarnung = "OK";
    for (RInputs &in : d.Inputs) {
        in.Active = true;
        in.Remark = "Eingang";
        in.Decimal = 2;
        in.Alarm = 0;
        in.Warnung = 0;
    }
    return d;
}

// Encodes a small picture in memory. The buffer writes straight into bytes and has to be open for
// writing before save() can use it. The 4 by 3 size comes back in the test that decodes the
// picture.
QByteArray pngPicture()
{
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Collects the model tester's complaints, which it reports as warnings.
QStringList modelTesterWarnings;

// Qt takes a plain function as message handler, which cannot capture a test's variables, so the
// messages go into a list at namespace scope. While it is installed, messages of other categories
// are dropped, because nothing is passed on to the previous handler.
void collectModelTesterWarnings(QtMsgType type, const QMessageLogContext &context,
                                const QString &message)
{
    if (type != QtDebugMsg && QLatin1String(context.category) == QLatin1String("qt.modeltest"))
        modelTesterWarnings << message;
}

class DataSource : public ::testing::Test
{
protected:
    // Only appends. A caller that runs it a second time has to clear the list first, or the three
    // devices are there twice.
    void SetUp() override
    {
        for (int i = 0; i < 3; ++i)
            list.Add(device(i, QStringLiteral("Gerät %1").arg(i)));
    }

    // The model reads the list while it is being built: tests see its rows without calling
    // DataChanged(). Changes meant for the first reading therefore have to come before this call.
    std::unique_ptr<TVeridanesDataSource> make(GridView view)
    {
        auto model = std::make_unique<TVeridanesDataSource>(list, view);
        model->setClock([] { return now; });
        return model;
    }

    // Applies a change to the list as the dispatcher does: copy, change, write back.
    template<typename Change>
    void change(int position, Change change)
    {
        RVeridane d = list[position];
        change(d);
        list.SetVeridane(position, d);
    }

    // Lives in the fixture and so outlasts the models, which are locals of the test bodies.
    TVeridanesList<RVeridane> list;
};

} // namespace

// Runs each view through the same life: change in place, growth, emptying and refilling. The
// tester listens to the model's signals and checks that rows, columns and indexes stay consistent
// with them.
TEST_F(DataSource, PassesTheModelTesterThroughRefreshesAndResets)
{
    modelTesterWarnings.clear();
    // Installed before the tester exists, because the tester already checks the model in its
    // constructor.
    const QtMessageHandler previous = qInstallMessageHandler(collectModelTesterWarnings);
    for (GridView view : {GridView::Overview, GridView::Cards, GridView::Table}) {
        // After the first pass the list still holds the device added at the end of the loop, so it
        // is emptied before SetUp() appends the usual three.
        list.Clear();
        SetUp();
        auto model = make(view);
        // Declared after the model and therefore destroyed before it. In Warning mode a failed
        // check is logged instead of ending the program, which is what lets the handler collect
        // it.
        QAbstractItemModelTester tester(model.get(),
                                        QAbstractItemModelTester::FailureReportingMode::Warning);
        change(1, [](RVeridane &d) {
            d.State = "Online";
            d.Inputs[0].Value = 7.5;
            d.VeridaneBild = pngPicture();
        });
        model->DataChanged();
        model->refreshRow(2);
        // The list now has four devices while the model still has three rows, so the next refresh
        // of a single row meets a changed count.
        list.Add(device(3, "Neu"));
        model->refreshRow(0); // the count changed: everything is read again
        EXPECT_EQ(model->rowCount(), 4);
        list.Clear();
        model->DataChanged();
        EXPECT_EQ(model->rowCount(), 0);
        // A second refresh with nothing in the list goes from zero rows to zero rows, which must
        // not upset the tester either.
        model->DataChanged();
        EXPECT_EQ(model->rowOfDevicePosition(0), -1);
        list.Add(device(0, "Wieder da"));
        model->DataChanged();
    }
    // Put back before the result is checked, so that later messages reach the usual handler again.
    qInstallMessageHandler(previous);
    EXPECT_TRUE(modelTesterWarnings.isEmpty()) << modelTesterWarnings.join('\n').toStdString();
}

TEST_F(DataSource, ColumnsAreTheViewsItems)
{
    EXPECT_EQ(make(GridView::Overview)->columnCount(), 7);
    auto cards = make(GridView::Cards);
    // With 59 columns the last index is 58, the right edge that the refresh tests expect in
    // dataChanged.
    EXPECT_EQ(cards->columnCount(), 59);
    EXPECT_EQ(cards->rowCount(), 3);
    EXPECT_EQ(cards->headerData(item::VeridaneName, Qt::Horizontal).toString(), "Bezeichnung");
    // The same item has no heading on a card but has one in the table.
    EXPECT_EQ(cards->headerData(item::inputValue(1), Qt::Horizontal).toString(), "");
    auto table = make(GridView::Table);
    EXPECT_EQ(table->headerData(item::inputValue(1), Qt::Horizontal).toString(), "Wert");
    EXPECT_FALSE(table->flags(table->index(0, 2)).testFlag(Qt::ItemIsEditable));
}

// Input items count from 1 while the Inputs array counts from 0: what is stored in Inputs[1] is
// read back through inputValue(2) and inputStatus(2).
TEST_F(DataSource, CellsShowTextColoursAndPosition)
{
    const QByteArray picture = pngPicture();
    change(0, [&](RVeridane &d) {
        d.State = "Online";
        d.AlarmWarnung = "Warning";
        // Eleven minutes before the fixed clock, old enough for red; the clock test below gets
        // yellow at six minutes.
        d.TimeStamp = now.addSecs(-11 * 60);
        d.VeridaneBild = picture;
        d.Inputs[1].Value = 7.2;
        d.Inputs[1].Alarm = 1;
        d.Inputs[1].Status = "*";
        // A text in place of a number is shown as it stands, without the two decimals.
        d.Inputs[2].Value = "----";
    });
    auto cards = make(GridView::Cards);
    auto cell = [&](int id, int role) {
        return cards->data(cards->index(0, id), role);
    };

    EXPECT_EQ(cell(item::inputValue(2), Qt::DisplayRole).toString(), "7.20");
    EXPECT_EQ(cell(item::inputValue(3), Qt::DisplayRole).toString(), "----");
    EXPECT_EQ(cell(item::inputValue(2), Qt::TextAlignmentRole).toInt(),
              int(Qt::AlignRight | Qt::AlignVCenter));
    // The raw role returns the stored number, not the rounded text of the display role: 7.2
    // against "7.20".
    EXPECT_EQ(cell(item::inputValue(2), TVeridanesDataSource::RawValueRole), QVariant(7.2));

    EXPECT_EQ(cell(item::State, Qt::BackgroundRole).value<QBrush>().color(), gridColour::lime);
    EXPECT_EQ(cell(item::State, Qt::ForegroundRole).value<QBrush>().color(), gridColour::black);
    EXPECT_EQ(cell(item::State, TVeridanesDataSource::BackgroundColourRole).value<QColor>(),
              gridColour::lime);
    EXPECT_EQ(cell(item::AlarmWarnung, Qt::BackgroundRole).value<QBrush>().color(),
              gridColour::yellow);
    EXPECT_EQ(cell(item::TimeStamp, Qt::BackgroundRole).value<QBrush>().color(), gridColour::red);
    EXPECT_EQ(cell(item::inputValue(2), Qt::BackgroundRole).value<QBrush>().color(),
              gridColour::red);
    EXPECT_EQ(cell(item::inputStatus(2), Qt::ForegroundRole).value<QBrush>().color(),
              gridColour::white);
    // An invalid variant means the model sets no colour here. Input 1 has neither alarm nor
    // warning, so its value stays uncoloured.
    EXPECT_FALSE(cell(item::VeridaneName, Qt::BackgroundRole).isValid());
    EXPECT_FALSE(cell(item::inputValue(1), Qt::BackgroundRole).isValid());

    EXPECT_EQ(cell(item::ID, TVeridanesDataSource::DevicePositionRole).toInt(), 0);
    EXPECT_EQ(cell(item::VeridaneBild, TVeridanesDataSource::PictureBytesRole).toByteArray(),
              picture);
    // The decoration role hands out the decoded image, while the role above returned the stored
    // bytes. The second device has no picture and yields an invalid variant.
    const QImage image = cell(item::VeridaneBild, Qt::DecorationRole).value<QImage>();
    EXPECT_EQ(image.size(), QSize(4, 3));
    EXPECT_FALSE(cards->data(cards->index(1, item::VeridaneBild), Qt::DecorationRole).isValid());

    auto table = make(GridView::Table);
    const QModelIndex value = table->index(0, item::inputValue(2));
    EXPECT_EQ(table->data(value, Qt::BackgroundRole).value<QBrush>().color(), gridColour::red);
    EXPECT_FALSE(table->data(value, Qt::ForegroundRole).isValid()); // the table keeps its text
}

TEST_F(DataSource, TheClockAgesTheTimeStampWithoutARefresh)
{
    QDateTime clock = now;
    change(0, [](RVeridane &d) {
        d.State = "Online";
        d.TimeStamp = now;
    });
    auto cards = make(GridView::Cards);
    // Replaces the fixed clock from make(). The lambda captures by reference, so assigning to the
    // variable moves the model's time forward.
    cards->setClock([&] { return clock; });
    const QModelIndex stamp = cards->index(0, item::TimeStamp);
    EXPECT_FALSE(cards->data(stamp, Qt::BackgroundRole).isValid());
    clock = now.addSecs(6 * 60);
    EXPECT_EQ(cards->data(stamp, Qt::BackgroundRole).value<QBrush>().color(), gridColour::yellow);
}

TEST_F(DataSource, ShowsTheListAsOfItsLastRefresh)
{
    auto table = make(GridView::Table);
    change(1, [](RVeridane &d) { d.State = "Online"; });
    EXPECT_EQ(table->data(table->index(1, item::State)).toString(), "Offline");

    // Both spies start after the change to the list, so they count just what the refresh itself
    // sends.
    QSignalSpy changed(table.get(), &QAbstractItemModel::dataChanged);
    QSignalSpy reset(table.get(), &QAbstractItemModel::modelReset);
    table->DataChanged();
    EXPECT_EQ(table->data(table->index(1, item::State)).toString(), "Online");
    ASSERT_EQ(changed.size(), 1);
    // One signal covers the whole grid, from the first cell to row 2, column 58, instead of one
    // signal per row.
    EXPECT_EQ(changed[0][0].value<QModelIndex>(), table->index(0, 0));
    EXPECT_EQ(changed[0][1].value<QModelIndex>(), table->index(2, 58));
    EXPECT_EQ(reset.size(), 0);

    // A different number of devices cannot be told as changed cells, so the model resets and its
    // views drop their old indexes.
    list.Add(device(3, "Neu"));
    table->DataChanged();
    EXPECT_EQ(reset.size(), 1);
    EXPECT_EQ(table->rowCount(), 4);
}

TEST_F(DataSource, RefreshRowReadsOneDevice)
{
    auto cards = make(GridView::Cards);
    // Changed in the list but never refreshed, so that row 0 can show that refreshRow(2) leaves
    // other rows alone.
    change(0, [](RVeridane &d) { d.Memory = 10; });
    change(2, [](RVeridane &d) { d.Memory = 42; });
    QSignalSpy changed(cards.get(), &QAbstractItemModel::dataChanged);
    cards->refreshRow(2);
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed[0][0].value<QModelIndex>(), cards->index(2, 0));
    EXPECT_EQ(changed[0][1].value<QModelIndex>(), cards->index(2, 58));
    EXPECT_EQ(cards->data(cards->index(2, item::Memory)).toString(), "42");
    EXPECT_EQ(cards->data(cards->index(0, item::Memory)).toString(), ""); // not yet read
    // Rows outside 0 to 2 are ignored: the signal count stays at one.
    cards->refreshRow(7);
    cards->refreshRow(-1);
    EXPECT_EQ(changed.size(), 1);
}

TEST_F(DataSource, CardOfADevicePosition)
{
    auto cards = make(GridView::Cards);
    EXPECT_EQ(cards->rowOfDevicePosition(1), 1);
    EXPECT_EQ(cards->rowOfDevicePosition(9), 2); // none matches: the last card
}

TEST_F(DataSource, RefreshIfModifiedTellsEverySourceOnce)
{
    auto table = make(GridView::Table);
    auto cards = make(GridView::Cards);
    auto overview = make(GridView::Overview);
    // Clears what filling the list may have left in the flag, so the first call below has nothing
    // to pass on.
    list.SetModified(false);
    QSignalSpy tableChanged(table.get(), &QAbstractItemModel::dataChanged);
    QSignalSpy overviewChanged(overview.get(), &QAbstractItemModel::dataChanged);
    RefreshDataSourcesIfModified(list, {table.get(), cards.get(), overview.get()});
    EXPECT_EQ(tableChanged.size(), 0);

    change(0, [](RVeridane &d) { d.VeridaneName = "Umbenannt"; });
    RefreshDataSourcesIfModified(list, {table.get(), cards.get(), overview.get()});
    // The flag belongs to the list and is shared by all three models, so it may be cleared only
    // once each of them has been served; clearing it after the first would leave the others with
    // old data.
    EXPECT_FALSE(list.Modified());
    EXPECT_EQ(tableChanged.size(), 1);
    EXPECT_EQ(overviewChanged.size(), 1);
    EXPECT_EQ(cards->data(cards->index(0, item::VeridaneName)).toString(), "Umbenannt");
}
