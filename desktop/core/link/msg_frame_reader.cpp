/*
 * Turns received bytes into frame events with a three-state machine that survives between calls.
 * Header collects the length and chooses Payload, Skip or an immediate event; Payload and Skip
 * return to Header when their bytes are used up. Input may be split anywhere, because pending_,
 * expected_ and skipLeft_ carry the unfinished part to the next Feed().
 */
#include "desktop/core/link/msg_frame_reader.h"

#include <QStringDecoder>
#include <QtEndian>
#include <algorithm>

namespace desktop {

namespace {

constexpr qsizetype HeaderSize = 4;

QString decodeStrict(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    // One invalid sequence blanks the whole text, so no replacement characters reach the receiver.
    return decoder.hasError() ? QString() : text;
}

} // namespace

void TMsgFrameReader::Feed(const char *data, qsizetype size, std::vector<Event> &events)
{
    qsizetype at = 0;
    while (at < size) {
        switch (state_) {
        case State::Header: {
            // Takes no more than the header lacks: after 3 bytes in one call, the next call takes
            // 1 and leaves the rest for the payload.
            const qsizetype take = std::min(HeaderSize - pending_.size(), size - at);
            pending_.append(data + at, take);
            at += take;
            if (pending_.size() < HeaderSize) {
                return;
            }
            const auto length = qFromBigEndian<qint32>(pending_.constData());
            pending_.clear();
            if (length <= 0) {
                // The state stays Header, since no bytes follow such a length.
                events.push_back({Event::Kind::KeepAlive, {}, length});
            } else if (length > MaxPayload) {
                // With the limits given, 999 is read as text, 1000 to 65536 is skipped and 65537
                // closes.
                if (length > MaxSkippedPayload) {
                    events.push_back({Event::Kind::Close, {}, length});
                    Reset();
                    // The rest of this input is dropped, because no frame boundary can be found in
                    // it any more.
                    return;
                }
                events.push_back({Event::Kind::Refused, {}, length});
                state_ = State::Skip;
                skipLeft_ = length;
            } else {
                state_ = State::Payload;
                expected_ = length;
                pending_.reserve(length);
            }
            break;
        }
        case State::Payload: {
            const qsizetype take = std::min(qsizetype(expected_) - pending_.size(), size - at);
            pending_.append(data + at, take);
            at += take;
            if (pending_.size() == expected_) {
                events.push_back({Event::Kind::Message, decodeStrict(pending_), expected_});
                pending_.clear();
                state_ = State::Header;
            }
            break;
        }
        case State::Skip: {
            const qsizetype take = std::min<qint64>(skipLeft_, size - at);
            skipLeft_ -= take;
            at += take;
            if (skipLeft_ == 0) {
                state_ = State::Header;
            }
            break;
        }
        }
    }
}

bool TMsgFrameReader::InsideFrame() const
{
    return state_ != State::Header || !pending_.isEmpty();
}

void TMsgFrameReader::Reset()
{
    state_ = State::Header;
    pending_.clear();
    expected_ = 0;
    skipLeft_ = 0;
}

} // namespace desktop
