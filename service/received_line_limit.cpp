#include "service/received_line_limit.h"

#include <algorithm>
#include <utility>

bool ReceivedLineLimit::append(QStringList &queue, const QString &line)
{
    // Whoever emptied the queue behind our back also emptied what we counted.
    if (queue.isEmpty())
        chars_ = 0;
    if (queue.size() >= maxLines_ || chars_ + line.size() > maxChars_) {
        ++dropped_;
        return false;
    }
    queue.append(line);
    chars_ += line.size();
    return true;
}

QStringList ReceivedLineLimit::takeFirst(QStringList &queue, qsizetype n)
{
    if (n >= queue.size()) {
        // A pass usually takes the whole queue: the list moves out as it is, and the queue
        // gets room for as many lines again rather than a copy of them.
        QStringList taken = std::exchange(queue, {});
        queue.reserve(taken.size());
        chars_ = 0;
        return taken;
    }
    n = std::min(n, queue.size());
    QStringList taken = queue.mid(0, n);
    queue.remove(0, n);
    for (const QString &line : taken)
        chars_ -= line.size();
    if (queue.isEmpty() || chars_ < 0)
        chars_ = 0;
    return taken;
}

void ReceivedLineLimit::clear(QStringList &queue)
{
    queue.clear();
    chars_ = 0;
}

bool ReceivedLineLimit::isFull(const QStringList &queue) const
{
    return queue.size() >= maxLines_ || chars_ >= maxChars_;
}

std::optional<qint64> ReceivedLineLimit::takeDropReport(Clock::time_point now)
{
    if (dropped_ == 0 || (lastReport_ && now - *lastReport_ < reportInterval))
        return std::nullopt;
    lastReport_ = now;
    return std::exchange(dropped_, 0);
}
