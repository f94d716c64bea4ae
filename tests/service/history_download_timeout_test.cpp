// A history download whose "END" never comes: the 15 s time-out over TCP and over a serial
// line, where the device is also sent the byte 0.

#include "history_download_fixture.h"

class HistoryTimeoutTest : public HistoryDownloadTest, public ::testing::WithParamInterface<bool>
{};

TEST_P(HistoryTimeoutTest, NoEndWithinFifteenSecondsFailsAndStoresNothing)
{
    const bool serial = GetParam();
    startController(serial);
    ASSERT_EQ(sim->command(QStringLiteral("HISTORY GENERATE 5")).value(0), QStringLiteral("OK 5"));
    ASSERT_TRUE(sim->set(QStringLiteral("HISTORY ENDING NONE")));
    ASSERT_TRUE(sim->set(QStringLiteral("CLEAR")));
    const qsizetype from = messages.size();
    module->Histories().StartDownload(0, std::nullopt);
    ASSERT_TRUE(waitFor("0,Update,DownloadFinished;", 40000));
    const QStringList got = downloadMessages(from);
    const QStringList expectedEnd{"0,Update,Action,Fehler,3;", "0,Update,DownloadFinished;",
                                  "-1,ShowMessageError,Fehler beim Download! Veridane-ID: 1;"};
    ASSERT_GE(got.size(), 3);
    EXPECT_EQ(got.mid(got.size() - 3), expectedEnd);
    EXPECT_EQ(got.first(), QStringLiteral("0,Update,Action,Start,1;"));
    EXPECT_TRUE(storedRows().isEmpty());
    // Only a serial device is sent the byte 0 (a TCP device gets nothing within the wait).
    const bool zero = QTest::qWaitFor(
        [&] {
            for (const QString &r : sim->command(QStringLiteral("RECEIVED")).mid(1))
                if (r.endsWith(QLatin1String(" 00")))
                    return true;
            return false;
        },
        3000);
    EXPECT_EQ(zero, serial);
}

INSTANTIATE_TEST_SUITE_P(Links, HistoryTimeoutTest, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "Serial" : "Tcp"; });
