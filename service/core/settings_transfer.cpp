/*
 * Runs the download and upload of one controller's settings as a state machine whose state sits in
 * the device record. Each call changes that record and returns an ordered list of steps for the
 * caller to carry out. A download runs from startDownload through receivedText to "SOCKET END" and
 * yields a row, which the caller stores before it calls snapshotEnded. An upload runs from
 * startUpload to "RECEIVE START", then beginSending, then one character per acknowledgement until
 * the device's checksum arrives. A time-out, a cancellation or too many command tries end either
 * transfer.
 */
#include "service/core/settings_transfer.h"

#include "service/core/display_line.h"
#include "service/core/service_texts.h"
#include "shared/settings_checksum.h"
#include "shared/settings_hex_text.h"
#include "shared/settings_layout.h"

#include <algorithm>
#include <chrono>

namespace settings_transfer {

namespace {

namespace image = SettingsVeridaneV26_V27I;

constexpr qsizetype firmwareFieldLength = 30;
// The serial handler passes on a text this long even without a marker in it.
constexpr qsizetype serialChunkLength = 300;
// What an upload keeps of the device's texts while none is complete: the tail, enough for any
// of its answers.
constexpr qsizetype uploadTextLimit = serialChunkLength;

QByteArray upper(const QByteArray &text)
{
    return text.toUpper();
}

// Empty for a firmware without a known layout, so callers test the result first.
std::optional<image::SettingsLayout> layoutOf(const service::RVeridane &device)
{
    return image::LayoutForFirmware(device.FW_Typ, device.FW_Version);
}

QString hexDigits(quint8 value)
{
    return QString::fromLatin1(image::HexByte(value));
}

} // namespace

// The markers are searched in an upper-case copy, but the texts are cut from the original bytes;
// the conversion keeps the length, so positions match. Only a missing "SOCKET END" gives no
// result. A missing "END RAM" or "SOCKET DATA" leaves that text empty.
std::optional<DownloadTexts> cutDownload(const QByteArray &received)
{
    const QByteArray text = upper(received);
    const qsizetype socketEnd = text.indexOf("SOCKET END");
    if (socketEnd < 0)
        return std::nullopt;
    const qsizetype endRam = text.indexOf("END RAM");
    const qsizetype socketData = text.indexOf("SOCKET DATA");
    DownloadTexts texts;
    if (endRam >= 0) {
        // The last marker in front of "END RAM": a download restarted in the middle of the
        // stream leaves an earlier one behind.
        const qsizetype spaced = text.lastIndexOf("DATA RAM", endRam);
        const qsizetype colon = text.lastIndexOf("DATARAM:", endRam);
        // "DATA RAM" and one character, or "DATARAM:" and two (the line end).
        const qsizetype start = colon > spaced ? colon + 10 : spaced >= 0 ? spaced + 9 : 9;
        // With "DATA RAM\r3F00END RAM" the marker is at 0, start is 9 and endRam is 13, so "3F00"
        // is cut out. When start lies behind endRam the text stays empty; a length of -1 would
        // make mid() take everything up to the end.
        if (start <= endRam)
            texts.dataRam = received.mid(start, endRam - start).trimmed();
    }
    if (socketData >= 0 && socketData + 11 <= socketEnd)
        texts.socketData = received.mid(socketData + 11, socketEnd - socketData - 11).trimmed();
    return texts;
}

// A byte travels as two hex characters, so lengths are halved before they are compared: 238
// characters count as 119 bytes. An unknown firmware also gives 100. The characters themselves are
// not looked at here.
int snapshotStatus(const DownloadTexts &texts, tComputerTyp fwTyp, int fwVersion)
{
    const auto layout = image::LayoutForFirmware(fwTyp, fwVersion);
    const bool fits = layout && texts.dataRam.size() / 2 == image::ImageSize(*layout) &&
                      texts.socketData.size() / 2 == image::tDosen::Size;
    return fits ? 0 : 100;
}

std::optional<QString> uploadRefusal(const service::RVeridane &device,
                                     const QByteArray &controlData, const QByteArray &socketData)
{
    const int key = int(device.VeridaneID.integer().value_or(0));
    if (device.DeviceTyp != 0)
        return ServiceTexts::noSettingsTransfer(key);
    const auto layout = layoutOf(device);
    // The layout test has to come first: it short-circuits the rest, and *layout would otherwise
    // read an empty optional.
    if (!layout || !image::IsStrictControlData(controlData, *layout) ||
        !image::IsStrictSocketData(socketData))
        return ServiceTexts::snapshotDoesNotFit(key);
    return std::nullopt;
}

// Changes the buffer in place. For "\r\n\x06\x06AB" the line ends go first, both bytes 6 are
// returned as one Acknowledgement, and "AB" stays for the next call.
SerialChunk takeSerialChunk(QString &buffer)
{
    const qsizetype firstAck = buffer.indexOf(QLatin1Char(acknowledgement));
    if (firstAck > 0) {
        bool lineEndsOnly = true;
        for (qsizetype i = 0; i < firstAck && lineEndsOnly; ++i)
            lineEndsOnly = buffer.at(i) == QLatin1Char('\r') || buffer.at(i) == QLatin1Char('\n');
        // With anything but line ends in front of the byte 6 nothing is removed, and the whole
        // buffer, that byte included, is handed on as text.
        if (lineEndsOnly)
            buffer.remove(0, firstAck);
    }
    const QString text = buffer.toUpper();
    const bool complete =
        buffer.size() > serialChunkLength || text.contains(QLatin1String("RECEIVE START")) ||
        text.contains(QLatin1String("CHECKSUM")) || text.contains(QLatin1String("SOCKET END")) ||
        buffer.contains(QLatin1Char(acknowledgement));
    if (!complete)
        return {};
    if (buffer.startsWith(QLatin1Char(acknowledgement))) {
        qsizetype n = 0;
        while (n < buffer.size() && buffer.at(n) == QLatin1Char(acknowledgement))
            ++n;
        buffer.remove(0, n);
        return {SerialChunk::Kind::Acknowledgement, QString()};
    }
    SerialChunk chunk{SerialChunk::Kind::Text, buffer};
    buffer.clear();
    return chunk;
}

// Keeps a reference, so the record must outlive this object. The time is fixed at construction and
// the durations below are measured against it; an object kept across several events would go on
// using the old time.
SettingsTransfer::SettingsTransfer(service::RVeridane &device, int key, bool tcp, qint64 nowMs)
    : device_(device)
    , key_(key)
    , tcp_(tcp)
    , nowMs_(nowMs)
{}

// A steady clock does not jump when the system time is set, so differences to TransferSince stay
// valid. Its values are no time of day.
qint64 SettingsTransfer::steadyNowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The first send is counted as try 1 by startDownload or startUpload, so nine resends bring the
// counter to 10 and the next call gives up. The 30 seconds run from that first send, because a
// restart leaves TransferSince as it is. On true the closing steps are already in the list and the
// caller must add no command.
bool SettingsTransfer::commandGivenUp(Steps &steps, char letter)
{
    if (device_.TransferTries < maxCommandTries &&
        nowMs_ - device_.TransferSince < commandTakenMs) {
        ++device_.TransferTries;
        return false;
    }
    const QString why = QStringLiteral("ID:%1, transfer ended: the device did not take D%2 "
                                       "(%3 tries in %4 s)")
                            .arg(key_)
                            .arg(QLatin1Char(letter))
                            .arg(device_.TransferTries)
                            .arg((nowMs_ - device_.TransferSince) / 1000);
    if (device_.UploadConfig)
        uploadFailed(steps, why);
    else
        downloadFailed(steps, why);
    return true;
}

void SettingsTransfer::actionMessages(Steps &steps, const QString &action, int code)
{
    device_.Action = action;
    steps.push_back(ClientMessage{false, QStringLiteral("Update"),
                                  QStringLiteral("Action,%1,%2").arg(action).arg(code)});
}

// A serial transfer gets no marker steps; takeSerialChunk cuts the pieces there.
void SettingsTransfer::marker(Steps &steps, const QByteArray &bytes) const
{
    if (tcp_)
        steps.push_back(LinkMarker{bytes});
}

// Shared by the first request and the restarts. It leaves TransferSince and TransferTries alone,
// so a restart cannot prolong the limits. Collected text is dropped because the device is asked to
// begin again.
void SettingsTransfer::requestDownload(Steps &steps, const QString &debugText)
{
    device_.Line = 0;
    device_.ActionLine = 0;
    device_.SendIndex = 0;
    device_.ReceivingData.clear();
    marker(steps, QByteArray());
    steps.push_back(DeviceCommand{'R'});
    steps.push_back(TransferTimer{downloadChunkMs});
    steps.push_back(DebugText{debugText});
}

// Starts the clock and the try counter on which commandGivenUp and the overall download limit
// rely.
Steps SettingsTransfer::startDownload()
{
    Steps steps;
    device_.DownloadConfig = true;
    device_.TransferSince = nowMs_;
    device_.TransferTries = 1;
    device_.Action = ServiceTexts::configReceiving();
    requestDownload(steps, QStringLiteral("Start Download: %1").arg(key_));
    return steps;
}

// Puts the snapshot into the record and announces the upload with "DG"; no settings data goes out
// before beginSending. The texts are not checked here, uploadRefusal does that.
Steps SettingsTransfer::startUpload(const QByteArray &controlData, const QByteArray &socketData)
{
    Steps steps;
    device_.UploadConfig = true;
    device_.TransferSince = nowMs_;
    device_.TransferTries = 1;
    device_.SendData = false;
    device_.Line = 0;
    device_.ActionLine = 0;
    device_.Action = ServiceTexts::configSending();
    device_.DataRAM = controlData;
    device_.SocketData = socketData;
    // Empties SendingData, which uploadText later takes as the sign that the image has not begun
    // to go out.
    forgetUploadText();
    marker(steps, QByteArray());
    steps.push_back(DeviceCommand{'G'});
    steps.push_back(TransferTimer{uploadAcknowledgeMs});
    steps.push_back(DebugText{QStringLiteral("Start Upload: %1").arg(key_)});
    return steps;
}

// The record's flags choose the direction, the download first. Without a running transfer the text
// is ignored and no steps come back.
Steps SettingsTransfer::receivedText(bool lineFlag, const QString &text, bool commandPending)
{
    if (device_.DownloadConfig)
        return downloadText(text, commandPending);
    if (device_.UploadConfig)
        return uploadText(lineFlag, text, commandPending);
    return {};
}

Steps SettingsTransfer::restartDownload()
{
    Steps steps;
    if (commandGivenUp(steps, 'R'))
        return steps;
    actionMessages(steps, ServiceTexts::configReceiving(), 7);
    requestDownload(steps, QStringLiteral("HandleReceivedText Start Download: %1").arg(key_));
    return steps;
}

Steps SettingsTransfer::downloadText(const QString &received, bool commandPending)
{
    QString text = received;
    // Text in front of the marker would otherwise reach isDisplayLine together with the data. At 0
    // there is nothing to cut, and without the marker the text stays whole.
    if (const qsizetype at = text.toUpper().indexOf(QLatin1String("DATA RAM")); at > 0)
        text.remove(0, at);
    if (isDisplayLine(text)) {
        // While the command is still on its way a display line is expected, so only the time-out
        // is armed again.
        if (commandPending)
            return {TransferTimer{downloadChunkMs}};
        return restartDownload();
    }
    return processingReceivedData(text.toLatin1());
}

// Appends one piece, then waits for more, gives up, reports bad content or hands out a row to
// store. ActionLine counts the characters since the last request and serves the clients as
// progress.
Steps SettingsTransfer::processingReceivedData(const QByteArray &chunk)
{
    Steps steps;
    const int count = int(device_.ActionLine.integer().value_or(0)) + int(chunk.size());
    device_.ActionLine = count;
    steps.push_back(
        ClientMessage{false, QStringLiteral("Update"), QStringLiteral("ActionLine,%1").arg(count)});
    steps.push_back(ClientMessage{false, QStringLiteral("RefreshProgressPropertyEditor"),
                                  QString::number(count)});
    // Only the new text and the tail a marker cut in two may have left are searched.
    constexpr qsizetype markerTail = sizeof("SOCKET END") - 2;
    // sizeof counts the closing zero, so markerTail is 11 - 2 = 9, one less than the marker's ten
    // characters. If the buffer ends in "SOCKET E" and the chunk brings "ND", the search still
    // finds the marker. The position must be taken before the chunk is appended.
    const qsizetype from = std::max<qsizetype>(0, device_.ReceivingData.size() - markerTail);
    device_.ReceivingData += chunk;
    if (!upper(device_.ReceivingData.mid(from)).contains("SOCKET END")) {
        // More than 26452 characters, or more than 120 seconds since the first "DR", end the
        // download. Each piece arms the 15-second timer anew, so without these limits a slow
        // endless stream would never time out.
        if (device_.ReceivingData.size() > maxDownloadText ||
            nowMs_ - device_.TransferSince > maxDownloadMs) {
            downloadFailed(steps, QStringLiteral("ID:%1, download ended: %2 characters in %3 s "
                                                 "without SOCKET END")
                                      .arg(key_)
                                      .arg(device_.ReceivingData.size())
                                      .arg((nowMs_ - device_.TransferSince) / 1000));
            return steps;
        }
        steps.push_back(TransferTimer{downloadChunkMs});
        return steps;
    }
    // The marker was just found in this buffer, so the optional holds a value and may be
    // dereferenced below.
    const auto texts = cutDownload(device_.ReceivingData);
    steps.push_back(
        ClientMessage{false, QStringLiteral("RefreshProgressPropertyEditor"), QStringLiteral("0")});
    device_.DataRAM = texts->dataRam;
    device_.SocketData = texts->socketData;
    steps.push_back(DebugText{QStringLiteral("ID:%1, ProcessingReceivedData Begin, Length %2, %3")
                                  .arg(key_)
                                  .arg(device_.DataRAM.size())
                                  .arg(device_.SocketData.size())});
    steps.push_back(DebugText{QStringLiteral("ID:%1, ProcessingReceivedData Data RAM %2")
                                  .arg(key_)
                                  .arg(QString::fromLatin1(device_.DataRAM))});
    steps.push_back(DebugText{QStringLiteral("ID:%1, ProcessingReceivedData Socket Data %2")
                                  .arg(key_)
                                  .arg(QString::fromLatin1(device_.SocketData))});
    marker(steps, LinkMarker::crLf());
    steps.push_back(TransferTimer{0});
    device_.DownloadConfig = false;
    device_.ReceivingData.clear();

    StoreSnapshot row;
    row.firmware = device_.VeridaneVersion.toText().left(firmwareFieldLength);
    row.fwTyp = int(device_.FW_Typ);
    row.fwVersion = device_.FW_Version;
    row.controlData = texts->dataRam;
    row.socketData = texts->socketData;
    row.status = snapshotStatus(*texts, device_.FW_Typ, device_.FW_Version);
    row.knownLayout = layoutOf(device_).has_value();
    // A row of the wrong size skips the hex check and is still handed out, marked by its status
    // 100. A text of the right size with other characters in it gets no row; the transfer is
    // closed here at once.
    if (row.status == 0 &&
        !(image::AllPairsAreHex(row.controlData) && image::AllPairsAreHex(row.socketData))) {
        steps.push_back(DebugText{
            QStringLiteral("ID:%1, ProcessingReceivedData: not hexadecimal, no row").arg(key_)});
        const Steps end = snapshotEnded(row, false, false);
        steps.insert(steps.end(), end.begin(), end.end());
        return steps;
    }
    // The closing messages are still to come: the caller stores the row and then calls
    // snapshotEnded with the outcome.
    steps.push_back(row);
    return steps;
}

// Shows at most one result message. A row stored with status 100 under an unknown firmware gets
// none, as there is no expected size to compare with.
Steps SettingsTransfer::snapshotEnded(const StoreSnapshot &row, bool stored, bool tried)
{
    Steps steps;
    if (tried)
        steps.push_back(ClientMessage{true, QStringLiteral("RefreshPropertyEditor"), QString()});
    if (!stored)
        steps.push_back(ClientMessage{true, QStringLiteral("ShowMessageError"),
                                      ServiceTexts::settingsNotStored(key_)});
    else if (row.status == 0)
        steps.push_back(
            ClientMessage{true, QStringLiteral("ShowMessage"), ServiceTexts::settingsDownloaded()});
    else if (row.knownLayout)
        steps.push_back(ClientMessage{true, QStringLiteral("ShowMessageError"),
                                      ServiceTexts::settingsSizeMismatch(row.firmware)});
    steps.push_back(ClientMessage{true, QStringLiteral("FinishCommunication"), QString()});
    device_.ActionLine = Variant();
    device_.Action = Variant();
    steps.push_back(ClientMessage{false, QStringLiteral("Update"), QStringLiteral("ActionLine,")});
    steps.push_back(ClientMessage{false, QStringLiteral("Update"), QStringLiteral("Action,,0")});
    return steps;
}

// Reached from uploadText only while the device has not taken "DG", so no half-written image is
// started over. The snapshot stays in DataRAM and SocketData for the next try.
Steps SettingsTransfer::restartUpload()
{
    Steps steps;
    if (commandGivenUp(steps, 'G'))
        return steps;
    device_.UploadConfig = true;
    device_.Line = 0;
    device_.ActionLine = 0;
    forgetUploadText();
    actionMessages(steps, ServiceTexts::configSending(), 8);
    marker(steps, QByteArray());
    steps.push_back(DeviceCommand{'G'});
    steps.push_back(TransferTimer{uploadAcknowledgeMs});
    return steps;
}

void SettingsTransfer::forgetUploadText()
{
    device_.ReceivingData.clear();
    device_.SendingData.clear();
    device_.SendIndex = 0;
}

// An empty text with the flag set counts at any time. A text of bare line ends counts only while
// characters are going out, from beginSending up to the acknowledgement of the last one.
bool SettingsTransfer::isAcknowledgement(bool lineFlag, const QString &text) const
{
    if (!lineFlag)
        return false;
    if (text.isEmpty())
        return true;
    // On TCP a piece ends at the byte 6; line ends the device printed in front of it belong
    // to no text, as on the serial link.
    const bool expected = !device_.SendData && !device_.SendingData.isEmpty() &&
                          device_.SendIndex <= device_.SendingData.size();
    return expected && std::all_of(text.begin(), text.end(), [](QChar c) {
               return c == QLatin1Char('\r') || c == QLatin1Char('\n');
           });
}

// Keeping the last 300 characters lets a word cut between two pieces be found once both are in,
// while the buffer stays bounded.
QString SettingsTransfer::collectUploadText(const QString &text)
{
    device_.ReceivingData += text.toLatin1();
    if (device_.ReceivingData.size() > uploadTextLimit)
        device_.ReceivingData.remove(0, device_.ReceivingData.size() - uploadTextLimit);
    return QString::fromLatin1(device_.ReceivingData);
}

// SendIndex counts the acknowledgements since beginSending, whose zero byte brings the first one.
// For a text of 3 characters, acknowledgements 1 to 3 send the characters at 0, 1 and 2; the
// fourth makes SendIndex 4 > 3, so the last character was taken.
Steps SettingsTransfer::acknowledged()
{
    Steps steps;
    device_.ActionLine = int(device_.ActionLine.integer().value_or(0)) + 1;
    ++device_.SendIndex;
    // The next character first: the device waits for it, the rest does not.
    const bool last = device_.SendIndex > device_.SendingData.size();
    if (!last)
        steps.push_back(LinkWrite{device_.SendingData.mid(device_.SendIndex - 1, 1)});
    steps.push_back(DebugText{QStringLiteral("ID:%1, HandleReceivedText Test 2").arg(key_)});
    // Armed after the last character too: the verdict must follow.
    steps.push_back(TransferTimer{uploadAcknowledgeMs});
    if (last) {
        // Now a text answer is due, so the byte 6 no longer ends a piece.
        marker(steps, QByteArray());
        return steps;
    }
    // Progress goes out at 1, 100, 200 and so on, as a message for each character would flood the
    // clients.
    if (device_.SendIndex == 1 || device_.SendIndex % 100 == 0) {
        const QString index = QString::number(device_.SendIndex);
        steps.push_back(ClientMessage{false, QStringLiteral("Update"),
                                      QStringLiteral("ActionLine,%1").arg(index)});
        steps.push_back(
            ClientMessage{false, QStringLiteral("RefreshProgressPropertyEditor"), index});
    }
    return steps;
}

// The order of the tests matters: acknowledgements are taken first and never collected, so they
// cannot push a partly received answer out of the buffer.
Steps SettingsTransfer::uploadText(bool lineFlag, const QString &received, bool commandPending)
{
    if (isAcknowledgement(lineFlag, received))
        return acknowledged();
    Steps steps;
    // The device's texts are collected until one is complete: a TCP link hands them on in
    // whatever pieces the network cut them.
    QString text = collectUploadText(received);
    const qsizetype start = text.toUpper().indexOf(QLatin1String("RECEIVE START"));
    if (start >= 0) {
        // SendData stays set from the device's readiness until beginSending. The collected text is
        // dropped so that the same marker is not found again with the next piece.
        device_.SendData = true;
        device_.ReceivingData.clear();
        steps.push_back(TransferTimer{uploadAcknowledgeMs});
        text.remove(0, start);
    }
    // A display line may follow a stray text in the same collection.
    if (isDisplayLine(text) || (start < 0 && isDisplayLine(received))) {
        // Replaces the steps gathered so far; the only one that can be in them is this same timer.
        if (commandPending)
            return {TransferTimer{uploadAcknowledgeMs}};
        // Before "RECEIVE START" the device has not taken "DG" yet. Once it took it, its
        // display means it left the upload: the image is not written a second time.
        if (!device_.SendData && device_.SendingData.isEmpty())
            return restartUpload();
        uploadFailed(steps,
                     QStringLiteral("ID:%1, upload ended: the device shows its display").arg(key_));
        return steps;
    }
    if (const qsizetype at = text.toUpper().indexOf(QLatin1String("CHECKSUM")); at >= 0) {
        verdict(steps, text.left(at));
        return steps;
    }
    // Any other text: the device is still expected to answer within the time-out.
    steps.push_back(TransferTimer{uploadAcknowledgeMs});
    return steps;
}

// A right and a wrong checksum end the upload alike, apart from the message; the image is not sent
// again.
void SettingsTransfer::verdict(Steps &steps, const QString &beforeWord)
{
    steps.push_back(DebugText{
        QStringLiteral("ID:%1, HandleReceivedText Test 5 %2").arg(key_).arg(device_.SendIndex)});
    // The device's checksum begins the line that holds the word; what it printed on earlier
    // lines is not part of it.
    QString line = beforeWord;
    line.remove(QLatin1Char(acknowledgement));
    const qsizetype lineEnd =
        std::max(line.lastIndexOf(QLatin1Char('\r')), line.lastIndexOf(QLatin1Char('\n')));
    // For "OK\r\n3F " the last line end is at 3, so the two characters from 4 on, "3F", are
    // compared as text with CheckSum2. Without a line end lineEnd is -1 and the comparison starts
    // at 0.
    const bool right = line.mid(lineEnd + 1, 2) == hexDigits(device_.CheckSum2);
    steps.push_back(
        ClientMessage{false, QStringLiteral("RefreshProgressPropertyEditor"), QStringLiteral("0")});
    steps.push_back(ClientMessage{true, QStringLiteral("FinishCommunication"), QString()});
    steps.push_back(
        right ? ClientMessage{true, QStringLiteral("ShowMessage"), ServiceTexts::checksumRight()}
              : ClientMessage{true, QStringLiteral("ShowMessageError"),
                              ServiceTexts::checksumWrong()});
    marker(steps, LinkMarker::crLf());
    device_.Action = Variant();
    device_.ActionLine = Variant();
    steps.push_back(ClientMessage{false, QStringLiteral("Update"), QStringLiteral("Action,,0")});
    steps.push_back(ClientMessage{false, QStringLiteral("Update"), QStringLiteral("ActionLine,")});
    device_.UploadConfig = false;
    device_.SendData = false;
    device_.ReceivingData.clear();
    steps.push_back(TransferTimer{0});
}

// Needs the texts that startUpload put into the record. The checksums come first because
// BuildUploadText takes them; CheckSum2 stays in the record for verdict.
Steps SettingsTransfer::beginSending()
{
    Steps steps;
    const image::ConfigChecksums sums =
        image::ComputeConfigChecksums(device_.DataRAM, device_.SocketData);
    device_.CheckSum1 = sums.CheckSum1;
    device_.CheckSum2 = sums.CheckSum2;
    device_.SendingData = image::BuildUploadText(device_.DataRAM, device_.SocketData, sums);
    device_.ActionLine = 0;
    device_.SendIndex = 0;
    device_.ReceivingData.clear();
    steps.push_back(ClientMessage{false, QStringLiteral("Update"), QStringLiteral("ActionLine,")});
    // The marker has to change before the zero byte goes out, or a quick acknowledgement could
    // meet the old one.
    marker(steps, LinkMarker::acknowledgement());
    steps.push_back(LinkWrite{QByteArray(1, '\0')});
    steps.push_back(TransferTimer{uploadAcknowledgeMs});
    steps.push_back(DebugText{QStringLiteral("Sende #0 zu Gerät über %1: %2")
                                  .arg(tcp_ ? QStringLiteral("IPPort") : QStringLiteral("ComPort"))
                                  .arg(key_)});
    // Ends the readiness set by "RECEIVE START"; isAcknowledgement accepts bare line ends only
    // while this is false.
    device_.SendData = false;
    return steps;
}

// With the flag cleared, later texts no longer reach the upload. SendingData and SendIndex keep
// their values until the next startUpload.
void SettingsTransfer::uploadFailed(Steps &steps, const QString &debugText)
{
    device_.UploadConfig = false;
    device_.SendData = false;
    device_.ReceivingData.clear();
    steps.push_back(TransferTimer{0});
    steps.push_back(
        ClientMessage{false, QStringLiteral("ShowMessageError"), ServiceTexts::uploadFailed(key_)});
    steps.push_back(ClientMessage{true, QStringLiteral("FinishCommunication"), QString()});
    marker(steps, LinkMarker::crLf());
    device_.Action = Variant();
    device_.ActionLine = Variant();
    steps.push_back(ClientMessage{false, QStringLiteral("Update"), QStringLiteral("ActionLine,")});
    steps.push_back(ClientMessage{false, QStringLiteral("Update"), QStringLiteral("Action,,0")});
    steps.push_back(DebugText{debugText});
}

// The timer is stopped even when no transfer is running. A transfer that ran out of time is ended,
// not retried.
Steps SettingsTransfer::timedOut()
{
    Steps steps;
    steps.push_back(TransferTimer{0});
    if (device_.UploadConfig) {
        uploadFailed(steps, QStringLiteral("TimeoutUpload ID:%1").arg(key_));
    } else if (device_.DownloadConfig) {
        downloadFailed(steps, QStringLiteral("TimeoutDownload ID:%1").arg(key_));
    }
    return steps;
}

// Gives no steps when nothing is running.
Steps SettingsTransfer::cancelled()
{
    Steps steps;
    const QString why = QStringLiteral("ID:%1, transfer ended: the device is unloaded").arg(key_);
    if (device_.UploadConfig)
        uploadFailed(steps, why);
    else if (device_.DownloadConfig)
        downloadFailed(steps, why);
    return steps;
}

// The partial text is dropped. DataRAM and SocketData keep their earlier contents, since a
// download fills them only after its end marker.
void SettingsTransfer::downloadFailed(Steps &steps, const QString &debugText)
{
    device_.DownloadConfig = false;
    device_.ReceivingData.clear();
    steps.push_back(TransferTimer{0});
    marker(steps, LinkMarker::crLf());
    steps.push_back(ClientMessage{true, QStringLiteral("ShowMessageError"),
                                  ServiceTexts::downloadFailed(key_)});
    steps.push_back(ClientMessage{true, QStringLiteral("FinishCommunication"), QString()});
    device_.Action = Variant();
    device_.ActionLine = Variant();
    steps.push_back(ClientMessage{false, QStringLiteral("Update"), QStringLiteral("ActionLine,")});
    steps.push_back(ClientMessage{false, QStringLiteral("Update"), QStringLiteral("Action,,0")});
    steps.push_back(DebugText{debugText});
}

} // namespace settings_transfer
