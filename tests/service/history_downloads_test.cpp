// The history downloads with fake neighbours: the device links write down what they are asked,
// the clients are heard through a client link that is not listening, and there is no database.

#include "fake_neighbours.h"
#include "memory_link_transport.h"
#include "qt_printing.h"
#include "service/core/client_text.h"
#include "service/core/service_texts.h"
#include "service/history_downloads.h"
#include "service/history_texts.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <gtest/gtest.h>

namespace {

// Device 0 (key 4) on a serial link, device 1 (key 5) on none.
class HistoryDownloadsTest : public ::testing::Test, protected FakeNeighbours
{
protected:
    // Each test starts with fresh devices; those that loop over cases call load() again for each
    // one.
    HistoryDownloadsTest() { load(folder.filePath(QStringLiteral("Export"))); }

    // Work in the global thread pool must have ended before the members it may still use are
    // destroyed.
    ~HistoryDownloadsTest() override { QThreadPool::globalInstance()->waitForDone(); }

    void load(const QString &exportFolder)
    {
        // The downloads go first, as they were made from the devices that are cleared next.
        histories.reset();
        devices.list.Clear();
        devices.objects.clear();
        histories = std::make_unique<HistoryDownloads>(devices, log, clientLink, exportFolder,
                                                       folder.path(), links());
        // In a device's own messages the first field is the position, while error texts name the
        // key: position 0 has key 4, position 1 key 5. The list entry and its objects must both
        // exist before SetupHistoryDownload(), and that call must come before receive(), which
        // uses the history object.
        for (int position = 0; position < 2; ++position) {
            service::RVeridane device;
            device.VeridaneID = 4 + position;
            device.Active = true;
            device.Inputs[0].Active = true;
            device.Inputs[1].Active = true;
            devices.list.Add(device);
            auto objects = std::make_unique<DeviceObjects>();
            objects->tiTimeout = std::make_unique<QTimer>();
            // The other device keeps a null link, which makes the difference at a time-out: no
            // byte is sent to it.
            if (position == 0)
                objects->link =
                    std::make_unique<MemoryLinkTransport>(LinkTransport::Transport::Serial);
            devices.objects.push_back(std::move(objects));
            histories->SetupHistoryDownload(position);
        }
    }

    // Given by position: command, raw bytes, database. The first two write into calls, such as
    // "command 1 DS" or "bytes 0 00 0" (device, bytes in hex, pause in ms); the last returns null,
    // so there is no database.
    HistoryDownloadLinks links()
    {
        return {
            [this](int position, char first, char second) {
                return recordDeviceCommand(position, first, second);
            },
            [this](int position, const QByteArray &bytes, int pauseAfterMs) {
                calls << QStringLiteral("bytes %1 %2 %3")
                             .arg(position)
                             .arg(QString::fromLatin1(bytes.toHex()))
                             .arg(pauseAfterMs);
            },
            [] { return nullptr; },
        };
    }

    // Feeds the device's lines as the line pass does.
    void receive(int position, const QStringList &lines)
    {
        // The steps run inside the call, with no event loop between the lines, so what a line does
        // at once can be checked right after it.
        for (const QString &line : lines)
            devices.Objects(position).history->HistoryStep(devices.list.Change(position), line);
    }

    // Searches everything since the list was last cleared, so clear sent before waiting for a text
    // that may already be there.
    bool waitForSent(const QString &message)
    {
        return QTest::qWaitFor([&] { return sent.contains(message); }, 10000);
    }

