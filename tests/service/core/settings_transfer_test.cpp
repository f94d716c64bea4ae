// The settings transfer on a device record alone: cutting a download, the snapshot status, the
// refusals of an upload, the serial chunking and the steps of both transfers.

#include "qt_printing.h"
#include "service/core/settings_transfer.h"
#include "shared/settings_checksum.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace settings_transfer;

namespace {

// The lengths count hex digits, two to a byte: 12788 are 6394 bytes, 12532 are 6266 and 238 are
// 119. The fill letters are all hex digits but differ, so swapped parts show up in a comparison.
const QByteArray v27Image(12788, 'A');
const QByteArray v26Image(12532, 'B');
const QByteArray sockets(238, 'C');

// The defaults go with v27Image; a test that wants v26Image to fit has to ask for ctVeridane and
// version 26. The ID 5 turns up again in the expected error texts.
service::RVeridane controller(tComputerTyp type = tComputerTyp::ctVeridaneI, int version = 28)
{
    service::RVeridane d;
    d.VeridaneID = 5;
    d.FW_Typ = type;
    d.FW_Version = version;
    d.VeridaneVersion = QStringLiteral("veridaneI V28 EN");
    return d;
}

// Picks the steps of one type in their order and copies them, so the result outlives a temporary
// list. Calling back() or using an index on it needs a step of that type to be there.
template<class T>
std::vector<T> only(const Steps &steps)
{
    std::vector<T> out;
    for (const Step &s : steps)
        if (const T *t = std::get_if<T>(&s))
            out.push_back(*t);
    return out;
}

TEST(SettingsDownloadCut, TableOfReceivedTexts)
{
    struct Case
    {
        const char *name;
        QByteArray received;
        std::optional<DownloadTexts> expected;
    };
    // A text counts as complete only once the socket end marker is in. A missing END RAM leaves
    // the first part empty yet still returns the sockets, so a returned value does not mean that
    // both parts are there.
    const Case cases[] = {
        {"plain", "DATA RAM\r\n0A1B\r\nEND RAM\r\nSOCKET DATA\r\nFF\r\nSOCKET END\r\n",
         DownloadTexts{"0A1B", "FF"}},
        {"colon marker", "DATARAM:\r\n0A1B\r\nEND RAM\r\nSOCKET DATA\r\nFF\r\nSOCKET END",
         DownloadTexts{"0A1B", "FF"}},
        {"lower case markers", "data ram\r\n0a1b\r\nend ram\r\nsocket data\r\nff\r\nsocket end",
         DownloadTexts{"0a1b", "ff"}},
        {"restarted stream: the last marker counts",
         "DATA RAM\r\n99\r\nDATA RAM\r\n0A1B\r\nEND RAM\r\nSOCKET DATA\r\nFF\r\nSOCKET END",
         DownloadTexts{"0A1B", "FF"}},
        {"no socket end yet", "DATA RAM\r\n0A1B\r\nEND RAM\r\nSOCKET DATA\r\nFF", std::nullopt},
        {"no end ram", "DATA RAM\r\n0A1B\r\nSOCKET DATA\r\nFF\r\nSOCKET END",
         DownloadTexts{"", "FF"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(cutDownload(c.received), c.expected) << c.name;
}

TEST(SettingsDownloadCut, StatusFollowsTheDevicesOwnLayout)
{
    struct Case
    {
        QByteArray image;
        QByteArray socket;
        tComputerTyp type;
        int version;
        int status;
    };
    // Status 0 means that both sizes fit the layout chosen by type and version, 100 that they do
    // not. Sizes are compared in whole bytes, so 12789 digits halve to 6394 and still fit. The
    // same 12532 digits fit version 26 but not a V27I device, and an unknown type fits nothing.
    const Case cases[] = {
        {v27Image, sockets, tComputerTyp::ctVeridaneI, 28, 0},
        {v27Image + "0", sockets, tComputerTyp::ctVeridaneI, 28, 0}, // odd: 6394 bytes
        {v26Image, sockets, tComputerTyp::ctVeridane, 26, 0},
        {v26Image, sockets, tComputerTyp::ctVeridaneI, 27, 100}, // V26 size from a V27I device
        {v27Image, sockets.left(236), tComputerTyp::ctVeridaneI, 28, 100},
        {v27Image, sockets, tComputerTyp::ctUnknown, 0, 100},
    };
    for (const Case &c : cases)
        EXPECT_EQ(snapshotStatus({c.image, c.socket}, c.type, c.version), c.status)
            << c.image.size() << " " << int(c.type) << " " << c.version;
}

TEST(SettingsUploadRefusal, OnlyAnExactlyFittingHexImageGoesToAController)
{
    // An empty result lets the upload go ahead. The check is stricter than the snapshot status:
    // the 12789 digits that pass there are refused here, and one digit missing from the sockets is
    // enough.
    EXPECT_EQ(uploadRefusal(controller(), v27Image, sockets), std::nullopt);
    EXPECT_NE(uploadRefusal(controller(), v26Image, sockets), std::nullopt);
    EXPECT_NE(uploadRefusal(controller(), v27Image + "0", sockets), std::nullopt);
    EXPECT_NE(uploadRefusal(controller(), v27Image, sockets.left(237)), std::nullopt);
    QByteArray notHex = v27Image;
    // The length stays right, so only the check of the digits can refuse this image.
    notHex[100] = 'G';
    EXPECT_NE(uploadRefusal(controller(), notHex, sockets), std::nullopt);
    EXPECT_NE(uploadRefusal(controller(tComputerTyp::ctUnknown, 0), v27Image, sockets),
              std::nullopt);
    service::RVeridane unit = controller();
    // Type, version and sizes all fit; DeviceTyp alone brings the refusal.
    unit.DeviceTyp = 1;
    EXPECT_NE(uploadRefusal(unit, v27Image, sockets), std::nullopt);
    EXPECT_EQ(uploadRefusal(controller(tComputerTyp::ctVeridane, 26), v26Image, sockets),
              std::nullopt);
}

TEST(SettingsSerialChunk, TableOfBuffers)
{
    using Kind = SerialChunk::Kind;
    struct Case
    {
        const char *name;
        QString buffer;
        SerialChunk chunk;
        QString rest;
    };
    const QString ack(QLatin1Char('\x06'));
    // The byte 6 is an acknowledgement only at the start of the buffer, line ends aside; behind
    // other text it is handed on with that text. A text without a recognised end waits for more,
    // as the 12 characters of the fourth case do, but 301 characters are passed on without one.
    const Case cases[] = {
        {"a lone acknowledgement", ack, {Kind::Acknowledgement, {}}, {}},
        {"line ends before it are dropped", "\r\n" + ack, {Kind::Acknowledgement, {}}, {}},
        {"acknowledgement and verdict start",
         ack + "4F CHE",
         {Kind::Acknowledgement, {}},
         "4F CHE"},
        {"a short text waits", "DATA RAM\r\n0A", {Kind::Wait, {}}, "DATA RAM\r\n0A"},
        {"a long text goes on", QString(301, 'A'), {Kind::Text, QString(301, 'A')}, {}},
        {"receive start", "RECEIVE START\r\n", {Kind::Text, "RECEIVE START\r\n"}, {}},
        {"verdict", "4F checksum ok\r\n", {Kind::Text, "4F checksum ok\r\n"}, {}},
        {"socket end", "FF\r\nSOCKET END\r\n", {Kind::Text, "FF\r\nSOCKET END\r\n"}, {}},
        {"an acknowledgement inside a text", "4F" + ack, {Kind::Text, "4F" + ack}, {}},
    };
    for (const Case &c : cases) {
        // takeSerialChunk removes what it has dealt with from the buffer, so each case works on a
        // copy and what is left over is compared too.
        QString buffer = c.buffer;
        EXPECT_EQ(takeSerialChunk(buffer), c.chunk) << c.name;
        EXPECT_EQ(buffer, c.rest) << c.name;
    }
}

TEST(SettingsTransferSteps, DownloadCollectsChunksAndStoresOneRow)
{
    service::RVeridane d = controller();
    // The transfer writes its state into d, so the flags can be read from the record after each
    // call. The last argument is true for a TCP link and false for a serial one, where a restart
    // makes no marker step.
    SettingsTransfer transfer(d, 5, true);
    const Steps start = transfer.startDownload();
    EXPECT_TRUE(d.DownloadConfig);
    // While the download runs the TCP link has an empty marker; the last steps of the transfer put
    // the line end back.
    EXPECT_EQ(only<LinkMarker>(start), std::vector<LinkMarker>{LinkMarker{{}}});
    EXPECT_EQ(only<DeviceCommand>(start), std::vector<DeviceCommand>{DeviceCommand{'R'}});

    const QString text = "DATA RAM\r\n" + QString::fromLatin1(v27Image) +
                         "\r\nEND RAM\r\nSOCKET DATA\r\n" + QString::fromLatin1(sockets) +
                         "\r\nSOCKET END\r\n";
    // 5004 characters go in but 5000 are reported, as what stands before DATA RAM is thrown away.
    // The cut falls inside the image, so the two chunks have to be joined without a gap.
    Steps first = transfer.receivedText(true, "junk" + text.left(5000));
    EXPECT_TRUE(only<StoreSnapshot>(first).empty());
    EXPECT_EQ(only<ClientMessage>(first).at(0).data, QStringLiteral("ActionLine,5000"));
    // A display line printed before the command went out changes nothing.
    EXPECT_TRUE(only<DeviceCommand>(transfer.receivedText(true, "E1 (Te ) 20.0", true)).empty());
    Steps last = transfer.receivedText(true, text.mid(5000));
    const auto rows = only<StoreSnapshot>(last);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].controlData, v27Image);
    EXPECT_EQ(rows[0].socketData, sockets);
    EXPECT_EQ(rows[0].status, 0);
    EXPECT_EQ(rows[0].fwTyp, 2);
    EXPECT_FALSE(d.DownloadConfig);
    EXPECT_EQ(only<LinkMarker>(last).back().marker, QByteArray("\r\n"));

    // The transfer only hands out the row. Whether it was stored comes back through snapshotEnded,
    // which picks the success or the error message; both ways send FinishCommunication.
    const auto end = only<ClientMessage>(transfer.snapshotEnded(rows[0], true));
    ASSERT_EQ(end.size(), 5u);
    EXPECT_EQ(end[1].command, QStringLiteral("ShowMessage"));
    EXPECT_EQ(end[2], (ClientMessage{true, "FinishCommunication", {}}));
    const auto failed = only<ClientMessage>(transfer.snapshotEnded(rows[0], false));
    EXPECT_EQ(failed[0].command, QStringLiteral("RefreshPropertyEditor"));
    EXPECT_EQ(failed[1].command, QStringLiteral("ShowMessageError"));
    EXPECT_EQ(failed[2].command, QStringLiteral("FinishCommunication"));
}

TEST(SettingsTransferSteps, DisplayLineRestartsTheDownloadAndNonHexStoresNothing)
{
    service::RVeridane d = controller();
    SettingsTransfer transfer(d, 5, false);
    transfer.startDownload();
    transfer.receivedText(false, "DATA RAM\r\n0A");
    // A display line in the middle of a download means that the device is not sending its
    // settings: R goes out again and the collected text is dropped, so nothing of the first try is
    // left.
    const Steps restart = transfer.receivedText(true, "E1 (Te ) 20.0 C");
    EXPECT_EQ(only<DeviceCommand>(restart), std::vector<DeviceCommand>{DeviceCommand{'R'}});
    EXPECT_TRUE(only<LinkMarker>(restart).empty()); // serial
    EXPECT_TRUE(d.ReceivingData.isEmpty());

    QByteArray image = v27Image;
    // One X among 12788 digits: size and markers are right, yet no row is made and the clients get
    // an error instead.
    image[0] = 'X';
    const Steps end = transfer.receivedText(
        false, QString::fromLatin1("DATA RAM\r\n" + image + "\r\nEND RAM\r\nSOCKET DATA\r\n" +
                                   sockets + "\r\nSOCKET END"));
    EXPECT_TRUE(only<StoreSnapshot>(end).empty());
    const auto messages = only<ClientMessage>(end);
    ASSERT_GE(messages.size(), 4u);
    EXPECT_EQ(messages[messages.size() - 4].command, QStringLiteral("ShowMessageError"));
    EXPECT_EQ(messages.back().data, QStringLiteral("Action,,0"));
}

TEST(SettingsTransferSteps, UploadSendsOneCharacterPerAcknowledgementThenTakesTheVerdict)
{
    service::RVeridane d = controller(tComputerTyp::ctVeridane, 26);
    SettingsTransfer transfer(d, 5, true);
    transfer.startUpload(v26Image, sockets);
    transfer.receivedText(false, "RECEIVE START\r\n");
    EXPECT_TRUE(d.SendData);
    const Steps begin = transfer.beginSending();
    // A single zero byte opens the sending. From here on the link cuts at the byte 6, so a bare
    // acknowledgement arrives as an empty text with the end flag set.
    EXPECT_EQ(only<LinkWrite>(begin), std::vector<LinkWrite>{LinkWrite{QByteArray(1, '\0')}});
    EXPECT_EQ(only<LinkMarker>(begin).back().marker, QByteArray(1, '\x06'));
    // Four characters more than the image and the sockets together, 12532 + 238 = 12770.
    ASSERT_EQ(d.SendingData.size(), 12774);

    QByteArray sent;
    std::vector<QString> progress;
    // One pass more than there are characters: the first acknowledgement answers the zero byte and
    // fetches the first character, the 12775th answers the last character and fetches nothing.
    for (int i = 0; i < 12775; ++i) {
        const Steps steps = transfer.receivedText(true, QString());
        for (const LinkWrite &w : only<LinkWrite>(steps))
            sent += w.bytes;
        for (const ClientMessage &m : only<ClientMessage>(steps))
            if (m.command == QLatin1String("RefreshProgressPropertyEditor"))
                progress.push_back(m.data);
        // Asserted, so that a failure ends the test at once instead of being repeated for
        // thousands of passes.
        ASSERT_EQ(only<TransferTimer>(steps).back().intervalMs, 3000);
    }
    EXPECT_EQ(sent, d.SendingData);
    // Progress goes out for the first character and then at every full hundred: 1, 100, 200 and so
    // on to 12700 makes 1 + 127 = 128 messages.
    ASSERT_EQ(progress.size(), 128u);
    EXPECT_EQ(progress.front(), QStringLiteral("1"));
    EXPECT_EQ(progress[1], QStringLiteral("100"));
    EXPECT_EQ(progress.back(), QStringLiteral("12700"));

    // The expected sum is worked out apart from the transfer. The verdict opens with its low byte
    // as two upper-case hex digits, followed by the word CHECKSUM.
    const auto sums = SettingsVeridaneV26_V27I::ComputeConfigChecksums(v26Image, sockets);
    const QString right =
        QString::fromLatin1(QByteArray(1, char(sums.CheckSum2)).toHex().toUpper());
    const auto verdict = only<ClientMessage>(transfer.receivedText(false, right + " CHECKSUM\r\n"));
    EXPECT_EQ(verdict[2].command, QStringLiteral("ShowMessage"));
    EXPECT_FALSE(d.UploadConfig);
}

TEST(SettingsTransferSteps, WrongVerdictAndTimeOuts)
{
    service::RVeridane d = controller();
    SettingsTransfer transfer(d, 5, false);
    transfer.startUpload(v27Image, sockets);
    transfer.receivedText(false, "RECEIVE START");
    transfer.beginSending();
    // The verdict stands right behind an acknowledgement in the same text and must still be seen.
    // No sum in hex can read zz, so the error takes the place of the success message.
    const auto verdict = only<ClientMessage>(transfer.receivedText(false, "\x06zz CHECKSUM"));
    EXPECT_EQ(verdict[2].command, QStringLiteral("ShowMessageError"));

    // The verdict ended the first upload, so the same object can start another one.
    transfer.startUpload(v27Image, sockets);
    const auto upload = only<ClientMessage>(transfer.timedOut());
    EXPECT_EQ(upload[0],
              (ClientMessage{false, "ShowMessageError", "Fehler beim Upload! Veridane-ID: 5"}));
    EXPECT_FALSE(d.UploadConfig);

    // timedOut serves both directions, and its error text names the one that was running.
    transfer.startDownload();
    const auto download = only<ClientMessage>(transfer.timedOut());
    EXPECT_EQ(download[0],
              (ClientMessage{true, "ShowMessageError", "Fehler beim Download! Veridane-ID: 5"}));
    EXPECT_EQ(download[1].command, QStringLiteral("FinishCommunication"));
    EXPECT_FALSE(d.DownloadConfig);
    EXPECT_TRUE(transfer.timedOut().size() == 1u); // nothing runs: only the timer stops
}

// A device that goes on showing its display has not taken the command: it is sent again, but
// only so often and so long, then the transfer ends with the error and the device is free.
TEST(SettingsTransferSteps, ACommandTheDeviceDoesNotTakeEndsTheTransferWithTheError)
{
    const QString display = QStringLiteral("E1 (Te ) 20.0 C");
    struct Case
    {
        const char *name;
        bool upload;
        qint64 stepMs; // time between the display lines
        int commands;  // "DR" or "DG" sent in all
    };
    // With a line every second the number of tries ends the transfer. With one every 5 s the time
    // does: commands go out at 0, 5, 10, 15, 20 and 25 s, six in all, and the line at 30 s brings
    // the error.
    const Case cases[] = {
        {"DR, display every second", false, 1000, maxCommandTries},
        {"DG, display every second", true, 1000, maxCommandTries},
        {"DR, display every 5 s", false, 5000, 6},
        {"DG, display every 5 s", true, 5000, 6},
    };
    for (const Case &c : cases) {
        service::RVeridane d = controller();
        qint64 now = 1000000;
        // A new SettingsTransfer is made for each event with the time of that event, so whatever
        // has to last from one to the next, such as the tries so far, must be kept in d.
        Steps all = c.upload ? SettingsTransfer(d, 5, true, now).startUpload(v27Image, sockets)
                             : SettingsTransfer(d, 5, true, now).startDownload();
        Steps last;
        // The limit of 100 lines keeps a transfer that does not end from hanging the test; the
        // check of the two flags below then fails.
        for (int i = 0; i < 100 && (d.DownloadConfig || d.UploadConfig); ++i) {
            now += c.stepMs;
            last = SettingsTransfer(d, 5, true, now).receivedText(true, display);
            all.insert(all.end(), last.begin(), last.end());
        }
        EXPECT_EQ(int(only<DeviceCommand>(all).size()), c.commands) << c.name;
        EXPECT_FALSE(d.DownloadConfig || d.UploadConfig) << c.name;
        // The loop stops as soon as both flags are down, so last holds the steps of the very line
        // that ended the transfer.
        const auto messages = only<ClientMessage>(last);
        ASSERT_GE(messages.size(), 2u) << c.name;
        EXPECT_EQ(messages[0].command, QStringLiteral("ShowMessageError")) << c.name;
        EXPECT_EQ(messages[0].data, c.upload
                                        ? QStringLiteral("Fehler beim Upload! Veridane-ID: 5")
                                        : QStringLiteral("Fehler beim Download! Veridane-ID: 5"))
            << c.name;
        EXPECT_EQ(messages[1], (ClientMessage{true, "FinishCommunication", {}})) << c.name;
        // Ending has to undo the start as well: the link cuts at line ends again, and the interval
        // 0 stops the timer.
        EXPECT_EQ(only<LinkMarker>(last).back().marker, QByteArray("\r\n")) << c.name;
        EXPECT_EQ(only<TransferTimer>(last).back().intervalMs, 0) << c.name;
    }
}

// The settings text has a largest size and a download a longest time: a device that never
// sends "SOCKET END" is ended with the error, and a marker cut between two chunks still ends it.
TEST(SettingsTransferSteps, ADownloadWithoutSocketEndIsBoundedBySizeAndTime)
{
    struct Case
    {
        const char *name;
        QString chunk;
        qint64 stepMs;
        bool stored;
        int chunksAtMost;
    };
    const QString part = QString::fromLatin1(QByteArray(1000, 'A'));
    const QString whole = "DATA RAM\r\n" + QString::fromLatin1(v27Image) +
                          "\r\nEND RAM\r\nSOCKET DATA\r\n" + QString::fromLatin1(sockets) +
                          "\r\nsocket end\r\n";
    // In whole numbers 2 * (12788 + 238 + 200) / 1000 + 1 is 27, so the endless text must be
    // stopped within 27 chunks of 1000. The drip keeps below the time-out between chunks, so the
    // total time has to end it. The 0 of the last case is not read, as that download is stored.
    const Case cases[] = {
        {"endless hex text", part, 10, false, 2 * (12788 + 238 + 200) / 1000 + 1},
        {"a drip within the chunk time-out", QStringLiteral("A"), 14000, false,
         int(maxDownloadMs / 14000) + 1},
        {"the whole text in pieces of 7, marker cut", QString(), 10, true, 0},
    };
    for (const Case &c : cases) {
        service::RVeridane d = controller();
        qint64 now = 5000;
        SettingsTransfer(d, 5, true, now).startDownload();
        // The first marker is sent apart in all the cases, so the pieces of whole start behind its
        // 10 characters.
        SettingsTransfer(d, 5, true, now).receivedText(true, QStringLiteral("DATA RAM\r\n"));
        int chunks = 0;
        Steps last;
        // A download that is not ended leaves the loop after 100000 chunks and then fails the
        // check of the flag.
        for (qsizetype at = 0; d.DownloadConfig && chunks < 100000; ++chunks) {
            QString chunk = c.chunk;
            if (chunk.isEmpty()) {
                // Counted from behind the first 10 characters, the end marker starts at 13052.
                // 1864 pieces of 7 reach up to 13048, so the next one closes with "soc" and the
                // one after it is "ket end": the marker has to be found across the cut.
                chunk = whole.mid(at + 10, 7);
                at += 7;
            }
            now += c.stepMs;
            last = SettingsTransfer(d, 5, true, now).receivedText(true, chunk);
        }
        EXPECT_FALSE(d.DownloadConfig) << c.name;
        // The collected text is given up whether the download was stored or broken off, so the
        // next transfer starts with nothing.
        EXPECT_TRUE(d.ReceivingData.isEmpty()) << c.name;
        if (c.stored) {
            ASSERT_EQ(only<StoreSnapshot>(last).size(), 1u) << c.name;
            EXPECT_EQ(only<StoreSnapshot>(last)[0].status, 0) << c.name;
            continue;
        }
        EXPECT_LE(chunks, c.chunksAtMost) << c.name;
        EXPECT_TRUE(only<StoreSnapshot>(last).empty()) << c.name;
        const auto messages = only<ClientMessage>(last);
        // The error may stand anywhere among the messages; only its presence counts here.
        EXPECT_TRUE(std::find(messages.begin(), messages.end(),
                              ClientMessage{true, "ShowMessageError",
                                            "Fehler beim Download! Veridane-ID: 5"}) !=
                    messages.end())
            << c.name;
        EXPECT_TRUE(std::find(messages.begin(), messages.end(),
                              ClientMessage{true, "FinishCommunication", {}}) != messages.end())
            << c.name;
    }
}

// A reload takes the device away in the middle of its transfer: the clients hear the error.
TEST(SettingsTransferSteps, ATransferOfADeviceThatIsUnloadedEndsWithTheError)
{
    service::RVeridane d = controller();
    SettingsTransfer transfer(d, 5, true);
    // With nothing running cancelled gives no step at all, while timedOut still gives the one that
    // stops the timer.
    EXPECT_TRUE(transfer.cancelled().empty());
    transfer.startDownload();
    auto messages = only<ClientMessage>(transfer.cancelled());
    EXPECT_EQ(messages.at(0),
              (ClientMessage{true, "ShowMessageError", "Fehler beim Download! Veridane-ID: 5"}));
    EXPECT_EQ(messages.at(1), (ClientMessage{true, "FinishCommunication", {}}));
    EXPECT_FALSE(d.DownloadConfig);
    // Cancelling freed the record, so an upload can start on the same object and end the same way
    // with its own error text.
    transfer.startUpload(v27Image, sockets);
    messages = only<ClientMessage>(transfer.cancelled());
    EXPECT_EQ(messages.at(0),
              (ClientMessage{false, "ShowMessageError", "Fehler beim Upload! Veridane-ID: 5"}));
    EXPECT_EQ(messages.at(1), (ClientMessage{true, "FinishCommunication", {}}));
    EXPECT_FALSE(d.UploadConfig);
}

} // namespace

namespace {

// An upload over TCP of a short image (the steps do not check its size), driven by the pieces
// the link hands on; the timer is followed as the service carries the steps out, the device's
// every text stopping it first.
class TcpUpload : public ::testing::Test
{
protected:
    // The body runs after all the members are set up, so run can already fill timerMs, written and
    // messages.
    TcpUpload() { run(transfer.startUpload("AB", "CD")); }

