/*
 * Rows get rising sequence numbers, so a batch copied by front() can later be removed or marked
 * failed by its last number, even if push() has dropped some of its rows meanwhile.
 */
#include "service/database_outbox.h"

#include <algorithm>

// At least 1, so that a full outbox has a front row for push() to take out.
DatabaseOutbox::DatabaseOutbox(qsizetype capacity)
    : capacity_(std::max<qsizetype>(capacity, 1))
{}

std::optional<DatabaseWrite> DatabaseOutbox::push(DatabaseWrite write)
{
    std::optional<DatabaseWrite> out;
    if (size() >= capacity_) {
        out = std::move(entries_.front().write);
        entries_.pop_front();
        ++dropped_;
    }
    entries_.push_back(Entry{nextSequence_++, std::move(write), 0});
    return out;
}

QList<DatabaseOutbox::Entry> DatabaseOutbox::front(qsizetype count) const
{
    QList<Entry> out;
    for (auto it = entries_.begin(); it != entries_.end() && out.size() < count; ++it)
        out.append(*it);
    return out;
}

void DatabaseOutbox::remove(quint64 throughSequence)
{
    while (!entries_.empty() && entries_.front().sequence <= throughSequence)
        entries_.pop_front();
}

int DatabaseOutbox::failed(quint64 throughSequence)
{
    for (Entry &e : entries_) {
        if (e.sequence > throughSequence)
            break;
        ++e.attempts;
    }
    return entries_.empty() ? 0 : entries_.front().attempts;
}
