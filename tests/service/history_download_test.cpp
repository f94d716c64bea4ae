// History download against the controller simulator on loopback TCP and the real Firebird
// database: the clients' messages in order, the stored rows, a repeated download, the end by
// display lines.

#include "history_download_fixture.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace {

// Wraps over the year's end: December with offset 1 gives (12 - 1 + 1) % 12 + 1 = 1, so "01". The
// offset must not take month - 1 below zero, as % keeps the sign.
QString month(int offset = 0)
{
    return QStringLiteral("%1").arg((QDate::currentDate().month() - 1 + offset) % 12 + 1, 2, 10,
                                    QLatin1Char('0'));
}

// One good line with "x" and an inactive input, a faulty one, one with a month that is no
// number, one too short, then 25 good lines.
void storeHistory(testing_support::ControllerSim &sim)
{
    const QString m = month();
    // Values follow the date, one for each of the eight inputs. Inputs 4 to 8 send 9 though they
    // are inactive, which tells the two targets apart: NULL in the database, 9 in the spreadsheet.
    ASSERT_TRUE(sim.set(
        QStringLiteral("HISTORY ADD 01.%1. 10:00\\t7.25\\tx\\t1.5\\t9\\t9\\t9\\t9\\t9").arg(m)));
    // The decimal comma makes input 1 unreadable: the database gets no row for 10:15, the
    // spreadsheet gets one with that cell empty.
    ASSERT_TRUE(sim.set(
        QStringLiteral("HISTORY ADD 01.%1. 10:15\\t7,2\\t1\\t1\\t1\\t1\\t1\\t1\\t1").arg(m)));
    ASSERT_TRUE(
        sim.set(QStringLiteral("HISTORY ADD 01.ab. 10:30\\t1\\t1\\t1\\t1\\t1\\t1\\t1\\t1")));
    ASSERT_TRUE(sim.set(QStringLiteral("HISTORY ADD 01.%1. 10:45\\t1\\t2").arg(m)));
    // Minutes 00 to 24, with the minute as input 1. In date order the last stored row is therefore
    // 00:24 with the value 24.0.
    for (int i = 0; i < 25; ++i)
        ASSERT_TRUE(
            sim.set(QStringLiteral("HISTORY ADD 02.%1. 00:%2\\t%3\\t2\\t3\\tx\\tx\\tx\\tx\\tx")
                        .arg(m)
                        .arg(i, 2, 10, QLatin1Char('0'))
                        .arg(i)));
}

} // namespace

