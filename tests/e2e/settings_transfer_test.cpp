// Settings download and upload between the service and the simulated controller, over TCP and
// a pseudo-terminal, with the real database and a client on the message link.

#include "device_service_fixture.h"
#include "platform/firebird/transaction.h"
#include "serial_line_pair.h"

namespace {

using device_e2e::DeviceService;

// The text sent after a complete download. Tests with a short socket table or a refused insert
// check that it is absent, so a snapshot with a fault is not announced as a success.
const QString success = QStringLiteral("Die Einstellungen wurden erfolgreich zum PC übertragen!");
// Closes a transfer whether it succeeded, failed or was refused, so it marks the end but says
// nothing about the result. The updates that clear the device's action line still follow it.
const QString finish = QStringLiteral("-1,FinishCommunication,;");

// One row of GERAETE_EINSTELLUNGEN, filled by position in snapshots(), so the order of the fields
// has to match the column list of the SELECT there.
struct Snapshot
{
    QDateTime at;
    QString firmware;
    int fwTyp = 0;
    int fwVersion = 0;
    // Both blobs hold hexadecimal text, not raw bytes, so a length here is twice the size in the
    // controller: an image of 6394 bytes has 12788 characters.
    QByteArray control;
    QByteArray socket;
    QString remark;
    // A complete download stores 0 and one of the wrong size stores 100, so the default of -1
    // cannot pass for either.
    int status = -1;
};

// Adds up the character codes of the hex text, not the bytes it encodes, modulo 256. "0A" gives 48
// + 65 = 113, returned as "71". `start` carries an earlier sum on: "FF" after 210 gives 210 + 140
// = 350, which wraps to 94, or "5E".
QByteArray checksumHex(QByteArrayView text, quint8 start = 0)
{
    for (char c : text)
        start = quint8(start + quint8(c));
    return QByteArray(1, char(start)).toHex().toUpper();
}

// Each test starts a simulated controller and the service with startController(), sends requests
// as a client, and then compares three views of the transfer: the messages received, the rows in
// the database and what the simulator recorded. Requests carry 1, the ID the error texts quote,
// while the device's own updates start with 0.
class SettingsTransfer : public DeviceService
{
protected:
    // A controller of the given firmware over TCP, or over a pseudo-terminal.
    void startController(const QString &firmware, bool serial = false)
    {
        if (serial) {
            // The line pair has to exist before the simulator starts, because the simulator is
            // handed its device end. It stays null for tests over TCP.
            line = std::make_unique<SerialLinePair>(folder.path());
            ASSERT_TRUE(line->isReady());
            // Points the serial port names into the test folder. The settings are saved before
            // startService() so that the service starts with them.
            folder.settings().serialPortPattern = folder.filePath(QStringLiteral("COM%n"));
            folder.saveSettings();
            startSim({"--serial", line->deviceEnd()}, {"--firmware", firmware});
            addController(3);
        } else {
            startSim({"--tcp", "0"}, {"--firmware", firmware});
            addController();
        }
        startService();
        // Returning only after the firmware and a first value of input 1 have arrived means the
        // service has identified the device and is evaluating its display before a test asks for a
        // transfer.
        ASSERT_TRUE(waitFor(QStringLiteral("0,Update,Firmware,%1;").arg(firmware)));
        ASSERT_TRUE(waitFor(QRegularExpression(QStringLiteral("^0,Update,Value,1,"))));
    }

    QList<Snapshot> snapshots()
    {
        // A new transaction for each call, so that rows the service has committed since the last
        // call are seen. This is what makes the method usable for polling.
        fb::Transaction tr = folder.database().begin();
        QList<Snapshot> rows;
        for (const fb::Row &r : tr.query(QStringLiteral(
                 "SELECT GESPEICHERT_AM, FIRMWARE, FW_TYP, FW_VERSION, CONTROL_DATA, SOCKET_DATA, "
                 "BEMERKUNGEN, STATUS FROM GERAETE_EINSTELLUNGEN WHERE VERIDANE_ID = 1 ORDER BY "
                 "GESPEICHERT_AM")))
            rows << Snapshot{r[0].toDateTime(),  r[1].toString(),    r[2].toInt(),    r[3].toInt(),
                             r[4].toByteArray(), r[5].toByteArray(), r[6].toString(), r[7].toInt()};
        return rows;
    }

