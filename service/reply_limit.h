#pragma once

#include <QByteArray>
#include <QObject>
#include <QTimer>
#include <chrono>

class QNetworkReply;

// Bounds one HTTP answer that the service waits for: the whole request, from sending to its
// last byte, ends after `total` however slowly the server answers, and at most `maxBytes` of
// the body are kept; an answer that goes on beyond them is cut off. It belongs to the reply
// and goes with it. Its handlers run before those connected to the reply after it was made.
class ReplyLimit : public QObject
{
    Q_OBJECT

public:
    ReplyLimit(QNetworkReply &reply, std::chrono::milliseconds total, qint64 maxBytes);

    // The body read so far, at most `maxBytes`.
    const QByteArray &body() const { return body_; }
    // The request was ended by the time limit, or because the body went on beyond `maxBytes`.
    bool timedOut() const { return timedOut_; }
    bool cut() const { return cut_; }

private:
    void take();

    QNetworkReply &reply_;
    const qint64 maxBytes_;
    QTimer deadline_;
    QByteArray body_;
    bool timedOut_ = false;
    bool cut_ = false;
};
