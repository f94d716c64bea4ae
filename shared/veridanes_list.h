#pragma once

#include "shared/variant.h"

#include <QList>
#include <algorithm>
#include <compare>
#include <concepts>
#include <optional>
#include <stdexcept>
#include <string>

// A record kind the list can hold: a value type that carries its database key.
template<typename Record>
concept VeridaneRecord = std::default_initializable<Record> && std::copyable<Record> &&
    std::same_as<decltype(Record::VeridaneID), Variant>;

// The device records of one program, kept by value in the order they were added (the loaders
// add them by ascending database key) and addressed by position. Holders never keep a reference
// into the list: they take a copy, change it and write it back at the same position. Modified
// turns true on every change through Add, Insert, SetVeridane, Clear and ReleaseAllItems and is
// reset only by the holder once it has acted on the change.
template<VeridaneRecord Record>
class TVeridanesList
{
public:
    qsizetype Count() const { return FList.size(); }

    bool Modified() const { return FModified; }
    void SetModified(bool modified) { FModified = modified; }

    // Appends a copy and returns its position.
    qsizetype Add(const Record &record)
    {
        FList.append(record);
        FModified = true;
        return FList.size() - 1;
    }

    // Inserts a copy at 0..Count; std::out_of_range otherwise.
    void Insert(qsizetype index, const Record &record)
    {
        if (index < 0 || index > Count()) {
            throw outOfRange("Insert", index);
        }
        FList.insert(index, record);
        FModified = true;
    }

    // Removes the record at the index; leaves Modified as it was. std::out_of_range outside.
    void Delete(qsizetype index)
    {
        checkPosition("Delete", index);
        FList.removeAt(index);
    }

    void Clear() { ReleaseAllItems(); }

    // Removes every record; sets Modified even when the list was empty.
    void ReleaseAllItems()
    {
        FList.clear();
        FModified = true;
    }

    // A copy of the record; outside the list a zero-filled record, so a stale position never
    // stops a handler.
    Record GetVeridane(qsizetype index) const
    {
        return isPosition(index) ? FList.at(index) : Record{};
    }
    Record operator[](qsizetype index) const { return GetVeridane(index); }

    // The record itself, to read it without a copy; std::out_of_range outside the list.
    const Record &At(qsizetype index) const
    {
        checkPosition("At", index);
        return FList.at(index);
    }

    // The record itself, changed in place by the per-line work of one handler instead of a
    // copy and its write-back. The reference is not kept beyond that handler, and nothing it
    // calls adds or removes records meanwhile. std::out_of_range outside the list.
    Record &Change(qsizetype index)
    {
        checkPosition("Change", index);
        FModified = true;
        return FList[index];
    }

    // Replaces the record with a copy of the given one. Outside the list std::out_of_range and
    // nothing changes, so a caller that may hold a stale position checks it first.
    void SetVeridane(qsizetype index, const Record &record)
    {
        checkPosition("SetVeridane", index);
        // A record changed in place is written back onto itself.
        if (&FList.at(index) != &record)
            FList[index] = record;
        FModified = true;
    }

    // Orders the records by ascending database key; records with equal keys keep their order.
    // Leaves Modified as it was: neither program sorts, positions are the device numbers.
    void Sort()
    {
        std::stable_sort(FList.begin(), FList.end(), [](const Record &left, const Record &right) {
            return Comparer(left, right) < 0;
        });
    }

    // The position of the first record whose key is the given one, as an integer; null when
    // there is none. A linear search: the list is in loading order, not necessarily sorted.
    Variant FindVeridane(qint64 key) const
    {
        const auto found = std::find_if(FList.cbegin(), FList.cend(), [key](const Record &r) {
            return r.VeridaneID.integer() == key;
        });
        if (found == FList.cend()) {
            return Variant::null();
        }
        return Variant(static_cast<qint64>(found - FList.cbegin()));
    }

private:
    // Three-way comparison of the database keys; a record without an integer key comes first.
    static std::strong_ordering Comparer(const Record &left, const Record &right)
    {
        const std::optional<qint64> leftKey = left.VeridaneID.integer();
        const std::optional<qint64> rightKey = right.VeridaneID.integer();
        return leftKey <=> rightKey;
    }

    bool isPosition(qsizetype index) const { return index >= 0 && index < Count(); }

    void checkPosition(const char *operation, qsizetype index) const
    {
        if (!isPosition(index)) {
            throw outOfRange(operation, index);
        }
    }

    std::out_of_range outOfRange(const char *operation, qsizetype index) const
    {
        return std::out_of_range(std::string(operation) + ": index " + std::to_string(index) +
                                 " outside a list of " + std::to_string(Count()) + " records");
    }

    QList<Record> FList;
    bool FModified = false;
};