TEST_F(HistoryDownloadTest, StoresEachGoodLineAndTellsTheClientsEveryStep)
{
    startController();
    storeHistory(*sim);
    const qsizetype from = messages.size();
    module->Histories().StartDownload(0, std::nullopt);
    // The empty action line is the last message of a download that worked, after
    // "DownloadFinished", so the list is complete once it is here.
    ASSERT_TRUE(waitFor("0,Update,ActionLine,;", 30000));

    const QStringList got = downloadMessages(from);
    ASSERT_GE(got.size(), 4);
    EXPECT_EQ(got[0], QStringLiteral("0,Update,Action,Start,1;"));
    EXPECT_EQ(got[1], QStringLiteral("0,Update,Action,Empfangen,2;"));
    // The messages between "Empfangen" and "Extrahieren" are not pinned, so the exact comparison
    // starts at "Extrahieren".
    const QStringList tail = got.mid(got.indexOf("0,Update,Action,Extrahieren,4;"));
    EXPECT_EQ(tail, (QStringList{"0,Update,Action,Extrahieren,4;", "0,Update,ActionLine,10;",
                                 "0,Update,ActionLine,20;", "0,Update,Action,Importieren,5;",
                                 "0,Update,ActionLine,0;", "0,Update,ActionLine,10;",
                                 "0,Update,ActionLine,20;", "0,Update,Action,Fertig,6;",
                                 "0,Update,DownloadFinished;", "0,Update,ActionLine,;"}));
    EXPECT_EQ(logged(QStringLiteral("ID:0, CheckReceivedText, Send DS")), 1);
    EXPECT_EQ(logged(QStringLiteral("ID:0, SaveDownload Count2: 28")), 1);

    // Of the 29 lines sent, the three faulty ones leave no row: 1 + 25 = 26.
    const fb::Rows rows = storedRows();
    ASSERT_EQ(rows.size(), 26);
    const QDate today = QDate::currentDate();
    EXPECT_EQ(rows[0][0].toDateTime(),
              QDateTime(QDate(today.year(), today.month(), 1), QTime(10, 0)));
    EXPECT_DOUBLE_EQ(rows[0][1].toDouble(), 7.25);
    EXPECT_TRUE(fb::isNull(rows[0][2])); // "x"
    EXPECT_DOUBLE_EQ(rows[0][3].toDouble(), 1.5);
    EXPECT_TRUE(fb::isNull(rows[0][4])); // inactive input
    EXPECT_DOUBLE_EQ(rows[25][1].toDouble(), 24.0);
    EXPECT_FALSE(module->VeridaneList()[0].Download);
    EXPECT_TRUE(module->VeridaneList()[0].ActionLine.isEmpty());

    // Again, with a comment set meanwhile: the same rows, the comment kept.
    {
        fb::Transaction tr = folder.database().begin();
        tr.execute(QStringLiteral("UPDATE KURVENAUFZEICHNUNG SET TEXT1 = 'Messung'"));
        tr.commit();
    }
    // Without this, waitFor() below would find the first download's empty action line and return
    // at once.
    messages.clear();
    module->Histories().StartDownload(0, std::nullopt);
    ASSERT_TRUE(waitFor("0,Update,ActionLine,;", 30000));
    // The second download meets the rows of the first: the count stays 26 instead of growing to
    // 52.
    const fb::Rows again = storedRows();
    ASSERT_EQ(again.size(), 26);
    for (const fb::Row &r : again)
        EXPECT_EQ(r[5].toString(), QStringLiteral("Messung"));
}

// Without "END" the history is not known to be whole: the error, never "Fertig".
TEST_F(HistoryDownloadTest, ADeviceThatKeepsShowingItsDisplayEndsAtTheTwelfthDisplayLineAsAnError)
{
    startController();
    ASSERT_TRUE(sim->set(QStringLiteral("HISTORY ENDING DISPLAY")));
    const qsizetype from = messages.size();
    module->Histories().StartDownload(0, std::nullopt);
    ASSERT_TRUE(waitFor("0,Update,DownloadFinished;", 30000));
    EXPECT_EQ(logged(QStringLiteral("ID:0, CheckReceivedText, Import Error END")), 1);
    const QStringList got = downloadMessages(from);
    EXPECT_TRUE(got.contains("0,Update,Action,Fehler,3;")) << got.join(' ').toStdString();
    EXPECT_TRUE(got.contains("-1,ShowMessageError,Fehler beim Download! Veridane-ID: 1;"));
    EXPECT_FALSE(got.contains("0,Update,Action,Fertig,6;"));
    // storedRows() waits until the history queue is empty, so an empty result does not just mean
    // that the rows are still on their way.
    EXPECT_TRUE(storedRows().isEmpty());
}

TEST_F(HistoryDownloadTest, AnAnswerOfOnlyEndStoresNothingAndFinishes)
{
    startController();
    // The simulator was given no history lines here, and -1 asks every device. StartDownload()
    // settles the flag before it returns, so it can be checked without waiting.
    module->Histories().StartDownload(-1, QStringLiteral("ignored.xlsx"));
    EXPECT_FALSE(module->VeridaneList()[0].SaveToFile); // every device: database only
    ASSERT_TRUE(waitFor("0,Update,DownloadFinished;", 30000));
    EXPECT_TRUE(messages.contains("0,Update,Action,Fertig,6;"));
    EXPECT_TRUE(storedRows().isEmpty());
}

