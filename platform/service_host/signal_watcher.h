#pragma once

#include "platform/posix/unique_fd.h"

#include <QObject>
#include <QSocketNotifier>
#include <array>
#include <csignal>

// Turns SIGTERM, SIGINT, SIGHUP and SIGQUIT into the signal stopRequested, delivered by the event
// loop of the thread that creates the watcher. The handler only writes the signal number into a
// pipe, so a signal that arrives before the event loop runs waits there and is reported once it
// runs. One watcher per process; the previous handlers come back when it is destroyed.
class SignalWatcher : public QObject
{
    Q_OBJECT

public:
    explicit SignalWatcher(QObject *parent = nullptr);
    ~SignalWatcher() override;

    // A closed terminal (SIGHUP) or Ctrl-\ (SIGQUIT) would otherwise end the program without
    // its stop: no stop row, rows waiting for the database lost.
    static constexpr std::array<int, 4> watchedSignals{SIGTERM, SIGINT, SIGHUP, SIGQUIT};

signals:
    void stopRequested(int signalNumber);

private:
    void readPendingSignals();

    UniqueFd readEnd_;
    UniqueFd writeEnd_;
    std::array<struct sigaction, watchedSignals.size()> previousActions_{};
    QSocketNotifier notifier_;
};
