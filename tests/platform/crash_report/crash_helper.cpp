// Crashes on purpose, after installing the crash handler: crash_helper FOLDER SIGNAL, where
// SIGNAL is one of segv, abort, bus, fpe, ill, overflow (the stack). Used by the crash report
// tests.

#include "platform/crash_report/crash_handler.h"

#include <QString>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" {

// Recurses until the stack runs out; the frame is used after the call, so it stays a call.
__attribute__((noinline)) int crashHelperRecurse(int depth)
{
    volatile char frame[1024];
    frame[0] = char(depth);
    return crashHelperRecurse(depth + 1) + frame[0];
}

// Kept out of line and exported so that the report's backtrace names them.
__attribute__((noinline)) void crashHelperFault(const char *kind)
{
    if (std::strcmp(kind, "segv") == 0) {
        volatile int *nowhere = nullptr;
        *nowhere = 1;
    } else if (std::strcmp(kind, "abort") == 0) {
        std::abort();
    } else if (std::strcmp(kind, "bus") == 0) {
        std::raise(SIGBUS);
    } else if (std::strcmp(kind, "fpe") == 0) {
        std::raise(SIGFPE);
    } else if (std::strcmp(kind, "ill") == 0) {
        __builtin_trap();
    } else if (std::strcmp(kind, "overflow") == 0) {
        std::printf("%d\n", crashHelperRecurse(0));
    }
}

__attribute__((noinline)) void crashHelperCaller(const char *kind)
{
    crashHelperFault(kind);
    std::fputs("still alive\n", stderr);
}
}

int main(int argc, char *argv[])
{
    if (argc != 3)
        return 2;
    QString error;
    if (!crash::installCrashHandler(QString::fromLocal8Bit(argv[1]), QStringLiteral("CrashHelper"),
                                    QStringLiteral("1.2.3 Build 4"), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 3;
    }
    crashHelperCaller(argv[2]);
    return 0;
}