TEST_F(HistoryDownloadTest, ToFileWritesTheSpreadsheetIntoTheExportFolderOnly)
{
    startController();
    storeHistory(*sim);
    const qsizetype from = messages.size();
    // Of the client's Windows path only the last part counts; the service puts that name into its
    // own export folder.
    module->Histories().StartDownload(0, QStringLiteral("C:\\Daten\\Verlauf.xlsx"));
    ASSERT_TRUE(waitFor("0,Update,ActionLine,;", 30000));
    const QString path = QDir(folder.path()).filePath(QStringLiteral("Export/Verlauf.xlsx"));
    const QStringList got = downloadMessages(from);
    // The path is announced before "Fertig", so all that follows the OpenFile message is compared
    // exactly.
    const qsizetype open = got.indexOf(QStringLiteral("-1,OpenFile,%1;").arg(path));
    ASSERT_GE(open, 0) << got.join(' ').toStdString();
    EXPECT_EQ(got.mid(open + 1),
              (QStringList{"0,Update,Action,Fertig,6;", "0,Update,DownloadFinished;",
                           "0,Update,ActionLine,;"}));
    // Every line with a date, the faulty one too; inputs 4 to 8 are read although inactive.
    QProcess python;
    // A separate reader turns the sheet into JSON, so the file is checked without the code that
    // wrote it.
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(VERIDANE_SOURCE_DIR "/tests/service/read_xlsx.py"), path});
    ASSERT_TRUE(python.waitForFinished(60000));
    const QJsonArray rows =
        QJsonDocument::fromJson(python.readAllStandardOutput()).object()["rows"].toArray();
    // The heading, the lines of 10:00 and 10:15 and the 25 of the second day: 1 + 2 + 25 = 28. The
    // lines with month "ab" and with only two values are left out.
    ASSERT_EQ(rows.size(), 1 + 27);
    // Column 0 is the date, so the column index is the input's number: input 4 of the first line.
    EXPECT_EQ(rows[1].toArray()[4].toObject()["value"].toDouble(), 9.0);
    EXPECT_TRUE(rows[2].toArray()[1].toObject()["value"].isNull()); // "7,2"
    EXPECT_EQ(rows[2].toArray()[2].toObject()["value"].toDouble(), 1.0);
    EXPECT_TRUE(storedRows().isEmpty());
}

TEST_F(HistoryDownloadTest, ASecondRequestWhileOneRunsIsRefusedAndAnswered)
{
    startController();
    ASSERT_TRUE(sim->set(QStringLiteral("HISTORY ENDING DISPLAY")));
    module->Histories().StartDownload(0, std::nullopt);
    // Taken after the first request, so that its own start message does not count.
    const qsizetype from = messages.size();
    module->Histories().StartDownload(0, std::nullopt);
    // Why, at once; the end that gives the menus back not before the running download's end,
    // which every client takes for its own.
    EXPECT_EQ(messages.mid(from),
              QStringList{"-1,ShowMessageError,Gerät ist beschäftigt! Veridane-ID: 1;"});
    EXPECT_EQ(logged(QStringLiteral("StartDownload ID:0: refused while a transfer runs")), 1);
    // The running download ends at the display, without "END": as an error.
    ASSERT_TRUE(waitFor("0,Update,Action,Fehler,3;", 30000));
    // One end for the download that ran and one for the refused request, which was held back until
    // then.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return messages.mid(from).count("0,Update,DownloadFinished;") == 2; }, 10000));
    const QStringList got = downloadMessages(from);
    EXPECT_LT(got.indexOf("0,Update,Action,Fehler,3;"), got.indexOf("0,Update,DownloadFinished;"));
}