    // Carries out three types of step and passes over the others, such as markers and device
    // commands. A message is kept as command and data joined by a comma, the form the tests
    // compare.
    void run(const Steps &steps)
    {
        for (const Step &s : steps) {
            if (const auto *t = std::get_if<TransferTimer>(&s))
                timerMs = t->intervalMs;
            else if (const auto *w = std::get_if<LinkWrite>(&s))
                written += w->bytes;
            else if (const auto *m = std::get_if<ClientMessage>(&s))
                messages.push_back(m->command + QLatin1Char(',') + m->data);
        }
    }
    // The timer is zeroed first, so a 3000 seen afterwards was set by this very piece and is not
    // left over from the one before.
    void piece(bool endOfLine, const QString &text)
    {
        timerMs = 0;
        run(transfer.receivedText(endOfLine, text));
    }
    // "RECEIVE START", the byte 0, and every character acknowledged: the device's verdict is due.
    void sendAll()
    {
        piece(true, "RECEIVE START\r\n");
        run(transfer.beginSending());
        // Runs once more than there are characters, since the zero byte is acknowledged too.
        for (qsizetype i = 0; i <= d.SendingData.size(); ++i)
            piece(true, QString());
        // A failed ASSERT in a helper leaves only the helper; the test that called it goes on.
        ASSERT_EQ(written, QByteArray(1, '\0') + d.SendingData);
    }
    QString rightSum() const
    {
        // The cast keeps the low byte of the sum, and toHex prints it with two digits even when
        // the first is 0.
        return QString::fromLatin1(QByteArray(1, char(d.CheckSum2)).toHex().toUpper());
    }

