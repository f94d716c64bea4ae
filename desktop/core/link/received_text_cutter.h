#pragma once

#include <QString>
#include <QStringList>

// Cuts the texts received from the service into messages at every ';' (TCPReceivedStr holds
// the start of a message not yet complete). Reader thread only. Nothing is trimmed; ";;" gives
// an empty message.
namespace desktop {

class TReceivedTextCutter
{
public:
    // An unfinished message longer than this is dropped with a log line: the service's
    // messages are far shorter, so the stream is out of step.
    static constexpr qsizetype MaxPendingChars = 64 * 1024;

    // Appends the received text and returns the messages it completes, oldest first, without
    // their ';'.
    QStringList Cut(const QString &received);
    // A new connection: a fragment of the old one must not glue onto the new one's first
    // message.
    void Reset() { TCPReceivedStr.clear(); }
    const QString &Pending() const { return TCPReceivedStr; }

private:
    QString TCPReceivedStr;
};

} // namespace desktop