    // `at` is the key by which upload() names the snapshot, so a test that inserts several gives
    // each its own time.
    void insertSnapshot(const QDateTime &at, const QByteArray &control, const QByteArray &socket)
    {
        folder.addSnapshot(1, at, control, socket);
    }

    // A download asked of a controller that has gone silent.
    void startDownloadFromASilentDevice()
    {
        startController(QStringLiteral("veridaneI V28 EN"));
        // Silenced only now, because startController() needs the device's answers to recognise it.
        // The wait below then makes sure the download is running before a test starts measuring.
        ASSERT_TRUE(sim->set(QStringLiteral("MODE SILENT")));
        client.sendText(QStringLiteral("1,DownloadConfig,;"));
        ASSERT_TRUE(waitFor("0,Update,Action,Konfig. empf.,7;"));
    }

    // The simulator's settings memory: image hex text and socket hex text.
    std::pair<QByteArray, QByteArray> simMemory()
    {
        // The image and the socket table are the third and fourth words of the reply. value()
        // yields an empty text for a missing word, so a short reply shows up as a failed
        // comparison and not as an index out of range.
        const QStringList words = sim->command(QStringLiteral("SETTINGS")).value(0).split(' ');
        return {words.value(2).toLatin1(), words.value(3).toLatin1()};
    }

    // The messages from the first one that starts with `from`.
    QStringList messagesFrom(const QString &from) const
    {
        // The search runs backwards, so the list begins at the latest message with this prefix,
        // and earlier transfers in the same test are left out. It is empty if there is no such
        // message.
        const QStringList all = messages();
        for (qsizetype i = all.size() - 1; i >= 0; --i)
            if (all[i].startsWith(from))
                return all.mid(i);
        return {};
    }

