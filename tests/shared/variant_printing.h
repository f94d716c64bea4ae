/*
 * Lets gtest show a variant's type beside its text, so that null() and text() can be told apart.
 */
#pragma once

#include "qt_printing.h"
#include "shared/variant.h"

#include <QString>
#include <optional>
#include <ostream>

// Readable failure messages for variants.
inline void PrintTo(const Variant &value, std::ostream *out)
{
    // Indexed by the numeric value of Variant::Type, so the order must follow that enum.
    static constexpr const char *typeNames[] = {"empty",   "null",      "integer", "float",
                                                "boolean", "date-time", "text",    "bytes"};
    *out << typeNames[static_cast<int>(value.type())] << '(' << value.toText().toStdString() << ')';
}