TEST_F(HistoryDownloadTest, ANameThatIsNoFileNameIsRefusedAndStartsNothing)
{
    startController();
    // The first has nothing after its last backslash, the second names a folder, not a file.
    for (const QString name : {QStringLiteral("C:\\Daten\\"), QStringLiteral("..")}) {
        SCOPED_TRACE(name.toStdString());
        const qsizetype from = messages.size();
        // Goes in as a client's message, so that the parsing of the command is covered as well.
        module->ClientLink().TcpMsgServerMsgData(
            QStringLiteral("0,StartDownloadToFile,%1;").arg(name), QStringLiteral("127.0.0.1"), 1);
        EXPECT_EQ(downloadMessages(from),
                  (QStringList{QStringLiteral("-1,ShowMessageError,Ungültiger Dateiname: %1! "
                                              "Veridane-ID: 1;")
                                   .arg(name),
                               "0,Update,DownloadFinished;"}));
        EXPECT_FALSE(module->VeridaneList()[0].Download);
    }
    // An empty name is a download into the database.
    module->ClientLink().TcpMsgServerMsgData(QStringLiteral("0,StartDownloadToFile,;"),
                                             QStringLiteral("127.0.0.1"), 1);
    EXPECT_TRUE(messages.contains("0,Update,Action,Start,1;"));
    EXPECT_FALSE(module->VeridaneList()[0].SaveToFile);
    ASSERT_TRUE(waitFor("0,Update,Action,Fertig,6;", 30000));
}

TEST_F(HistoryDownloadTest, FertigComesOnlyOnceEveryRowIsCommitted)
{
    startController();
    ASSERT_EQ(sim->command(QStringLiteral("HISTORY GENERATE 5000 8 1")).value(0),
              QStringLiteral("OK 5000"));
    // -1 tells a message that never came from one that came with no rows stored.
    int storedAtFertig = -1;
    // Connected without a receiver object, the lambda runs directly inside the signal, so the
    // count is taken at the moment "Fertig" goes out, not some time later.
    QObject::connect(
        &module->ClientLink(), &ServiceClientLink::clientMessage, [&](const QString &text) {
            if (text == QLatin1String("0,Update,Action,Fertig,6;")) {
                fb::Transaction tr = folder.database().begin();
                storedAtFertig = tr.queryValue(QStringLiteral("SELECT COUNT(*) FROM "
                                                              "KURVENAUFZEICHNUNG WHERE "
                                                              "VERIDANE_ID = 1"))
                                     .toInt();
                tr.commit();
            }
        });
    module->Histories().StartDownload(0, std::nullopt);
    ASSERT_TRUE(waitFor("0,Update,DownloadFinished;", 120000));
    EXPECT_EQ(storedAtFertig, 5000);
}

TEST_F(HistoryDownloadTest, AFileThatCannotBeWrittenIsAnErrorToTheClients)
{
    startController();
    storeHistory(*sim);
    // A folder where the file should go: the finished spreadsheet cannot take its name.
    ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("Export/Verlauf.xlsx/x")));
    const qsizetype from = messages.size();
    module->Histories().StartDownload(0, QStringLiteral("Verlauf.xlsx"));
    ASSERT_TRUE(waitFor("0,Update,DownloadFinished;", 30000));
    const QStringList got = downloadMessages(from);
    const QString path = QDir(folder.path()).filePath(QStringLiteral("Export/Verlauf.xlsx"));
    // The error text comes after "DownloadFinished", on which the test waited: it has to be sent
    // in the same event pass to be in the list here.
    EXPECT_EQ(got.mid(got.size() - 3),
              (QStringList{"0,Update,Action,Fehler,3;", "0,Update,DownloadFinished;",
                           QStringLiteral("-1,ShowMessageError,Die Datei %1 konnte nicht "
                                          "geschrieben werden! Veridane-ID: 1;")
                               .arg(path)}));
    EXPECT_FALSE(got.join(' ').contains(QLatin1String("OpenFile")));
    EXPECT_FALSE(got.contains("0,Update,Action,Fertig,6;"));
    EXPECT_FALSE(module->VeridaneList()[0].Download);
}

