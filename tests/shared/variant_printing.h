#pragma once

#include "shared/variant.h"

#include <QString>
#include <optional>
#include <ostream>

// Readable failure messages for Qt strings and variants.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

inline void PrintTo(const Variant &value, std::ostream *out)
{
    static constexpr const char *typeNames[] = {"empty",   "null",      "integer", "float",
                                                "boolean", "date-time", "text",    "bytes"};
    *out << typeNames[static_cast<int>(value.type())] << '(' << value.toText().toStdString() << ')';
}
