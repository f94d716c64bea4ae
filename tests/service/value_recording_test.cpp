// Periodic value recording: the row taken from a device record, the row written into the real
// Firebird database, and the service module recording a simulated controller.

#include "controller_sim.h"
#include "platform/firebird/transaction.h"
#include "program_folder_fixture.h"
#include "service/value_recorder.h"
#include "service/veridane_srv.h"
#include "service_module_start.h"
#include "test_environment.h"

#include <QTest>
#include <gtest/gtest.h>

using testing_support::ControllerSim;
using testing_support::ProgramFolderFixture;
using testing_support::TestDatabase;

namespace {

using Values = std::array<std::optional<double>, 8>;
const std::optional<double> N; // NULL

// The 654 ms are there to be cut off: a row carries whole seconds.
const QDateTime noon = QDateTime(QDate(2026, 3, 15), QTime(12, 0, 7, 654));

service::RVeridane deviceWith(const std::array<Variant, 8> &values,
                              const std::array<bool, 8> &active)
{
    service::RVeridane device;
    device.VeridaneID = 7;
    for (size_t i = 0; i < 8; ++i) {
        device.Inputs[i].Value = values[i];
        device.Inputs[i].Active = active[i];
    }
    return device;
}

// One input vector and the row it must give; an empty expected means that no row is written at
// all.
struct RowCase
{
    const char *name;
    std::array<Variant, 8> values;
    std::array<bool, 8> active;
    std::optional<Values> expected;
};

// Lets a failing case be reported by its name instead of its bytes.
void PrintTo(const RowCase &c, std::ostream *os)
{
    *os << c.name;
}

class RecordingRowTest : public ::testing::TestWithParam<RowCase>
{};

TEST_P(RecordingRowTest, TakesActiveNumbersRoundedToThreeDecimals)
{
    const RowCase &c = GetParam();
    const std::optional<ValueRow> row = recordingRow(deviceWith(c.values, c.active), noon);
    // Stops the test when just one side has a row, so that neither optional is read while empty
    // below.
    ASSERT_EQ(row.has_value(), c.expected.has_value());
    if (!row)
        return;
    EXPECT_EQ(row->deviceKey, 7);
    EXPECT_EQ(row->at, QDateTime(QDate(2026, 3, 15), QTime(12, 0, 7))); // whole seconds
    // Exact comparison of doubles, so the values must be rounded and not merely close. It does not
    // tell -0.0 from 0.0.
    EXPECT_EQ(row->inputs, *c.expected);
}

const std::array<bool, 8> allActive{true, true, true, true, true, true, true, true};

// An input counts when it is active and holds a floating-point value. The type decides, not the
// look: qint64(3) gives NULL, while 4.0 is stored. A row needs at least one such input, otherwise
// there is none. The rounding case turns 23.4564 into 23.456 and 1.0005 into 1.001.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecordingRowTest,
    ::testing::Values(
        RowCase{"NumberAndText",
                {7.2, "x", {}, {}, {}, {}, {}, {}},
                allActive,
                Values{7.2, N, N, N, N, N, N, N}},
        RowCase{"RoundsToThreeDecimals",
                {23.4564, -0.0004, 1.0005, {}, {}, {}, {}, {}},
                allActive,
                Values{23.456, -0.0, 1.001, N, N, N, N, N}},
        RowCase{"InactiveInputIsNull",
                {1.5, 2.5, {}, {}, {}, {}, {}, {}},
                {true, false, true, true, true, true, true, true},
                Values{1.5, N, N, N, N, N, N, N}},
        RowCase{"IntegerIsNoReading",
                {qint64(3), {}, {}, {}, {}, {}, {}, 4.0},
                allActive,
                Values{N, N, N, N, N, N, N, 4.0}},
        RowCase{"AllTextGivesNoRow", {"x", "---", {}, {}, {}, {}, {}, {}}, allActive, std::nullopt},
        RowCase{"OnlyInactiveNumbersGiveNoRow",
                {1.0, {}, {}, {}, {}, {}, {}, {}},
                {false, true, true, true, true, true, true, true},
                std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

class ValueRowDatabaseTest : public ::testing::Test
{
protected:
    ValueRowDatabaseTest()
    {
        // Creates the device with key 7, under which the tests write and read their rows.
        fb::Transaction tr = db.database().begin();
        tr.execute(QStringLiteral("INSERT INTO VERIDANE (VERIDANE_ID, AKTIV, BEZEICHNUNG, COMPORT, "
                                  "IP_ADRESSE, PORT) VALUES (7, TRUE, 'Riff', 0, '', 0)"));
        tr.commit();
    }

    // Commits each row in a transaction of its own, so writing the same instant twice meets a row
    // that is already stored.
    void write(const ValueRow &row)
    {
        fb::Transaction tr = db.database().begin();
        writeValueRow(tr, row);
        tr.commit();
    }

    // The order of the columns fixes the indexes used by the tests: 0 is the time, 1, 2 and 3 are
    // INPUT1, INPUT2 and INPUT8, and 4 is TEXT1. Sorting by time makes the row positions
    // predictable.
    fb::Rows rows()
    {
        fb::Transaction tr = db.database().begin();
        return tr.query(
            QStringLiteral("SELECT DATUM_ZEIT, INPUT1, INPUT2, INPUT8, TEXT1 FROM "
                           "KURVENAUFZEICHNUNG WHERE VERIDANE_ID = 7 ORDER BY DATUM_ZEIT"));
    }

    TestDatabase db;
};

TEST_F(ValueRowDatabaseTest, SecondWriteOfAnInstantReplacesValuesAndKeepsTheComment)
{
    const QDateTime at(QDate(2026, 3, 15), QTime(12, 0, 7));
    // INPUT8 has a value here and none in the second write, so the test also sees whether a
    // replaced row loses old values.
    write({7, at, Values{7.2, N, N, N, N, N, N, 1.0}});
    {
        fb::Transaction tr = db.database().begin();
        // Puts a comment into the row from outside the recorder; the later writes must not touch
        // this column.
        tr.execute(QStringLiteral("UPDATE KURVENAUFZEICHNUNG SET TEXT1 = 'Wasserwechsel'"));
        tr.commit();
    }
    write({7, at, Values{7.3, 5.0, N, N, N, N, N, N}});
    write({7, at, Values{7.3, 5.0, N, N, N, N, N, N}}); // written again after a lost answer
    const fb::Rows r = rows();
    // Three writes of one instant leave one row: the key and the time together identify it.
    ASSERT_EQ(r.size(), 1);
    EXPECT_EQ(r[0][0].toDateTime(), at);
    EXPECT_DOUBLE_EQ(r[0][1].toDouble(), 7.3);
    EXPECT_DOUBLE_EQ(r[0][2].toDouble(), 5.0);
    EXPECT_TRUE(fb::isNull(r[0][3])); // NULL: no value
    EXPECT_EQ(r[0][4].toString(), QStringLiteral("Wasserwechsel"));
}

// The module with a controller simulator on loopback TCP recording every second.
class RecordingServiceTest : public ::testing::Test
{
protected:
    // The shutdown belongs in the destructor's body. The members go in reverse order, messages
    // before module, and the connected lambda still appends to messages while the module runs. The
    // module is null when a test stops before creating it.
    ~RecordingServiceTest() override
    {
        if (module)
            module->ServiceShutdown();
    }

    // Waits until the rows handed over so far are written and then counts in a new transaction, so
    // the number does not lag behind the recorder.
    int rowCount()
    {
        EXPECT_TRUE(waitForRowsWritten(*module));
        fb::Transaction tr = folder.database().begin();
        return tr
            .queryValue(QStringLiteral("SELECT COUNT(*) FROM KURVENAUFZEICHNUNG WHERE "
                                       "VERIDANE_ID = 1"))
            .toInt();
    }

    ProgramFolderFixture folder;
    std::unique_ptr<TVeriDane_Srv> module;
    QStringList messages;
};

TEST_F(RecordingServiceTest, RowsWhileOnlineWithNullForInputsWithoutNumberNoneWhileOffline)
{
    // Port 0 lets the system choose a free port, which sim.tcpPort() then reports. Input 2 sends
    // "x", so it is an active input without a number.
    ControllerSim sim({"--interval", "400", "--tcp", "0", "--input", "1:20.5:\u00b0C:Te", "--input",
                       "2:x:pH:pH"});
    ASSERT_TRUE(sim.isReady()) << sim.failure().toStdString();
    folder.addDevice(1, QStringLiteral("Riff"), 0, QStringLiteral("127.0.0.1"), sim.tcpPort(), true,
                     0, 1);
    folder.setInput(1, 1, true, QStringLiteral("Temperatur"), QStringLiteral("\u00b0C"));
    folder.setInput(1, 2, true, QStringLiteral("pH"), QStringLiteral("pH"));
    module = makeServiceModule(folder.path());
    // Connected before the start, so the first messages are not missed.
    QObject::connect(&module->ClientLink(), &ServiceClientLink::clientMessage,
                     [this](const QString &text) { messages << text; });
    ASSERT_TRUE(startWithoutDelay(*module));
    // A first value at the clients shows that the controller is online, before the rows are waited
    // for.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return messages.contains("0,Update,Value,1,20.500;"); }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowCount() >= 2; }, 10000));

    fb::Transaction tr = folder.database().begin();
    const fb::Rows rows = tr.query(QStringLiteral(
        "SELECT DATUM_ZEIT, INPUT1, INPUT2, INPUT3 FROM KURVENAUFZEICHNUNG ORDER BY DATUM_ZEIT"));
    tr.commit();
    // Input 1 has a number. Input 2 is active but sends text, and input 3 is not set up, so both
    // must be NULL.
    for (const fb::Row &r : rows) {
        EXPECT_EQ(r[0].toDateTime().time().msec(), 0);
        EXPECT_DOUBLE_EQ(r[1].toDouble(), 20.5);
        EXPECT_TRUE(fb::isNull(r[2]));
        EXPECT_TRUE(fb::isNull(r[3]));
    }

    ASSERT_TRUE(sim.set(QStringLiteral("OFF")));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return messages.contains("0,Update,IPPortDisconnect;"); }, 10000));
    // Taken after the disconnect message and after the pending rows are written, so a row still
    // under way is not mistaken for one recorded offline.
    const int offline = rowCount();
    QTest::qWait(2500); // two intervals
    EXPECT_EQ(rowCount(), offline);
}

} // namespace
// One refused row must not take its neighbours in the same group with it, and the caller must
// learn which row was lost.
TEST_F(ValueRowDatabaseTest, ManyRowsInGroupsABadRowLosesOnlyItself)
{
    // Whole groups and a short last one, a bad row in a whole group and one in the last.
    const QDateTime at(QDate(2026, 3, 15), QTime(12, 0));
    std::vector<ValueRow> rows;
    // One row per minute with its own index as INPUT1, so a stored value tells which source row it
    // came from.
    for (int i = 0; i < 120; ++i)
        rows.push_back({7, at.addSecs(i * 60), Values{double(i), N, N, N, N, N, N, N}});
    rows[23].deviceKey = 70000; // beyond the column's range: refused
    rows[110].deviceKey = 70000;
    QList<size_t> refused;
    fb::Transaction tr = db.database().begin();
    writeValueRowsEach(tr, rows, [&](size_t index, const QString &) { refused << index; });
    tr.commit();
    // The reported indexes count through the whole vector and not within a group.
    EXPECT_EQ(refused, (QList<size_t>{23, 110}));
    // The local vector hides the fixture's method of the same name, hence this->.
    const fb::Rows stored = this->rows();
    // 120 rows less the 2 refused. From position 23 on the values are one ahead of the position,
    // and after the second gap two ahead: position 109 holds 109 + 2 = 111.
    ASSERT_EQ(stored.size(), 118);
    EXPECT_DOUBLE_EQ(stored[22][1].toDouble(), 22.0);
    EXPECT_DOUBLE_EQ(stored[23][1].toDouble(), 24.0);
    EXPECT_DOUBLE_EQ(stored[108][1].toDouble(), 109.0);
    EXPECT_DOUBLE_EQ(stored[109][1].toDouble(), 111.0);
    EXPECT_DOUBLE_EQ(stored[117][1].toDouble(), 119.0);
}
