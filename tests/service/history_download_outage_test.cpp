// A history download while the database goes silent, through a proxy that stops forwarding:
// the clients hear "Fertig" only once the rows are committed, and a stop during the outage ends
// the download with the error, never with "Fertig".

#include "history_download_fixture.h"
#include "pausable_tcp_proxy.h"

namespace {

class HistoryDownloadOutage : public HistoryDownloadTest
{
protected:
    HistoryDownloadOutage()
        : proxy(quint16(folder.settings().database.port))
    {
        EXPECT_TRUE(proxy.start());
        folder.settings().database.server = QStringLiteral("127.0.0.1");
        folder.settings().database.port = proxy.port();
        folder.saveSettings();
    }

    ~HistoryDownloadOutage() override
    {
        proxy.resume();
        if (module) {
            module->ServiceShutdown();
            module.reset();
        }
    }

    // A download of 2,000 lines whose storing begins while the database does not answer.
    void downloadIntoASilentDatabase()
    {
        ASSERT_NO_FATAL_FAILURE(startController());
        ASSERT_EQ(sim->command(QStringLiteral("HISTORY GENERATE 2000 8 1")).value(0),
                  QStringLiteral("OK 2000"));
        QObject::connect(&module->ClientLink(), &ServiceClientLink::clientMessage,
                         [this](const QString &t) {
                             if (t == QLatin1String("0,Update,Action,Extrahieren,4;"))
                                 proxy.pause();
                         });
        module->Histories().StartDownload(0, std::nullopt);
        ASSERT_TRUE(waitFor("0,Update,Action,Importieren,5;", 60000));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return logged(QStringLiteral("Database: not answering")) > 0; }, 30000));
    }

    int storedCount() { return folder.historyRowCount(1); }

    bool heard(const QString &message) const { return messages.contains(message); }

    testing_support::PausableTcpProxy proxy;
};

} // namespace

TEST_F(HistoryDownloadOutage, TheDownloadStaysOpenUntilItsRowsLandThenEndsWithFertig)
{
    ASSERT_NO_FATAL_FAILURE(downloadIntoASilentDatabase());
    QTest::qWait(3000);
    EXPECT_FALSE(heard("0,Update,Action,Fertig,6;"));
    EXPECT_FALSE(heard("0,Update,DownloadFinished;"));
    EXPECT_TRUE(module->VeridaneList()[0].Action.toText() == QStringLiteral("Importieren"));

    // Until the rows are committed the controller's memory is their only copy: "DL" is refused
    // as any request on a busy device is.
    const auto clearMemoryTaken = [&] {
        for (const QString &c : sim->command(QStringLiteral("COMMANDS")).mid(1))
            if (c.section(QLatin1Char(' '), 1, 1) == QLatin1String("L"))
                return true;
        return false;
    };
    module->Protocol().ClearMemory(0);
    EXPECT_TRUE(heard("-1,ShowMessageError,Gerät ist beschäftigt! Veridane-ID: 1;"));
    QTest::qWait(1500);
    EXPECT_FALSE(clearMemoryTaken());

    int storedAtFertig = -1;
    QObject::connect(&module->ClientLink(), &ServiceClientLink::clientMessage,
                     [&](const QString &text) {
                         if (text == QLatin1String("0,Update,Action,Fertig,6;"))
                             storedAtFertig = storedCount();
                     });
    proxy.resume();
    ASSERT_TRUE(waitFor("0,Update,DownloadFinished;", 90000));
    EXPECT_EQ(storedAtFertig, 2000);
    EXPECT_FALSE(heard("0,Update,Action,Fehler,3;"));
    // Committed: now the memory may be cleared.
    module->Protocol().ClearMemory(0);
    EXPECT_TRUE(QTest::qWaitFor(clearMemoryTaken, 10000));
}

TEST_F(HistoryDownloadOutage, AStopDuringTheOutageTellsTheClientsTheErrorNotFertig)
{
    ASSERT_NO_FATAL_FAILURE(downloadIntoASilentDatabase());
    const qsizetype from = messages.size();
    module->ServiceShutdown();
    const QStringList got = downloadMessages(from);
    EXPECT_TRUE(got.contains("0,Update,Action,Fehler,3;")) << got.join(' ').toStdString();
    EXPECT_TRUE(got.contains("0,Update,DownloadFinished;"));
    EXPECT_TRUE(got.contains("-1,ShowMessageError,Fehler beim Download! Veridane-ID: 1;"));
    EXPECT_FALSE(messages.contains("0,Update,Action,Fertig,6;"));
    module.reset();
}
