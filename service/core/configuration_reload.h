#pragma once

#include <QtGlobal>
#include <utility>

// The course of a configuration reload. A client's clear and a client's load both read the
// configuration first: the devices in hand stay linked and evaluated until it has been read
// whole, and a reload that cannot read is said once however often it is tried again.
class ConfigurationReload
{
public:
    enum class Goal
    {
        // Free every device once the database answers (a client's "ClearProperty").
        Clear,
        // Replace the devices by those read.
        Load,
    };

    // A new reading for `goal`; the readings before it are stale.
    quint64 begin(Goal goal)
    {
        goal_ = goal;
        return ++reading_;
    }
    // The same goal read again.
    quint64 again() { return ++reading_; }
    // The devices were cleared or replaced outside a reading: no reading on its way applies.
    void drop() { ++reading_; }
    bool current(quint64 reading) const { return reading == reading_; }
    Goal goal() const { return goal_; }

    // The reading failed: true the first time since the configuration was last read.
    bool failed() { return !std::exchange(failing_, true); }
    // The reading succeeded: true when a failure was said before.
    bool succeeded() { return std::exchange(failing_, false); }

private:
    quint64 reading_ = 0;
    Goal goal_ = Goal::Load;
    bool failing_ = false;
};