    // Only sends the request; the snapshot must be in the database already. The time is written
    // with its milliseconds because it has to match the stored one.
    void upload(const QDateTime &at)
    {
        client.sendText(QStringLiteral("1,UploadConfig,%1;")
                            .arg(at.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss.zzz"))));
    }

    // Uploads the device's own image reversed and expects the device to get exactly it, with
    // the byte 0 in front and both checksums, and to confirm it. Returns that image.
    QByteArray uploadReversedImage(int timeoutMs)
    {
        auto [image, sockets] = simMemory();
        // Reverses the characters of the hex text, which keeps it valid and equally long but gives
        // the device content other than its own. The sum of the characters does not depend on
        // their order, so only the comparison of the whole text proves the order.
        std::reverse(image.begin(), image.end());
        // One minute back, so that a download made afterwards sorts behind this row in
        // snapshots().
        const QDateTime at = QDateTime::currentDateTime().addSecs(-60);
        insertSnapshot(at, image, sockets);
        upload(at);
        // EXPECT and not ASSERT, because ASSERT needs a function that returns nothing. Callers
        // check HasFailure() before they go on.
        EXPECT_TRUE(waitFor(finish, timeoutMs)) << service->output().toStdString();
        EXPECT_TRUE(waitFor(QStringLiteral("-1,ShowMessage,Checksumme ist gültig. Die Daten "
                                           "wurden erfolgreich übertragen!;")));
        const QByteArray sum1 = checksumHex(image);
        // The second checksum continues from the first one's value, so it covers the image and the
        // socket table together, but not the two checksum characters in between.
        const QByteArray sum2 = checksumHex(sockets, quint8(QByteArray::fromHex(sum1).at(0)));
        const QByteArray expected = QByteArray(1, '\0') + image + sum1 + sockets + sum2;
        // The simulator reports the received bytes in hexadecimal, and those bytes are hex text
        // themselves, so the image is encoded twice here: "0A" in the snapshot appears as "3041".
        EXPECT_EQ(sim->command(QStringLiteral("UPLOADED")).value(0),
                  QStringLiteral("OK ") + QString::fromLatin1(expected.toHex().toUpper()));
        return image;
    }

    std::unique_ptr<SerialLinePair> line;
};

TEST_F(SettingsTransfer, V27IDownloadOverTcpStoresTheImageWithItsMessagesInOrder)
{
    startController(QStringLiteral("veridaneI V28 EN"));
    client.sendText(QStringLiteral("1,DownloadConfig,;"));
    ASSERT_TRUE(waitFor(finish, 20000)) << service->output().toStdString();
    const QList<Snapshot> rows = snapshots();
    ASSERT_EQ(rows.size(), 1);
    const auto [image, sockets] = simMemory();
    EXPECT_EQ(rows[0].firmware, QStringLiteral("veridaneI V28 EN"));
    EXPECT_EQ(rows[0].fwTyp, 2);
    EXPECT_EQ(rows[0].fwVersion, 28);
    EXPECT_EQ(rows[0].control.size(), 12788);
    EXPECT_EQ(rows[0].control, image);
    EXPECT_EQ(rows[0].socket, sockets);
    EXPECT_EQ(rows[0].remark, QStringLiteral("Download vom Gerät"));
    EXPECT_EQ(rows[0].status, 0);
    // The time of a download is stored in whole seconds.
    EXPECT_EQ(rows[0].at.time().msec(), 0);

    // The finish message is not the last one: two updates that clear the action follow it. Without
    // this wait the sequence compared below could still be incomplete.
    ASSERT_TRUE(waitFor("0,Update,Action,,0;"));
    const QStringList sequence = messagesFrom(QStringLiteral("0,Update,Action,Konfig. empf.,7;"));
    ASSERT_FALSE(sequence.isEmpty());
    EXPECT_TRUE(sequence.contains(QStringLiteral("0,RefreshProgressPropertyEditor,0;")));
    // The order matters to a client: it is told to refresh first, then gets the result, then the
    // end of the transfer, and only then is the device's action cleared.
    const QStringList end = sequence.mid(sequence.indexOf("-1,RefreshPropertyEditor,;"), 5);
    EXPECT_EQ(end, (QStringList{"-1,RefreshPropertyEditor,;",
                                QStringLiteral("-1,ShowMessage,%1;").arg(success), finish,
                                "0,Update,ActionLine,;", "0,Update,Action,,0;"}));
    // The display goes on being evaluated after the transfer.
    const int values = int(messages().filter(QStringLiteral("0,Update,Value,1,")).size());
    // The new value arrives with three decimals. Comparing the count with the one taken before
    // shows that this is a fresh update and not one from before the transfer.
    ASSERT_TRUE(sim->set(QStringLiteral("INPUT 1 VALUE 21.5")));
    EXPECT_TRUE(waitFor("0,Update,Value,1,21.500;"));
    EXPECT_GT(messages().filter(QStringLiteral("0,Update,Value,1,")).size(), values);
}

TEST_F(SettingsTransfer, V26DownloadOverAPseudoTerminalWithAShortSocketTableIsStatus100)
{
    startController(QStringLiteral("veridane V26 DE"), true);
    ASSERT_TRUE(sim->set(QStringLiteral("SETTINGS SOCKETSHORT ON")));
    client.sendText(QStringLiteral("1,DownloadConfig,;"));
    ASSERT_TRUE(waitFor(finish, 20000)) << service->output().toStdString();
    const QList<Snapshot> rows = snapshots();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].control.size(), 12532);
    // One byte short: a full socket table has 238 characters, that is 119 bytes, and this one has
    // 118. The snapshot is kept all the same, marked with status 100.
    EXPECT_EQ(rows[0].socket.size(), 236);
    EXPECT_EQ(rows[0].fwTyp, 1);
    EXPECT_EQ(rows[0].status, 100);
    EXPECT_TRUE(waitFor(QStringLiteral("-1,ShowMessageError,Empfangene Anzahl der Daten stimmen "
                                       "nicht mit der Struktur für die Firmware veridane V26 DE "
                                       "überein!;")));
    EXPECT_FALSE(messages().contains(QStringLiteral("-1,ShowMessage,%1;").arg(success)));
}

TEST_F(SettingsTransfer, UploadOverTcpSendsTheImageAndChecksumsAndADownloadGetsItBack)
{
    startController(QStringLiteral("veridaneI V28 EN"));
    const QByteArray image = uploadReversedImage(60000);
    ASSERT_FALSE(HasFailure());
    const QStringList progress =
        messages().filter(QRegularExpression(QStringLiteral("^0,RefreshProgressPropertyEditor,")));
    // Guards the three index accesses below, which would be out of range if the upload had
    // reported less.
    ASSERT_GE(progress.size(), 3);
    EXPECT_EQ(progress[0], QStringLiteral("0,RefreshProgressPropertyEditor,1;"));
    EXPECT_EQ(progress[1], QStringLiteral("0,RefreshProgressPropertyEditor,100;"));
    EXPECT_EQ(progress[2], QStringLiteral("0,RefreshProgressPropertyEditor,200;"));
    EXPECT_EQ(progress.last(), QStringLiteral("0,RefreshProgressPropertyEditor,0;"));
    // 13030 characters are sent after the leading zero byte: image 12788, checksum 2, socket table
    // 238, checksum 2. One message per full hundred makes 130, plus the 1 at the start and the 0
    // at the end: 132.
    EXPECT_EQ(progress.size(), 2 + 13030 / 100);

    client.sendText(QStringLiteral("1,DownloadConfig,;"));
    // Waits for the second row, not for the finish message, because the upload has already left
    // one of those among the messages.
    ASSERT_TRUE(QTest::qWaitFor([&] { return snapshots().size() == 2; }, 20000));
    EXPECT_EQ(snapshots().last().control, image);
    EXPECT_EQ(snapshots().last().status, 0);
}

TEST_F(SettingsTransfer, UploadOverAPseudoTerminalWithAWrongChecksumReportsIt)
{
    startController(QStringLiteral("veridane V26 DE"), true);
    ASSERT_TRUE(sim->set(QStringLiteral("SETTINGS WRONGSUM ON")));
    const auto [image, sockets] = simMemory();
    ASSERT_EQ(image.size(), 12532);
    const QDateTime at = QDateTime::currentDateTime().addSecs(-60);
    insertSnapshot(at, image, sockets);
    upload(at);
    ASSERT_TRUE(waitFor(finish, 90000)) << service->output().toStdString();
    EXPECT_TRUE(waitFor(QStringLiteral("-1,ShowMessageError,Checksumme ist nicht OK. Die Daten "
                                       "wurden nicht korrekt übertragen!;")));
    // "OK " and two digits for each of the 12775 bytes: the zero byte, then 12532 + 2 + 238 + 2.
    // The upload was therefore sent in full, and the error comes from the device's verdict alone.
    EXPECT_EQ(sim->command(QStringLiteral("UPLOADED")).value(0).size(), 3 + 2 * (1 + 12774));
}

TEST_F(SettingsTransfer, V27IUploadOverAPseudoTerminalIsAcceptedByTheDevice)
{
    startController(QStringLiteral("veridaneI V28 EN"), true);
    ASSERT_EQ(simMemory().first.size(), 12788);
    const QByteArray image = uploadReversedImage(100000);
    // The device's memory now holds the reversed image, so it took the upload over and did not
    // merely confirm it.
    EXPECT_EQ(simMemory().first, image);
    EXPECT_EQ(messages()
                  .filter(QRegularExpression(QStringLiteral("^0,RefreshProgressPropertyEditor,")))
                  .size(),
              2 + 13030 / 100);
}

TEST_F(SettingsTransfer, DisplayLineInsteadOfTheDataRestartsTheDownload)
{
    startController(QStringLiteral("veridaneI V28 EN"));
    ASSERT_TRUE(sim->set(QStringLiteral("SETTINGS DISPLAYFIRST 1")));
    client.sendText(QStringLiteral("1,DownloadConfig,;"));
    ASSERT_TRUE(waitFor(finish, 30000)) << service->output().toStdString();
    EXPECT_TRUE(service->hasLine(QStringLiteral("HandleReceivedText Start Download: 1")));
    // The action is announced again for the restart, hence at least two.
    EXPECT_GE(count("0,Update,Action,Konfig. empf.,7;"), 2);
    qsizetype downloads = 0;
    // The first entry of the reply is skipped; in the others the second word is the command. Two
    // or more "R" show that the service asked the device again instead of waiting for the data to
    // follow.
    for (const QString &c : sim->command(QStringLiteral("COMMANDS")).mid(1))
        downloads += c.section(' ', 1, 1) == QLatin1String("R");
    EXPECT_GE(downloads, 2);
    const QList<Snapshot> rows = snapshots();
    // The attempt that was broken off leaves no row behind, only the repeated one does.
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].control, simMemory().first);
    EXPECT_EQ(rows[0].socket, simMemory().second);
    EXPECT_EQ(rows[0].status, 0);
    EXPECT_TRUE(messages().contains(QStringLiteral("-1,ShowMessage,%1;").arg(success)));
}

