#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

// Cuts the byte stream of the message link into frames: a 4-byte signed length in network byte
// order, then that many bytes of UTF-8 text. Length 0 (and a negative one) is a keep-alive.
// A length of 1000 or more is refused: an empty text is delivered in its place and its bytes
// are skipped; one too long to skip means the stream is out of step, and the link is closed.
namespace desktop {

class TMsgFrameReader
{
public:
    static constexpr qint32 MaxPayload = 999;
    // A refused frame up to this size is skipped; a longer one closes the link.
    static constexpr qint32 MaxSkippedPayload = 64 * 1024;

    struct Event
    {
        enum class Kind
        {
            KeepAlive, // length 0 or negative: answer with one keep-alive
            Message,   // a frame's text; empty when it was not valid UTF-8
            Refused,   // length of 1000 or more: deliver an empty text, its bytes are skipped
            Close,     // a refused length too long to skip: close the link
        };
        Kind kind;
        QString text;
        qint32 length = 0;
        bool operator==(const Event &) const = default;
    };

    // Takes the next received bytes and appends what they complete to events.
    void Feed(const char *data, qsizetype size, std::vector<Event> &events);
    // Bytes of an unfinished frame (header, text or skipped bytes) are awaited.
    bool InsideFrame() const;
    // Forgets an unfinished frame (a new connection).
    void Reset();

private:
    enum class State
    {
        Header,
        Payload,
        Skip,
    };
    State state_ = State::Header;
    QByteArray pending_; // header bytes or text bytes collected so far
    qint32 expected_ = 0;
    qint64 skipLeft_ = 0;
};

} // namespace desktop
