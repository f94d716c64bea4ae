#include "service/received_line_limit.h"

#include <algorithm>
#include <utility>

namespace {

// Only short lines are kept for their storage, and not too many characters of them.
constexpr qsizetype spareLineRoom = 256;
constexpr qsizetype spareChars = 64 * 1024;

} // namespace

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
        keepSpent(taken, std::exchange(chars_, 0));
        return taken;
    }
    n = std::min(n, queue.size());
    QStringList taken = queue.mid(0, n);
    queue.remove(0, n);
    qsizetype takenChars = 0;
    for (const QString &line : taken)
        takenChars += line.size();
    chars_ -= takenChars;
    if (queue.isEmpty() || chars_ < 0)
        chars_ = 0;
    keepSpent(taken, takenChars);
    return taken;
}

void ReceivedLineLimit::keepSpent(const QStringList &taken, qsizetype chars)
{
    if (chars <= spareChars)
        spent_ = taken;
    else
        spent_.clear();
}

QString ReceivedLineLimit::spareLine(qsizetype size)
{
    // While the taker still holds the list, taking from it would copy it.
    while (!spent_.isEmpty() && spent_.isDetached()) {
        QString line = spent_.takeLast();
        if (line.isDetached() && line.capacity() >= size && line.capacity() <= spareLineRoom)
            return line;
    }
    return {};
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