TEST_F(SettingsTransfer, SnapshotTheDatabaseRefusesEndsTheDownloadWithTheErrorText)
{
    {
        // Every snapshot row breaks this rule, so the insert fails in the database itself.
        fb::Transaction tr = folder.database().begin();
        // A download writes status 0 or 100, and both violate the check. The change is committed
        // before the service starts, so the rule is in force for its first insert.
        tr.execute(QStringLiteral("ALTER TABLE GERAETE_EINSTELLUNGEN ADD CONSTRAINT "
                                  "TEST_NO_SNAPSHOT CHECK (STATUS < 0)"));
        tr.commit();
    }
    startController(QStringLiteral("veridaneI V28 EN"));
    client.sendText(QStringLiteral("1,DownloadConfig,;"));
    const QString notStored = QStringLiteral(
        "-1,ShowMessageError,Die Einstellungen konnten nicht gespeichert werden! Veridane-ID: 1;");
    ASSERT_TRUE(waitFor(notStored, 60000)) << service->output().toStdString();
    const QStringList end = messagesFrom(QStringLiteral("-1,RefreshPropertyEditor,;"));
    // The same sequence as after a good download, with the error in the place of the success text:
    // the client is released even though nothing was stored.
    EXPECT_EQ(end.mid(0, 5), (QStringList{"-1,RefreshPropertyEditor,;", notStored, finish,
                                          "0,Update,ActionLine,;", "0,Update,Action,,0;"}));
    EXPECT_FALSE(messages().contains(QStringLiteral("-1,ShowMessage,%1;").arg(success)));
    EXPECT_TRUE(snapshots().isEmpty());
    // The device goes on being evaluated.
    ASSERT_TRUE(sim->set(QStringLiteral("INPUT 1 VALUE 22.5")));
    EXPECT_TRUE(waitFor("0,Update,Value,1,22.500;"));
}

