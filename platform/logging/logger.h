#pragma once

#include <QString>
#include <QtGlobal>

// The process logger: entries go to stderr (journald under systemd) and to the TCP log
// output that log viewers connect to. An entry is one line: local time
// "dd.mm.yyyy hh:nn:ss.zzz", the level name and the text, separated by ", "; it ends with "\n"
// on stderr and "\r\n" on the TCP output.
namespace logging {

struct LogOptions
{
    // Numeric IPv4 or IPv6 address; the output carries every client command, so it stays on the
    // loopback interface unless configured otherwise. Empty means 127.0.0.1.
    QString bindAddress = QStringLiteral("127.0.0.1");
    quint16 port = 0; // 0 chooses a free port
    bool toStderr = true;
    // Debug entries go to stderr too; without it stderr takes Info and above. The TCP output
    // takes every entry.
    bool stderrDebug = true;
};

// Sets up the outputs; a later call replaces them. Returns false when the TCP output cannot
// listen: the reason is then logged once as an error and the other outputs go on. Until the
// first call, entries go to stderr alone.
bool setupLogger(const LogOptions &options);

// The port the TCP output listens on, 0 when there is none.
quint16 logPort();

// Whether a debug entry written now reaches anyone: stderr takes debug entries or a log viewer
// is connected. Cheap, so that a caller can skip making entries nobody reads.
bool debugWanted();

// Callable from any thread; they never throw. A viewer receives the entries written after the
// output accepted it. A viewer that falls more than a megabyte behind is disconnected instead
// of being sent a log with gaps; it may connect again.
void logDebug(const QString &text);
void logInfo(const QString &text);
void logWarning(const QString &text);
void logError(const QString &text);

// Sends what the viewers take without waiting, closes the TCP output and flushes; entries go
// to stderr alone afterwards.
void shutdownLogger();

} // namespace logging