    // Made before the downloads and destroyed after them, as the export folder lies in it.
    QTemporaryDir folder;
    std::unique_ptr<HistoryDownloads> histories;
};

// A heading, two lines with values for the two active inputs, and the end. Storing them is logged
// as 2 lines, so neither the heading nor "END" counts.
const QStringList historyLines{
    QStringLiteral("Datum\tZeit"),
    QStringLiteral("01.03. 10:00\t7.1\t1\tx\tx\tx\tx\tx\tx"),
    QStringLiteral("01.03. 10:05\t7.2\t1\tx\tx\tx\tx\tx\tx"),
    QStringLiteral("END"),
};

TEST_F(HistoryDownloadsTest, ADownloadStartsOnlyOnTheDeviceAskedAndAsksItForItsHistory)
{
    histories->StartDownload(1, std::nullopt);
    // The whole list is compared, so this also shows that nothing was sent for device 0.
    EXPECT_EQ(sent,
              QStringList{QStringLiteral("1,Update,Action,%1,1;").arg(HistoryTexts::start())});
    EXPECT_TRUE(devices.list[1].Download);
    EXPECT_FALSE(devices.list[0].Download);
    EXPECT_TRUE(devices.Objects(1).tiTimeout->isActive());
    EXPECT_TRUE(logged().contains(QStringLiteral("StartDownload ID:1")));

    // Makes the recorded command fail. The first line received is what triggers "DS"; the failure
    // is logged with its reason, and "Send DS" is logged all the same.
    commandError = QStringLiteral("the queue is full");
    receive(1, historyLines.mid(0, 1));
    EXPECT_EQ(calls, QStringList{QStringLiteral("command 1 DS")});
    EXPECT_TRUE(logged().contains(
        QStringLiteral("ID:1, CheckReceivedText, DS not sent: the queue is full")));
    EXPECT_TRUE(logged().contains(QStringLiteral("ID:1, CheckReceivedText, Send DS")));
}

TEST_F(HistoryDownloadsTest, ARefusedRequestIsAnsweredAtOnceAndEndedWhenNoDownloadRuns)
{
    struct Case
    {
        const char *name;
        std::function<void(ServiceDevices &, HistoryDownloads &)> prepare;
        std::optional<QString> fileName;
        QString line;
        QString answer;
    };
    const Case cases[] = {
        {"settings transfer",
         [](ServiceDevices &d, HistoryDownloads &) { d.list.Change(0).UploadConfig = true; },
         std::nullopt, QStringLiteral("StartDownload ID:0: refused while a transfer runs"),
         ServiceTexts::deviceBusy(4)},
        {"download running", [](ServiceDevices &, HistoryDownloads &h) { h.StartDownload(0, {}); },
         std::nullopt, QStringLiteral("StartDownload ID:0: refused while a transfer runs"),
         ServiceTexts::deviceBusy(4)},
        {"no file name", [](ServiceDevices &, HistoryDownloads &) {},
         QStringLiteral("C:\\Daten\\.."),
         QStringLiteral("StartDownload ID:0: 'C:\\Daten\\..' is not a file name"),
         HistoryTexts::invalidFileName(QStringLiteral("C:\\Daten\\.."), 4)},
    };
    for (const Case &c : cases) {
        // Rebuilt for each case, or the flag or the running download of the case before would
        // cause the refusal.
        load(folder.filePath(QStringLiteral("Export")));
        c.prepare(devices, *histories);
        sent.clear();
        calls.clear();
        histories->StartDownload(0, c.fileName);
        // True only for "download running", where the busy text stands alone; in the other two
        // cases "DownloadFinished" must be there at once.
        const bool running = devices.Objects(0).history->running();
        // value() gives an empty text when nothing was sent, so the case fails without ending the
        // program.
        EXPECT_EQ(sent.value(0),
                  QStringLiteral("-1,ShowMessageError,%1;").arg(clientSafe(c.answer)))
            << c.name;
        // Every client takes "DownloadFinished" as the end of its own download.
        EXPECT_EQ(sent.contains(QStringLiteral("0,Update,DownloadFinished;")), !running) << c.name;
        EXPECT_TRUE(logged().contains(c.line)) << c.name;
        EXPECT_TRUE(calls.isEmpty()) << c.name;
    }
}

TEST_F(HistoryDownloadsTest, ARefusalIsEndedOnceTheRunningDownloadFailed)
{
    histories->StartDownload(0, std::nullopt);
    // Device 1 is refused for its own transfer while device 0's download runs, so its end is held
    // back: the list below has the busy text only.
    devices.list.Change(1).DownloadConfig = true;
    sent.clear();
    histories->StartDownload(1, std::nullopt);
    EXPECT_EQ(sent, QStringList{QStringLiteral("-1,ShowMessageError,%1;")
                                    .arg(clientSafe(ServiceTexts::deviceBusy(5)))});

    // Device 0 never answers: its serial transfer is ended with the byte 0.
    devices.Objects(0).tiTimeout->setInterval(1);
    ASSERT_TRUE(waitForSent(QStringLiteral("1,Update,DownloadFinished;")));
    EXPECT_EQ(calls, QStringList{QStringLiteral("bytes 0 00 0")});
    // The order matters: the running download reports its error and its end first, and only then
    // does the refused request of device 1 get its "DownloadFinished".
    EXPECT_EQ(sent.mid(1),
              (QStringList{QStringLiteral("0,Update,Action,%1,3;").arg(HistoryTexts::error()),
                           QStringLiteral("0,Update,DownloadFinished;"),
                           QStringLiteral("-1,ShowMessageError,%1;")
                               .arg(clientSafe(HistoryTexts::downloadFailed(4))),
                           QStringLiteral("1,Update,DownloadFinished;")}));

    // A device without a serial link is sent nothing.
    devices.list.Change(1).DownloadConfig = false;
    calls.clear();
    histories->StartDownload(1, std::nullopt);
    devices.Objects(1).tiTimeout->setInterval(1);
    ASSERT_TRUE(waitForSent(QStringLiteral("-1,ShowMessageError,%1;")
                                .arg(clientSafe(HistoryTexts::downloadFailed(5)))));
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(HistoryDownloadsTest, ADownloadOfEveryDeviceWritesNoFile)
{
    histories->StartDownload(-1, QStringLiteral("Verlauf.xlsx"));
    for (int position = 0; position < 2; ++position) {
        EXPECT_TRUE(devices.list[position].Download) << position;
        EXPECT_FALSE(devices.list[position].SaveToFile) << position;
        EXPECT_EQ(devices.list[position].FileName.toText(), QString()) << position;
    }
    // The log gives the number asked for, not the position, so both devices log the same line.
    EXPECT_EQ(logged().count(QStringLiteral("StartDownload ID:-1")), 2);
}

TEST_F(HistoryDownloadsTest, RowsWithoutADatabaseEndTheDownloadWithTheError)
{
    histories->StartDownload(0, std::nullopt);
    receive(0, historyLines);
    // The error comes only after the pause that follows "END", so it has to be waited for.
    ASSERT_TRUE(waitForSent(QStringLiteral("-1,ShowMessageError,%1;")
                                .arg(clientSafe(HistoryTexts::downloadFailed(4)))));
    EXPECT_TRUE(logged().contains(
        QStringLiteral("ID:0, SaveDownload 2 lines from line 0: not written: no database")));
    // The line before names the reason for its batch; this one gives the total that was lost.
    EXPECT_TRUE(logged().contains(QStringLiteral("ID:0, SaveDownload: 2 rows not written")));
    EXPECT_FALSE(devices.Objects(0).history->running());
}

// Only a history that ended with "END" is "Fertig"; any other end is the error, with nothing
// stored, so that no user clears the controller's memory believing its history is kept.
TEST_F(HistoryDownloadsTest, AHistoryWithoutEndIsAnErrorAndNothingOfItIsStored)
{
    const QString display = QStringLiteral("E1 (Te ) 20.0   C");
    const QString line = historyLines.at(1);
    struct Case
    {
        const char *name;
        QStringList lines;
        // The line whose arrival ends the download.
        int endsAt;
    };
    const Case cases[] = {
        {"the device ignored DS", QStringList(12, display), 12},
        {"back at the display after some lines", QStringList(3, line) + QStringList(12, display),
         15},
        // A device that never stops: more lines than a controller holds.
        {"never ends", QStringList(200001, line) + QStringList(100, line), 200001},
    };
    for (const Case &c : cases) {
        load(folder.filePath(QStringLiteral("Export")));
        histories->StartDownload(0, std::nullopt);
        sent.clear();
        calls.clear();
        // 0 stands for not ended. The loop stops at the first line after which Download is off,
        // counted from 1.
        int endedAt = 0;
        for (int i = 0; i < c.lines.size() && endedAt == 0; ++i) {
            receive(0, {c.lines.at(i)});
            if (!devices.list[0].Download)
                endedAt = i + 1;
        }
        EXPECT_EQ(endedAt, c.endsAt) << c.name;
        ASSERT_TRUE(waitForSent(QStringLiteral("0,Update,DownloadFinished;"))) << c.name;
        QTest::qWait(1200); // the 1 s after an end would have started the storing
        EXPECT_TRUE(
            sent.contains(QStringLiteral("0,Update,Action,%1,3;").arg(HistoryTexts::error())))
            << c.name;
        EXPECT_TRUE(sent.contains(QStringLiteral("-1,ShowMessageError,%1;")
                                      .arg(clientSafe(HistoryTexts::downloadFailed(4)))))
            << c.name;
        EXPECT_FALSE(
            sent.contains(QStringLiteral("0,Update,Action,%1,6;").arg(HistoryTexts::finished())))
            << c.name;
        EXPECT_FALSE(
            sent.contains(QStringLiteral("0,Update,Action,%1,4;").arg(HistoryTexts::extracting())))
            << c.name;
        // Storing was not even begun, as no line of it is in the log.
        EXPECT_TRUE(logged().filter(QStringLiteral("SaveDownload")).isEmpty()) << c.name;
        // The serial device is told to stop.
        EXPECT_TRUE(calls.contains(QStringLiteral("bytes 0 00 0"))) << c.name;
        EXPECT_FALSE(devices.Objects(0).history->running()) << c.name;
        EXPECT_FALSE(devices.Objects(0).tiTimeout->isActive()) << c.name;
    }
}

// A sensor unit has no history: a download of every device ends on it as an empty one.
TEST_F(HistoryDownloadsTest, ASensorUnitInADownloadOfEveryDeviceEndsEmptyNotAsAnError)
{
    // Type 2 is what makes twelve display lines an empty history here and not an error, as they
    // are for the device in the test above.
    devices.list.Change(1).DeviceTyp = 2;
    // Device 0 starts too but gets no lines; only device 1 is checked.
    histories->StartDownload(-1, std::nullopt);
    receive(1, QStringList(12, QStringLiteral("E1 (O3 ) 0.065  ")));
    EXPECT_FALSE(devices.list[1].Download);
    ASSERT_TRUE(waitForSent(QStringLiteral("1,Update,DownloadFinished;")));
    EXPECT_TRUE(
        sent.contains(QStringLiteral("1,Update,Action,%1,6;").arg(HistoryTexts::finished())));
    EXPECT_FALSE(sent.contains(QStringLiteral("-1,ShowMessageError,%1;")
                                   .arg(clientSafe(HistoryTexts::downloadFailed(5)))));
}

TEST_F(HistoryDownloadsTest, AFileGoesIntoTheExportFolderWhichIsMadeOnlyItself)
{
    struct Case
    {
        QString exportFolder;
        bool written;
    };
    // Only the last folder is created: in the second case its parent does not exist either, so the
    // download fails and nothing is made.
    const Case cases[] = {
        {folder.filePath(QStringLiteral("Export")), true},
        {folder.filePath(QStringLiteral("missing/Export")), false},
    };
    for (const Case &c : cases) {
        load(c.exportFolder);
        EXPECT_EQ(histories->ExportFolder(), c.exportFolder);
        sent.clear();
        histories->StartDownload(0, QStringLiteral("C:\\Daten\\Verlauf.xlsx"));
        EXPECT_EQ(devices.list[0].FileName.toText(), QStringLiteral("Verlauf.xlsx"));
        EXPECT_TRUE(devices.list[0].SaveToFile);
        receive(0, historyLines);
        const QString path = QDir(c.exportFolder).filePath(QStringLiteral("Verlauf.xlsx"));
        if (c.written) {
            ASSERT_TRUE(waitForSent(QStringLiteral("-1,OpenFile,%1;").arg(path)));
            EXPECT_TRUE(QFileInfo::exists(path));
        } else {
            // The client is told the file's name only; the folder that could not be made is in the
            // log.
            ASSERT_TRUE(waitForSent(QStringLiteral("-1,ShowMessageError,%1;")
                                        .arg(clientSafe(HistoryTexts::fileNotWritten(
                                            QStringLiteral("Verlauf.xlsx"), 4)))));
            EXPECT_TRUE(logged().contains(
                QStringLiteral("ID:0, SaveDownload open database exception: %1 cannot be created")
                    .arg(c.exportFolder)));
            EXPECT_FALSE(QFileInfo::exists(c.exportFolder));
        }
    }
}

TEST(HistoryDownloadsFolder, WithoutASettingTheExportFolderIsBesideTheProgram)
{
    FakeNeighbours around;
    // With no export folder set, the program folder in the fifth argument is the base. No links
    // are needed, as no download is started.
    const HistoryDownloads histories(around.devices, around.log, around.clientLink, QString(),
                                     QStringLiteral("/opt/veridane"), {});
    EXPECT_EQ(histories.ExportFolder(), QStringLiteral("/opt/veridane/Export"));
}

} // namespace