TEST_F(SettingsTransfer, MissingAcknowledgementEndsTheUploadAfterThreeSeconds)
{
    startController(QStringLiteral("veridaneI V28 EN"));
    // Makes the simulator stop acknowledging early in the upload, while the connection itself
    // stays up.
    ASSERT_TRUE(sim->set(QStringLiteral("SETTINGS ACKLIMIT 50")));
    const auto [image, sockets] = simMemory();
    const QDateTime at = QDateTime::currentDateTime().addSecs(-60);
    insertSnapshot(at, image, sockets);
    upload(at);
    ASSERT_TRUE(waitFor("0,Update,Action,Konfig. senden,8;"));
    ASSERT_TRUE(waitFor("0,ShowMessageError,Fehler beim Upload! Veridane-ID: 1;", 20000))
        << service->output().toStdString();
    EXPECT_TRUE(waitFor(finish));
    // "OK " and 51 bytes of two digits each, 105 characters: the service stopped at the missing
    // acknowledgement and did not push the rest of the image out.
    EXPECT_EQ(sim->command(QStringLiteral("UPLOADED")).value(0).size(), 3 + 2 * 51)
        << sim->command(QStringLiteral("UPLOADED")).value(0).toStdString();
}

TEST_F(SettingsTransfer, UploadsThatDoNotFitTheDeviceAreRefused)
{
    startController(QStringLiteral("veridaneI V28 EN"));
    const auto [image, sockets] = simMemory();
    const QDateTime base = QDateTime::currentDateTime().addSecs(-600);
    // Each case breaks one condition only. The last one keeps the full 12788 characters, so a
    // check of the length alone would let it through.
    const QList<std::pair<QByteArray, QByteArray>> cases = {
        {image.left(12532), sockets},        // a V26 image for a V27I device
        {image, sockets.left(236)},          // socket table short
        {image.left(12786) + "G0", sockets}, // a pair that is not hexadecimal
    };
    const QString refusal = QStringLiteral(
        "-1,ShowMessageError,Die Einstellungen passen nicht zur Firmware des Geräts! Veridane-ID: "
        "1;");
    for (int i = 0; i < cases.size(); ++i) {
        insertSnapshot(base.addSecs(i), cases[i].first, cases[i].second);
        upload(base.addSecs(i));
        // Counts the refusals, since the text is the same for all cases and a plain wait would be
        // satisfied by the first one.
        EXPECT_TRUE(QTest::qWaitFor([&] { return count(refusal) == i + 1; }, 10000)) << i;
        EXPECT_EQ(count(finish), i + 1);
    }
    EXPECT_FALSE(messages().contains("0,Update,Action,Konfig. senden,8;"));
    // The refusal comes before anything is written: the device was never sent the "G" command that
    // begins an upload.
    for (const QString &c : sim->command(QStringLiteral("COMMANDS")).mid(1))
        EXPECT_NE(c.section(' ', 1, 1), QStringLiteral("G"));
}

} // namespace

