/*
 * Collects the body of a network reply up to a byte limit and aborts the request when that limit
 * or the total time is exceeded.
 */
#include "service/reply_limit.h"

#include <QNetworkReply>

ReplyLimit::ReplyLimit(QNetworkReply &reply, std::chrono::milliseconds total, qint64 maxBytes)
    : QObject(&reply)
    , reply_(reply)
    , maxBytes_(maxBytes)
{
    // Qt holds no more than this unread: a server that streams on is slowed down by TCP.
    reply.setReadBufferSize(maxBytes + 1);
    connect(&reply, &QNetworkReply::readyRead, this, &ReplyLimit::take);
    connect(&reply, &QNetworkReply::finished, this, &ReplyLimit::take);
    deadline_.setSingleShot(true);
    connect(&deadline_, &QTimer::timeout, this, [this] {
        if (reply_.isFinished())
            return;
        // Set before abort(), which emits finished, so that the handlers of that signal already
        // see the reason.
        timedOut_ = true;
        reply_.abort();
    });
    deadline_.start(total);
}

void ReplyLimit::take()
{
    if (cut_)
        return;
    // The read buffer has room for one byte more than the limit, so a byte left after this read
    // shows that the body goes on.
    body_ += reply_.read(maxBytes_ - body_.size());
    if (reply_.bytesAvailable() > 0) {
        // Set first, because abort() emits finished and so enters take() again.
        cut_ = true;
        deadline_.stop();
        if (!reply_.isFinished())
            reply_.abort();
    }
}
