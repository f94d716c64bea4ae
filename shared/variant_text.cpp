/*
 * Converts between Variant fields and their texts, with midnight on 30 December 1899 read as an
 * empty field.
 */
#include "shared/variant_text.h"

namespace {

bool isEmptyDate(const QDateTime &value)
{
    return value.date() == QDate(1899, 12, 30) && value.time() == QTime(0, 0);
}

} // namespace

QString dateTimeFieldText(const Variant &value)
{
    if (value.isEmpty() || value.isNull()) {
        return emptyDateText.toString();
    }
    std::optional<QDateTime> date = value.dateTime();
    // A held text replaces the date with its parsed form; other types leave it unset and end as
    // unreadable.
    if (const auto text = value.text()) {
        date = parseDateTime(*text);
    }
    if (!date || !date->isValid()) {
        return unreadableDateText.toString();
    }
    return formatDateTime(*date);
}

std::optional<Variant> parseDateTimeField(QStringView text)
{
    const auto value = parseDateTime(text);
    if (!value) {
        return std::nullopt;
    }
    return isEmptyDate(*value) ? Variant() : Variant(*value);
}

Variant parseNumberOrText(QStringView text)
{
    // Number parsing comes first; text it refuses is kept unchanged.
    if (const auto value = parseFloat(text)) {
        return *value;
    }
    return text.toString();
}
