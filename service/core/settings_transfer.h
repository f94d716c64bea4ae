#pragma once

#include "shared/service_records.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <variant>
#include <vector>

// The settings transfer of one controller: "DR" copies its settings memory into a snapshot row,
// "DG" writes a stored snapshot back one character per acknowledgement. The state lives in the
// device record; each step changes the record and says what the service must do, in order.
// Nothing here touches a link, a timer or the database.

namespace settings_transfer {

// To the clients: field 0 is the device's list position, or -1 when `toAll`.
struct ClientMessage
{
    bool toAll = false;
    QString command;
    QString data;
    bool operator==(const ClientMessage &) const = default;
};
// "D" and this letter, through the device's command queue.
struct DeviceCommand
{
    char letter = 0;
    bool operator==(const DeviceCommand &) const = default;
};
// Bytes written to the link at once.
struct LinkWrite
{
    QByteArray bytes;
    bool operator==(const LinkWrite &) const = default;
};
// The end-of-line marker of a TCP link; a serial link ignores it.
struct LinkMarker
{
    // The two markers a transfer switches to: line ends, and the byte 6 that acknowledges a
    // received block.
    static QByteArray crLf() { return QByteArrayLiteral("\r\n"); }
    static QByteArray acknowledgement() { return QByteArray(1, '\x06'); }

    QByteArray marker;
    bool operator==(const LinkMarker &) const = default;
};
// The transfer time-out: armed with this interval, or stopped (0).
struct TransferTimer
{
    int intervalMs = 0;
    bool operator==(const TransferTimer &) const = default;
};
// A snapshot row to store; once it is stored or not, `snapshotEnded` says the rest.
struct StoreSnapshot
{
    QString firmware; // at most 30 characters
    int fwTyp = 0;
    int fwVersion = 0;
    QByteArray controlData;
    QByteArray socketData;
    int status = 0;
    // The firmware has a known layout: a wrong size is then reported.
    bool knownLayout = false;
    bool operator==(const StoreSnapshot &) const = default;
};
struct DebugText
{
    QString text;
    bool operator==(const DebugText &) const = default;
};

using Step = std::variant<ClientMessage, DeviceCommand, LinkWrite, LinkMarker, TransferTimer,
                          StoreSnapshot, DebugText>;
using Steps = std::vector<Step>;

constexpr int uploadAcknowledgeMs = 3000;
constexpr int downloadChunkMs = 15000;
// A device that goes on showing its display has not taken "DR" or "DG": the command is sent
// again at most this often, and for at most this long.
constexpr int maxCommandTries = 10;
constexpr qint64 commandTakenMs = 30000;
// The largest image and socket table as hex text (12788 + 238 characters) with room for the
// markers and line ends, doubled: more is no settings memory.
constexpr qsizetype maxDownloadText = 2 * (12788 + 238 + 200);
// A whole download, however slowly its text drips in (it takes about 14 s at 9600 baud).
constexpr qint64 maxDownloadMs = 120000;
constexpr char acknowledgement = '\x06';

// The two texts cut out of a download.
struct DownloadTexts
{
    QByteArray dataRam;
    QByteArray socketData;
    bool operator==(const DownloadTexts &) const = default;
};

// Cuts the image and socket texts out of everything received, once "SOCKET END" arrived
// (markers in any letter case). The image starts after the last "DATA RAM" or "DATARAM:" before
// "END RAM"; both texts are trimmed.
std::optional<DownloadTexts> cutDownload(const QByteArray &received);

// 0 when both texts have the size of the layout of the device's own firmware, else 100.
int snapshotStatus(const DownloadTexts &texts, tComputerTyp fwTyp, int fwVersion);

// Why a snapshot may not go to the device, or nothing when it may: the image must have exactly
// the hex length of the device's layout, the socket table 238 characters, every pair hex.
std::optional<QString> uploadRefusal(const service::RVeridane &device,
                                     const QByteArray &controlData, const QByteArray &socketData);

// How the serial receive handler passes on what it collected during a transfer.
struct SerialChunk
{
    enum class Kind
    {
        Wait,            // not complete yet: all of it stays
        Acknowledgement, // the byte 6 at the front: the rest stays
        Text,            // the whole text, the buffer is emptied
    } kind = Kind::Wait;
    QString text;
    bool operator==(const SerialChunk &) const = default;
};
// Takes the next chunk out of `buffer`. Line ends in front of a leading byte 6 are dropped.
SerialChunk takeSerialChunk(QString &buffer);

class SettingsTransfer
{
public:
    // `key`: the device's database key; `tcp`: the device is linked over TCP; `nowMs`: a
    // steady clock's time in ms.
    SettingsTransfer(service::RVeridane &device, int key, bool tcp, qint64 nowMs = steadyNowMs());

    static qint64 steadyNowMs();

    Steps startDownload();
    Steps startUpload(const QByteArray &controlData, const QByteArray &socketData);
    // A text of the device while a transfer runs; `lineFlag` with an empty text is an
    // acknowledgement. `commandPending`: the transfer's command has not fully gone out, so a
    // display line was printed before the device took it and restarts nothing.
    Steps receivedText(bool lineFlag, const QString &text, bool commandPending = false);
    // The line pass found the device ready to take the upload.
    Steps beginSending();
    // The transfer timer ran out.
    Steps timedOut();
    // The device goes away (a reload or a stop): a running transfer ends with the error.
    Steps cancelled();
    // The row of a finished download was stored, or not; `tried`: it went to the database.
    Steps snapshotEnded(const StoreSnapshot &row, bool stored, bool tried = true);

private:
    Steps downloadText(const QString &text, bool commandPending);
    Steps uploadText(bool lineFlag, const QString &text, bool commandPending);
    bool isAcknowledgement(bool lineFlag, const QString &text) const;
    Steps acknowledged();
    // Adds a text of the device to what the upload collected; returns all of it.
    QString collectUploadText(const QString &text);
    // The device's checksum answer ended the upload; `beforeWord`: the text up to "CHECKSUM".
    void verdict(Steps &steps, const QString &beforeWord);
    void forgetUploadText();
    // The upload ends without the device's verdict.
    void uploadFailed(Steps &steps, const QString &debugText);
    // The download ends without a snapshot.
    void downloadFailed(Steps &steps, const QString &debugText);
    // Counts one more try of the transfer's command ("DR" or "DG"); once it was sent too often,
    // or first sent too long ago, ends the transfer with the error instead and answers true.
    bool commandGivenUp(Steps &steps, char letter);
    Steps processingReceivedData(const QByteArray &chunk);
    Steps restartDownload();
    Steps restartUpload();
    void actionMessages(Steps &steps, const QString &action, int code);
    void marker(Steps &steps, const QByteArray &bytes) const;
    // Asks the device for its settings memory ("DR") from the start.
    void requestDownload(Steps &steps, const QString &debugText);

    service::RVeridane &device_;
    int key_;
    bool tcp_;
    qint64 nowMs_;
};

} // namespace settings_transfer