TEST_F(HistoryDownloadTest, ARowAnEditorHoldsIsGivenUpAfterTheLockTimeOutAndTheEditorWins)
{
    startController();
    const QString m = month();
    for (const char *time : {"10:00", "10:15", "10:30"})
        ASSERT_TRUE(sim->set(QStringLiteral("HISTORY ADD 03.%1. %2\\t1\\t2\\t3\\tx\\tx\\tx\\tx\\tx")
                                 .arg(m, QLatin1String(time))));
    const QDate today = QDate::currentDate();
    const QDateTime held(QDate(today.year(), today.month(), 3), QTime(10, 15));
    {
        // Committed first, so that the row exists for the editor to change and the service finds
        // it there.
        fb::Transaction tr = folder.database().begin();
        tr.execute(QStringLiteral("INSERT INTO KURVENAUFZEICHNUNG (VERIDANE_ID, DATUM_ZEIT, "
                                  "INPUT1) VALUES (1, ?, 99)"),
                   {held});
        tr.commit();
    }
    // The values editor of the desktop: its own attachment, a changed row not yet saved.
    fb::Database editorLink = fb::Database(folder.database().params());
    // Stays open during the download: an uncommitted update keeps other transactions from writing
    // the row until the commit further down.
    fb::Transaction editor = editorLink.begin();
    editor.execute(QStringLiteral("UPDATE KURVENAUFZEICHNUNG SET INPUT1 = 55 WHERE "
                                  "VERIDANE_ID = 1 AND DATUM_ZEIT = ?"),
                   {held});

    module->Histories().StartDownload(0, std::nullopt);
    ASSERT_TRUE(waitFor("0,Update,ActionLine,;", 30000));
    // The service gives the row up on its own while the editor still holds it.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return logged(QStringLiteral("SaveDownload Exception 1")) > 0; }, 60000));
    // The row given up must not block the queue: it runs empty while the editor's transaction is
    // still open.
    EXPECT_TRUE(QTest::qWaitFor([&] { return historyWritten(); }, 30000));
    QString conflict;
    for (const QString &l : module->meMsg().lines())
        if (l.contains(QLatin1String("SaveDownload Exception 1")))
            conflict = l;
    EXPECT_TRUE(conflict.contains(QLatin1String("10:15"))) << conflict.toStdString();
    EXPECT_TRUE(conflict.contains(QLatin1String("conflict"), Qt::CaseInsensitive))
        << conflict.toStdString();
    EXPECT_EQ(logged(QStringLiteral("SaveDownload Exception 1")), 1);
    // A lock conflict on one row is not taken for a lost connection.
    EXPECT_EQ(logged(QStringLiteral("Database: not answering")), 0);

    // Only now: had the editor committed sooner, the service's write might have met no lock.
    editor.commit();
    fb::Transaction tr = folder.database().begin();
    const fb::Rows rows = tr.query(QStringLiteral("SELECT DATUM_ZEIT, INPUT1 FROM "
                                                  "KURVENAUFZEICHNUNG WHERE VERIDANE_ID = 1 "
                                                  "ORDER BY DATUM_ZEIT"));
    tr.commit();
    // For 10:15 the stored value went from 99 to the editor's 55; the downloaded 1 was dropped.
    // The rows before and after it were stored, so one conflict does not cost its neighbours.
    ASSERT_EQ(rows.size(), 3);
    EXPECT_DOUBLE_EQ(rows[0][1].toDouble(), 1.0);
    EXPECT_DOUBLE_EQ(rows[1][1].toDouble(), 55.0); // the editor's value
    EXPECT_DOUBLE_EQ(rows[2][1].toDouble(), 1.0);
}
