#pragma once

#include "service/core/secret_mask.h"
#include "service/kept_messages.h"

#include <QString>
#include <QStringList>
#include <QThread>
#include <atomic>
#include <concepts>
#include <type_traits>

// The service's debug lines. Most of them describe every received line and every report, and
// mostly nobody reads them, so a line is made, masked and passed on only when someone receives
// it: a log viewer on the log port, the kept list, or stderr with debug switched on. Then it is
// made once for all of them.
class DebugLog
{
public:
    DebugLog(KeptMessages &kept, const SecretMask &mask)
        : kept_(kept)
        , mask_(mask)
    {}

    bool wanted() const;
    void write(const QString &text)
    {
        if (wanted())
            put(text);
    }
    // The same with the text made by make(), called only when the line is wanted.
    template<typename Make>
    requires std::invocable<Make &> && std::convertible_to<std::invoke_result_t<Make &>, QString>
    void write(Make &&make)
    {
        if (wanted())
            put(make());
    }
    // A line for stderr and the journal too, at level Info, whether debug lines are wanted or
    // not; the kept list keeps it as well.
    void report(const QString &text);
    // Lines an operator must see (lost or held-back data, a dead database, a link the service
    // cannot offer): stderr gets them at level Warning or Error without --debug.
    void warn(const QString &text);
    void error(const QString &text);

    // Debugging aids: the statements of a list, one line each; two texts and, when they differ,
    // the codes of their characters.
    void WriteDebugInfo(const QString &prefix, const QStringList &sql);
    void WriteDebugInfo(const QString &prefix, const QString &sql);
    void WriteDebugInfoModified(const QString &prefix, const QString &a, const QString &b);

    // While one lives, the lines of its thread wait and are written, in order, when it ends:
    // a handler that answers the device writes to the link first and describes it after.
    class Hold
    {
    public:
        explicit Hold(DebugLog &log);
        ~Hold();
        Hold(const Hold &) = delete;
        Hold &operator=(const Hold &) = delete;

    private:
        DebugLog &log_;
        bool outer_;
    };

private:
    void put(const QString &text);
    // Masked, kept and logged at the level of `log`, whoever listens.
    void always(const QString &text, void (*log)(const QString &));
    bool holding() const;

    KeptMessages &kept_;
    const SecretMask &mask_;
    // The thread whose lines wait, or null; the lines of other threads never wait.
    std::atomic<Qt::HANDLE> holder_{nullptr};
    QStringList held_;
};
