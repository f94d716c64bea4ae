#pragma once

#include <QDateTime>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <atomic>

// Debug lines kept in memory on a client's request and saved to a file. Written from the
// main thread and from the message server's connection threads, hence the lock.
//
// Storing stays on until a client switches it off, also when no client is connected any more,
// so the list is bounded: past its capacity the oldest lines go, and the list then begins with
// a line that says how many went.
class KeptMessages
{
public:
    static constexpr qsizetype defaultCapacityBytes = 10 * 1024 * 1024;

    explicit KeptMessages(qsizetype capacityBytes = defaultCapacityBytes);

    void setStoring(bool on);
    bool isStoring() const;
    // Keeps "dd.mm.yyyy hh:nn:ss.zzz, Veridane-Dienst: " + text while storing is on.
    void keep(const QString &text);
    // Kept lines, the note on dropped lines included.
    int count() const;
    QStringList lines() const;
    // Writes one kept line per line; the list is left as it was when the file cannot be
    // written. Returns an error text, empty on success.
    QString saveTo(const QString &path) const;
    // At a stop: the kept lines, if any, into a file of their own named by the time.
    void SaveKeptMessagesAtShutdown(const QString &folder) const;
    void clear();

    // Memory a kept line is charged with: its characters and the bookkeeping around them.
    static qsizetype chargeFor(const QString &line);

private:
    QStringList linesLocked() const;

    mutable QMutex mutex_;
    const qsizetype capacityBytes_;
    // Read without the lock: every device line asks whether debug lines are wanted.
    std::atomic<bool> storing_ = false;
    QStringList lines_;
    qsizetype bytes_ = 0;
    qint64 dropped_ = 0;
    QDateTime lastDrop_;
};
