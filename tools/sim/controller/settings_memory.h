#pragma once

#include <QByteArray>
#include <QString>
#include <chrono>
#include <optional>
#include <utility>

// The controller's settings memory and its two transfers as the device plays them: "DR" prints
// the memory as hex text between its markers, "DG" answers "RECEIVE START", then takes the byte
// 0 and the upload text one character at a time, acknowledging each with the byte 6, and ends
// with its own checksum and the word "CHECKSUM". A correct upload replaces the memory.
class SettingsMemory
{
public:
    // The image size follows the firmware text: 6394 bytes for a "veridaneI" of version 27 or
    // later, 6266 for anything else.
    explicit SettingsMemory(const QString &firmware = QStringLiteral("veridaneI V28 EN"));

    static int imageSizeFor(const QString &firmware);
    void resize(const QString &firmware);

    int imageSize() const { return int(m_image.size()); }
    static constexpr int socketSize = 119;
    const QByteArray &image() const { return m_image; }
    const QByteArray &sockets() const { return m_sockets; }
    // Writes bytes into the image, as the device's own keys would change a setting; false when
    // they do not fit inside it.
    bool poke(int offset, const QByteArray &bytes);

    // Faults a test asks for: the socket table printed one byte short, a wrong checksum
    // reported, or acknowledgements that stop after this many bytes, the byte 0 included (-1:
    // never).
    bool socketShort = false;
    bool wrongChecksum = false;
    int acknowledgeLimit = -1;
    // The next this many "DR" are answered with the display, not with the memory.
    int displayBeforeDownload = 0;
    // A device behind a converter that cuts its bytes, or one that prints stray text: this text
    // in place of "RECEIVE START" or of the checksum line (empty: the usual one), the checksum
    // line cut after this many characters with the rest `cutPauseMs` later (-1: whole), and
    // CR LF in front of the first acknowledgement.
    QByteArray startText;
    QByteArray verdictText;
    int verdictCut = -1;
    bool lineEndBeforeAck = false;
    static constexpr int cutPauseMs = 200;
    // Each answer during an upload goes out this much later: a slow line or a far network.
    int answerDelayMs = 0;
    // How long the answers were really held back, all together: a busy computer wakes late.
    std::chrono::nanoseconds answersHeld{0};

    // The answer to "DR".
    QByteArray downloadText() const;

    // "DG" was taken: the answer, and the memory now waits for the upload.
    QByteArray beginUpload();
    bool receiving() const { return m_receiving; }
    // Bytes of the upload; returns what the device writes back (acknowledgements, and at the
    // end the checksum line). The upload ends once the whole text arrived.
    QByteArray take(const QByteArray &bytes);
    // The rest of a cut answer, once; empty when there is none.
    QByteArray takeLaterPart() { return std::exchange(m_later, QByteArray()); }
    // Everything received since "DG": the byte 0 first, then the upload text.
    const QByteArray &received() const { return m_received; }

private:
    int uploadLength() const;
    QByteArray finishUpload();

    QByteArray m_image;
    QByteArray m_sockets;
    bool m_receiving = false;
    QByteArray m_received;
    QByteArray m_later;
};
