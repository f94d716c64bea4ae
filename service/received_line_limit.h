#pragma once

#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>

// Keeps a device's queue of received lines within bounds. A device that prints faster than the
// line pass works its lines off would otherwise grow the queue without end; past the bound its
// new lines are dropped and counted, and the count is reported now and then instead of once
// per line.
class ReceivedLineLimit
{
public:
    using Clock = std::chrono::steady_clock;

    static constexpr qsizetype defaultMaxLines = 10000;
    static constexpr qsizetype defaultMaxChars = 1024 * 1024;
    static constexpr std::chrono::seconds reportInterval{10};

    explicit ReceivedLineLimit(qsizetype maxLines = defaultMaxLines,
                               qsizetype maxChars = defaultMaxChars)
        : maxLines_(maxLines)
        , maxChars_(maxChars)
    {}

    // Appends the line, or counts it as dropped when the queue is full; false then.
    bool append(QStringList &queue, const QString &line);
    // The first n lines of the queue, removed from it. They are kept here as well, so that once
    // the taker is done with them their storage can take new lines (spareLine()).
    QStringList takeFirst(QStringList &queue, qsizetype n);
    // A line taken before that nobody holds any more and that has room for `size` characters,
    // or a null string.
    QString spareLine(qsizetype size);
    void clear(QStringList &queue);
    bool isFull(const QStringList &queue) const;

    // The lines dropped since the last report, when a report is due: the first drop at once,
    // later ones at most once per report interval.
    std::optional<qint64> takeDropReport(Clock::time_point now);

private:
    void keepSpent(const QStringList &taken, qsizetype chars);

    qsizetype maxLines_;
    qsizetype maxChars_;
    qsizetype chars_ = 0; // characters of the lines in the queue
    qint64 dropped_ = 0;
    // The lines last taken: shared with the taker until it lets them go.
    QStringList spent_;
    std::optional<Clock::time_point> lastReport_;
};
