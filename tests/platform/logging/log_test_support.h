#pragma once

#include "platform/posix/unique_fd.h"

#include <QDateTime>
#include <QtGlobal>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace logging_test {

using namespace std::chrono_literals;

// A log viewer on loopback that reads whole lines.
class LogViewer
{
public:
    // receiveBuffer > 0 shrinks the receive buffer, for a viewer that stalls soon.
    explicit LogViewer(quint16 port, int receiveBuffer = 0);

    bool connected() const { return bool(socket_); }
    // The next line with its line end; nothing on time-out or when the output hung up.
    std::optional<std::string> readLine(std::chrono::milliseconds timeout = 5s);
    // Reads until a line ending in text; false when none comes.
    bool skipUntil(const std::string &text, std::chrono::milliseconds timeout = 5s);
    // Reads and drops until the output closes the connection; false on time-out.
    bool waitForClose(std::chrono::milliseconds timeout = 10s);
    // Every line read so far.
    const std::vector<std::string> &received() const { return received_; }

private:
    bool receiveMore(std::chrono::steady_clock::time_point deadline);

    UniqueFd socket_;
    std::string buffer_;
    std::vector<std::string> received_;
    bool closed_ = false;
};

// Keeps a loopback port in use by listening on it.
class PortBlocker
{
public:
    PortBlocker();
    quint16 port() const { return port_; }

private:
    UniqueFd socket_;
    quint16 port_ = 0;
};

// Sends what is written to file descriptor 2 into a temporary file while it lives.
class StderrCapture
{
public:
    StderrCapture();
    ~StderrCapture();
    StderrCapture(const StderrCapture &) = delete;
    StderrCapture &operator=(const StderrCapture &) = delete;

    std::string text() const;

private:
    UniqueFd file_;
    UniqueFd savedStderr_;
};

struct Entry
{
    QDateTime time;
    std::string level;
    std::string text;
};

// Splits a line of the form "dd.mm.yyyy hh:nn:ss.zzz, level, text" + lineEnd; nothing when the
// line has another form.
std::optional<Entry> parseEntry(const std::string &line, const std::string &lineEnd);

// The text split after each '\n', line ends kept.
std::vector<std::string> linesOf(const std::string &text);

// Polls the condition until it holds or the time is up.
bool waitFor(const std::function<bool()> &condition, std::chrono::milliseconds timeout = 10s);

} // namespace logging_test