    // d has to stand before transfer, because members are built in this order and transfer works
    // on d.
    service::RVeridane d = controller();
    SettingsTransfer transfer{d, 5, true};
    int timerMs = 0;
    QByteArray written;
    std::vector<QString> messages;
};

TEST_F(TcpUpload, AVerdictCutIntoPiecesIsCollected)
{
    sendAll();
    // The sum and CHE decide nothing yet: the upload stays open with the timer armed until the
    // next piece completes CHECKSUM.
    piece(true, rightSum() + " CHE");
    EXPECT_TRUE(d.UploadConfig);
    EXPECT_EQ(timerMs, 3000);
    piece(true, "CKSUM OK\r\n");
    EXPECT_FALSE(d.UploadConfig);
    EXPECT_EQ(timerMs, 0);
    EXPECT_EQ(messages[messages.size() - 3],
              "ShowMessage,Checksumme ist gültig. Die Daten wurden erfolgreich übertragen!");
}

TEST_F(TcpUpload, LineEndsInFrontOfAnAcknowledgementAndOfTheVerdictAreNoText)
{
    piece(true, "RECEIVE START");
    piece(true, "\r\n"); // the rest of the line, in a piece of its own
    run(transfer.beginSending());
    piece(true, "\r\n"); // cut at the byte 6 that followed
    // One character behind the zero byte: the line end before beginSending fetched nothing, while
    // the one after it counted as the acknowledgement it was cut at.
    EXPECT_EQ(written, QByteArray(1, '\0') + d.SendingData.left(1));
    // Starts at 1 because the zero byte has already been acknowledged.
    for (qsizetype i = 1; i <= d.SendingData.size(); ++i)
        piece(true, QString());
    piece(true, "\r\n" + rightSum() + " CHECKSUM OK\r\n");
    EXPECT_FALSE(d.UploadConfig);
    EXPECT_EQ(messages[messages.size() - 3].section(',', 0, 0), "ShowMessage");
}

TEST_F(TcpUpload, StrayTextKeepsTheTimeOutArmedUntilTheUploadEnds)
{
    // RECEIVE and CHECK are only the beginnings of awaited words, so they must neither move the
    // upload on nor end it.
    const QString stray[] = {"HELLO", "\x01\x02garbage", "RECEIVE", "CHECK"};
    for (const QString &text : stray) {
        piece(true, text);
        EXPECT_TRUE(d.UploadConfig);
        EXPECT_EQ(timerMs, 3000) << text.toStdString();
    }
    // The collection is bounded and still finds a start cut at its end.
    piece(true, QString(1000, QLatin1Char('x')) + "RECEIVE ");
    // 1008 characters went in and at most 300 are kept. They have to be the last ones, or the
    // RECEIVE at the end would be lost and START could not complete it.
    EXPECT_LE(d.ReceivingData.size(), 300);
    piece(true, "START\r\n");
    EXPECT_TRUE(d.SendData);
    run(transfer.beginSending());
    for (qsizetype i = 0; i <= d.SendingData.size(); ++i)
        piece(true, QString());
    // All the data is sent and the verdict is due. Stray text is no verdict, so the upload stays
    // open until the time-out ends it with the error.
    piece(true, "HELLO\r\n");
    EXPECT_EQ(timerMs, 3000);
    run(transfer.timedOut());
    EXPECT_FALSE(d.UploadConfig);
    EXPECT_EQ(messages[messages.size() - 4], "ShowMessageError,Fehler beim Upload! Veridane-ID: 5");
}

TEST_F(TcpUpload, TheDisplayRestartsOnlyAnUploadTheDeviceHasNotTakenYet)
{
    // RECEIVE START has not come yet, so a display line means that the device missed the command:
    // the upload is started again and stays open.
    piece(true, "E1 (Te ) 20.0 C");
    EXPECT_TRUE(d.UploadConfig);
    EXPECT_EQ(timerMs, 3000);
    const qsizetype restarts = std::count(messages.begin(), messages.end(),
                                          QStringLiteral("Update,Action,Konfig. senden,8"));
    EXPECT_EQ(restarts, 1);
    sendAll();
    // With the data sent, a display line can no longer stand for a missed command, so it ends the
    // upload with the error instead of starting it over.
    piece(true, "E1 (Te ) 20.0 C\r\nE2 (pH ) 7.0\r\n");
    EXPECT_FALSE(d.UploadConfig);
    EXPECT_EQ(timerMs, 0);
    EXPECT_EQ(messages[messages.size() - 4], "ShowMessageError,Fehler beim Upload! Veridane-ID: 5");
}

} // namespace
