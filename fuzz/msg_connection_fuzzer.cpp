// The reader of a message-link connection, fed the input as the byte stream a client sends.
// What it delivers is compared with a plain reading of the frame rules: 4-byte big-endian
// length, 0 a keep-alive, a negative length or one above the limit ends the connection, a
// payload that is not UTF-8 arrives as an empty text, an unfinished frame is dropped.

#include "fuzz/fuzz_support.h"
#include "service/message_server/msg_connection.h"
#include "service/message_server/msg_frames.h"

#include <QStringList>
#include <condition_variable>
#include <mutex>
#include <sys/socket.h>

namespace {

struct Reading
{
    QStringList texts;
    bool badLength = false; // reported as a failure
    bool longFrame = false; // reported on the debug line
};

Reading expectedReading(const QByteArray &stream)
{
    Reading reading;
    qsizetype at = 0;
    while (stream.size() - at >= msgserver::frameHeaderSize) {
        const qint32 length = msgserver::frameLength(stream.constData() + at);
        if (length < 0) {
            reading.badLength = true;
            break;
        }
        if (length > msgserver::maxPayloadSize) {
            reading.longFrame = true;
            break;
        }
        if (stream.size() - at - msgserver::frameHeaderSize < length)
            break;
        if (length > 0)
            reading.texts << fuzzing::utf8Text(QByteArrayView(stream.constData() + at +
                                                                  msgserver::frameHeaderSize,
                                                              length))
                                 .value_or(QString());
        at += msgserver::frameHeaderSize + length;
    }
    return reading;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzing::startQtApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray stream = fuzzing::bytesOf(data, size);
    int ends[2];
    fuzzing::check(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends) == 0, "socketpair");
    UniqueFd client(ends[1]);

    std::mutex mutex;
    std::condition_variable done;
    bool ended = false;
    Reading got;
    msgserver::ConnectionEvents events;
    events.received = [&](const QString &text) {
        std::lock_guard lock(mutex);
        got.texts << text;
    };
    events.failed = [&](const QString &) {
        std::lock_guard lock(mutex);
        got.badLength = true;
    };
    events.debug = [&](const QString &) {
        std::lock_guard lock(mutex);
        got.longFrame = true;
    };
    events.ended = [&] {
        std::lock_guard lock(mutex);
        ended = true;
        done.notify_one();
    };
    {
        msgserver::MsgConnection connection(UniqueFd(ends[0]), QStringLiteral("fuzz"), {},
                                            std::move(events));
        // The reader may end the connection before it has all: the rest cannot be sent.
        for (qsizetype at = 0; at < stream.size();) {
            const ssize_t sent = ::send(client.get(), stream.constData() + at,
                                        std::size_t(stream.size() - at), MSG_NOSIGNAL);
            if (sent <= 0)
                break;
            at += sent;
        }
        ::shutdown(client.get(), SHUT_WR);
        std::unique_lock lock(mutex);
        done.wait(lock, [&] { return ended; });
    }

    const Reading expected = expectedReading(stream);
    fuzzing::check(got.texts == expected.texts, "the texts of the complete frames");
    fuzzing::check(got.badLength == expected.badLength, "a negative length is a failure");
    fuzzing::check(got.longFrame == expected.longFrame, "an overlong frame ends the link");
    return 0;
}
