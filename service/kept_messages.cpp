/*
 * Stamps debug texts, appends them to a list in memory and charges their size to a running total,
 * dropping from the front while the total is too high. Reading and saving share linesLocked(),
 * which puts the note on dropped lines in front. One mutex guards the list, its total and the drop
 * counters, so they change together.
 */
#include "service/kept_messages.h"

#include "platform/logging/logger.h"

#include <QDir>
#include <QSaveFile>

namespace {

QString keptLine(const QDateTime &at, const QString &text)
{
    return at.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss.zzz")) +
           QStringLiteral(", Veridane-Dienst: ") + text;
}

} // namespace

KeptMessages::KeptMessages(qsizetype capacityBytes)
    : capacityBytes_(capacityBytes)
{}

// A line of 100 characters is charged 100 * 2 + 64 = 264 bytes. Adding and dropping both use this
// function, which keeps bytes_ exact.
qsizetype KeptMessages::chargeFor(const QString &line)
{
    // The list entry and the string's own header and allocation.
    constexpr qsizetype overhead = 64;
    return line.size() * qsizetype(sizeof(QChar)) + overhead;
}

void KeptMessages::setStoring(bool on)
{
    // keep() tests the flag under the same lock, so no line is added once switching off has
    // returned.
    QMutexLocker lock(&mutex_);
    storing_ = on;
}

bool KeptMessages::isStoring() const
{
    // Relaxed order is enough: the answer is only a hint, and keep() tests again under the lock.
    return storing_.load(std::memory_order_relaxed);
}

void KeptMessages::keep(const QString &text)
{
    QMutexLocker lock(&mutex_);
    if (!storing_)
        return;
    const QDateTime now = QDateTime::currentDateTime();
    lines_ << keptLine(now, text);
    bytes_ += chargeFor(lines_.last());
    // The newest line stays even when it alone is over the capacity.
    while (bytes_ > capacityBytes_ && lines_.size() > 1) {
        // The charge is taken back first, while the line is still there to be measured.
        bytes_ -= chargeFor(lines_.first());
        lines_.removeFirst();
        ++dropped_;
        lastDrop_ = now;
    }
}

int KeptMessages::count() const
{
    QMutexLocker lock(&mutex_);
    // The note on dropped lines counts as one: 5 kept lines after 3 drops give 6, the size of
    // lines().
    return int(lines_.size()) + (dropped_ > 0 ? 1 : 0);
}

QStringList KeptMessages::lines() const
{
    QMutexLocker lock(&mutex_);
    return linesLocked();
}

// The caller holds mutex_. It is not recursive, so locking here again would deadlock.
QStringList KeptMessages::linesLocked() const
{
    if (dropped_ == 0)
        return lines_;
    return QStringList{keptLine(lastDrop_,
                                QStringLiteral("%1 older lines dropped: the kept list holds at "
                                               "most %2 MB")
                                    .arg(dropped_)
                                    .arg(double(capacityBytes_) / (1024.0 * 1024.0), 0, 'g', 3))} +
           lines_;
}

QString KeptMessages::saveTo(const QString &path) const
{
    QMutexLocker lock(&mutex_);
    // QSaveFile leaves an existing file at the path untouched until commit(), which also fails
    // after an earlier write error; hence the single check at the end. keep() waits on the lock
    // during the writing.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    for (const QString &line : linesLocked())
        file.write((line + QLatin1Char('\n')).toUtf8());
    return file.commit() ? QString() : file.errorString();
}

void KeptMessages::clear()
{
    QMutexLocker lock(&mutex_);
    lines_.clear();
    bytes_ = 0;
    dropped_ = 0;
    lastDrop_ = {};
}

void KeptMessages::SaveKeptMessagesAtShutdown(const QString &folder) const
{
    // count() releases the lock before saveTo() takes it; holding it across both would deadlock.
    if (count() == 0)
        return;
    QDir().mkpath(folder);
    const QString file = QDir(folder).filePath(
        QStringLiteral("Veridane_Srv_%1.log")
            .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss"))));
    if (const QString error = saveTo(file); !error.isEmpty())
        logging::logDebug(QStringLiteral("Shutdown: cannot save %1: %2").arg(file, error));
}
