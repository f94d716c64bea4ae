#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

// What every fuzz target needs around the code under test.
namespace fuzzing {

// The application object that timers, translators and settings expect; made once per process.
void startQtApplication();

// The input as the bytes the code under test receives (the copy is deep: libFuzzer's buffer
// must not outlive the call).
inline QByteArray bytesOf(const std::uint8_t *data, std::size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
}

// A broken invariant: stops the run so that libFuzzer keeps the input.
[[noreturn]] void fail(const char *what);
inline void check(bool condition, const char *what)
{
    if (!condition)
        fail(what);
}

} // namespace fuzzing