namespace {

TEST_F(SettingsTransfer, DownloadWithoutAnAnswerEndsAfterFifteenSeconds)
{
    // A failed ASSERT inside the helper leaves only the helper. This wrapper ends the test too, so
    // that no time is measured for a download that never started.
    ASSERT_NO_FATAL_FAILURE(startDownloadFromASilentDevice());
    QElapsedTimer waited;
    waited.start();
    ASSERT_TRUE(waitFor("-1,ShowMessageError,Fehler beim Download! Veridane-ID: 1;", 30000))
        << service->output().toStdString();
    // One second less than the fifteen, because the clock starts only after the client has seen
    // the download announced.
    EXPECT_GE(waited.elapsed(), 14000);
    const QStringList end =
        messagesFrom(QStringLiteral("-1,ShowMessageError,Fehler beim Download"));
    EXPECT_EQ(end.mid(1, 3), (QStringList{finish, "0,Update,ActionLine,;", "0,Update,Action,,0;"}));
    EXPECT_TRUE(snapshots().isEmpty());
}

TEST_F(SettingsTransfer, UploadOverTcpTakesLineEndsBeforeAnAcknowledgementAndAVerdictCutInTwo)
{
    startController(QStringLiteral("veridaneI V28 EN"));
    // As a serial-to-Ethernet converter passes them on.
    ASSERT_TRUE(sim->set(QStringLiteral("SETTINGS ACKLINEEND ON")));
    ASSERT_TRUE(sim->set(QStringLiteral("SETTINGS CUTVERDICT 6")));
    uploadReversedImage(60000);
    ASSERT_FALSE(HasFailure());
    // The action is cleared exactly once, so the second half of the verdict was not taken for the
    // end of another transfer.
    EXPECT_EQ(count("0,Update,Action,,0;"), 1);
    // The transfer is over: the display is evaluated and no second "DG" goes out.
    ASSERT_TRUE(sim->set(QStringLiteral("INPUT 1 VALUE 23.5")));
    EXPECT_TRUE(waitFor("0,Update,Value,1,23.500;", 10000));
    qsizetype uploads = 0;
    for (const QString &c : sim->command(QStringLiteral("COMMANDS")).mid(1))
        uploads += c.section(' ', 1, 1) == QLatin1String("G");
    EXPECT_EQ(uploads, 1);
}

TEST_F(SettingsTransfer, StrayTextInPlaceOfAnUploadAnswerEndsTheUploadAndFreesTheDevice)
{
    startController(QStringLiteral("veridaneI V28 EN"));
    const auto [image, sockets] = simMemory();
    const QDateTime at = QDateTime::currentDateTime().addSecs(-60);
    insertSnapshot(at, image, sockets);
    const QString failed = QStringLiteral("0,ShowMessageError,Fehler beim Upload! Veridane-ID: 1;");
    // "HELLO" in place of the checksum line, then garbage in place of "RECEIVE START" (the
    // device is left waiting for an upload: it comes last).
    const QStringList faults{QStringLiteral("VERDICT HELLO"),
                             QStringLiteral("STARTTEXT ?x?garbage")};
    // Both rounds upload the same stored snapshot. The messages of the first round remain in the
    // list, which is why the counts are compared with i + 1.
    for (int i = 0; i < faults.size(); ++i) {
        ASSERT_TRUE(sim->set(QStringLiteral("SETTINGS ") + faults[i]));
        upload(at);
        ASSERT_TRUE(QTest::qWaitFor([&] { return count(failed) == i + 1; }, 60000))
            << faults[i].toStdString() << service->output().toStdString();
        EXPECT_EQ(count(finish), i + 1);
    }
    // Each fault took one "DG": the image was not written again.
    qsizetype uploads = 0;
    for (const QString &c : sim->command(QStringLiteral("COMMANDS")).mid(1))
        uploads += c.section(' ', 1, 1) == QLatin1String("G");
    // One command for each of the two faults; a higher number would mean that the service had
    // repeated an upload by itself.
    EXPECT_EQ(uploads, 2);
    // The device is free again: the next request is taken, not refused as busy.
    client.sendText(QStringLiteral("1,DownloadConfig,;"));
    EXPECT_TRUE(waitFor("0,Update,Action,Konfig. empf.,7;", 10000));
    EXPECT_EQ(messages().filter(QStringLiteral("beschäftigt")).size(), 0);
}

// A reload of the configuration takes the device away in the middle of its download: the
// clients hear the error at once, not never.
TEST_F(SettingsTransfer, AReloadDuringADownloadEndsItWithTheError)
{
    ASSERT_NO_FATAL_FAILURE(startDownloadFromASilentDevice());
    QElapsedTimer waited;
    waited.start();
    client.sendText(QStringLiteral("-1,ClearProperty,;"));
    // The limit of ten seconds lies below the fifteen after which a silent device ends a download
    // anyway, so the error must come from the reload.
    ASSERT_TRUE(waitFor("-1,ShowMessageError,Fehler beim Download! Veridane-ID: 1;", 10000))
        << service->output().toStdString();
    EXPECT_LT(waited.elapsed(), 10000);
    EXPECT_TRUE(waitFor(finish, 5000));
    // Completes the reload begun by ClearProperty. The line in the service's output shows that the
    // devices are being created again after the interrupted transfer.
    client.sendText(QStringLiteral("-1,CheckProperty,;"));
    EXPECT_TRUE(service->waitForLine(QStringLiteral("CreateProperties"), 20000));
}

} // namespace
