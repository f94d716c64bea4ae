#pragma once

#include "shared/scalar_text.h"
#include "shared/variant.h"

#include <QDateTime>
#include <QString>
#include <QStringView>
#include <optional>

// Text forms of the variant values that the service and the desktop program exchange, on the
// fixed number and date forms of scalar_text.h.

// The text of a date field that holds no date: day zero of the date system.
inline constexpr QStringView emptyDateText = u"30.12.1899";
// The text of a date field whose value cannot be read as a date.
inline constexpr QStringView unreadableDateText = u"+-";

// A date field as text: empty or null give emptyDateText, a date-time (or a text that reads as
// one) its formatDateTime form, anything else unreadableDateText.
QString dateTimeFieldText(const Variant &value);

// A date field from its text: emptyDateText (with or without a midnight time) gives an empty
// variant, any other readable date-time that date-time; no value when the text is not a date.
std::optional<Variant> parseDateTimeField(QStringView text);

// A float when the whole text reads as one, otherwise the text itself (so "" gives the empty
// text, not an empty variant).
Variant parseNumberOrText(QStringView text);
