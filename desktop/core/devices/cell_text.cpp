/*
 * Reads a device grid cell as a typed value or as display text. Both ways resolve the item id to a
 * kind and share one lookup from kind to device field. The typed way converts the field to the
 * matching QVariant, while the text way formats input values with their own number of decimals and
 * leaves picture cells without text. An id that maps to no field gives an invalid QVariant or an
 * empty string.
 */
#include "desktop/core/devices/cell_text.h"

#include "desktop/core/devices/grid_items.h"
#include "shared/variant_text.h"

#include <algorithm>

namespace desktop {

namespace {

QVariant toQVariant(const Variant &v)
{
    // Each accessor returns an optional that is dereferenced unchecked, so a case may only call
    // the one that matches its type. Empty and null both become an invalid QVariant.
    switch (v.type()) {
    case Variant::Type::Empty:
    case Variant::Type::Null:
        return {};
    case Variant::Type::Integer:
        return QVariant::fromValue(*v.integer());
    case Variant::Type::Float:
        return *v.number();
    case Variant::Type::Boolean:
        return *v.boolean();
    case Variant::Type::DateTime:
        return *v.dateTime();
    case Variant::Type::Text:
        return *v.text();
    case Variant::Type::Bytes:
        return *v.bytes();
    }
    return {};
}

// The pointer refers into the device record and is valid only as long as that record; it is null
// for an item without a field.
const Variant *fieldOf(const RVeridane &device, const ItemInfo &info)
{
    switch (info.kind) {
    case ItemKind::Position:
        return &device.ID;
    case ItemKind::VeridaneID:
        return &device.VeridaneID;
    case ItemKind::Name:
        return &device.VeridaneName;
    case ItemKind::Picture:
        return &device.VeridaneBild;
    case ItemKind::Summary:
        return &device.AlarmWarnung;
    case ItemKind::Firmware:
        return &device.VeridaneVersion;
    case ItemKind::State:
        return &device.State;
    case ItemKind::TimeStamp:
        return &device.TimeStamp;
    case ItemKind::Memory:
        return &device.Memory;
    case ItemKind::Action:
        return &device.Action;
    case ItemKind::ActionLine:
        return &device.ActionLine;
    case ItemKind::InputRemark:
        return &device.Inputs[size_t(info.input - 1)].Remark;
    case ItemKind::InputStatus:
        return &device.Inputs[size_t(info.input - 1)].Status;
    case ItemKind::InputValue:
        return &device.Inputs[size_t(info.input - 1)].Value;
    case ItemKind::InputUnits:
        return &device.Inputs[size_t(info.input - 1)].Units;
    case ItemKind::InputAlarm:
        return &device.Inputs[size_t(info.input - 1)].Alarm;
    case ItemKind::InputWarnung:
        return &device.Inputs[size_t(info.input - 1)].Warnung;
    case ItemKind::None:
        break;
    }
    return nullptr;
}

} // namespace

int clampedDecimals(qint32 decimal)
{
    // Keeps a stored count within what a double can usefully show: -1 becomes 0 and 20 becomes 15.
    return std::clamp(decimal, 0, 15);
}

QString valueDisplayText(const Variant &value, qint32 decimals)
{
    std::optional<double> number = value.number();
    // A value without a number may still be text that reads as one, and is then formatted alike.
    // Text that does not parse is shown unchanged, and empty text stays empty instead of turning
    // into a zero.
    if (!number) {
        const QString text = value.toText();
        if (text.isEmpty())
            return text;
        number = parseFloat(text);
        if (!number)
            return text;
    }
    // Fixed notation without an exponent: 3.14159 with 2 decimals gives 3.14.
    return QString::number(*number, 'f', clampedDecimals(decimals));
}

QVariant itemValue(const RVeridane &device, int itemId)
{
    const Variant *field = fieldOf(device, itemInfo(itemId));
    return field ? toQVariant(*field) : QVariant();
}

QString itemDisplayText(const RVeridane &device, int itemId)
{
    const ItemInfo info = itemInfo(itemId);
    // Handled before the general lookup, because the text needs the input's Decimal as well as its
    // Value, and fieldOf hands back a single field.
    if (info.kind == ItemKind::InputValue) {
        const RInputs &in = device.Inputs[size_t(info.input - 1)];
        return valueDisplayText(in.Value, in.Decimal);
    }
    // The picture is left out of the text only; itemValue still returns the field.
    if (info.kind == ItemKind::Picture)
        return {};
    const Variant *field = fieldOf(device, info);
    return field ? field->toText() : QString();
}

} // namespace desktop
