#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <optional>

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

// The text of UTF-8 bytes, nothing when they are not UTF-8 (as the message link decodes frames).
std::optional<QString> utf8Text(QByteArrayView bytes);

// A broken invariant: stops the run so that libFuzzer keeps the input.
[[noreturn]] void fail(const char *what);
inline void check(bool condition, const char *what)
{
    if (!condition)
        fail(what);
}

} // namespace fuzzing
