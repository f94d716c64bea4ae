#pragma once

#include "shared/desktop_records.h"
#include "shared/variant.h"

#include <QString>
#include <QVariant>

// What the device grids' cells show. Numbers use "." whatever the user's locale, as every text
// the service sends does.
namespace desktop {

// An input's decimals as stored, held to 0..15.
int clampedDecimals(qint32 decimal);

// An input's value with its decimals: a number (or a text that reads as one) as fixed-point
// text, any other text unchanged ("----" stays), nothing for an empty value. 7.2 with 2
// decimals gives "7.20".
QString valueDisplayText(const Variant &value, qint32 decimals);

// The record field an item reads, as the view's raw value (QVariant of the field's type; an
// invalid QVariant for an empty or null field). Used for sorting and the memory bar.
QVariant itemValue(const RVeridane &device, int itemId);
// The text a cell shows for an item; the picture shows none.
QString itemDisplayText(const RVeridane &device, int itemId);

} // namespace desktop
