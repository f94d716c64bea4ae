/*
 * Chooses background and text colours for the cells of the device grids. The item id is resolved
 * to a kind, and the kind picks the device field and the rule that colours it. The rules test the
 * most severe condition first where several could apply, and return an empty result to leave the
 * view's own colours in place. The current time is passed in, so the result depends on the
 * arguments alone.
 */
#include "desktop/core/devices/cell_colours.h"

#include "desktop/core/dispatch/state_words.h"

namespace desktop {

namespace {

using namespace gridColour;

// Background first, text second: on(lime, black) is black text on a lime cell.
CellColours on(const QColor &background, const QColor &text)
{
    return {background, text};
}

bool holdsValue(const Variant &v)
{
    return !v.isEmpty() && !v.isNull();
}

bool isOne(const Variant &v)
{
    // A value that gives no number compares unequal to 1.0, so it counts as not set.
    return v.number() == 1.0;
}

} // namespace

CellColours stateCellColours(const Variant &state)
{
    if (!holdsValue(state))
        return {};
    const QString word = state.toText();
    if (StateWords::isOnline(word))
        return on(lime, black);
    if (StateWords::isOffline(word))
        return on(red, white);
    // An unknown word still gets a colour; only an empty or null state keeps the defaults.
    return on(yellow, black);
}

CellColours summaryCellColours(const Variant &summary)
{
    if (!holdsValue(summary))
        return {};
    const QString word = summary.toText();
    if (StateWords::isAlarm(word) || StateWords::isNotInControl(word))
        return on(red, white);
    if (StateWords::isWarning(word))
        return on(yellow, black);
    return on(lime, black);
}

CellColours inputStatusCellColours(const Variant &status)
{
    // A status that holds no text becomes an empty string, which matches none of the signs below.
    const QString text = status.text().value_or(QString());
    if (text == QLatin1String("+"))
        return on(orange, black);
    if (text == QLatin1String("-"))
        return on(aqua, black);
    if (text == QLatin1String("*"))
        return on(red, white);
    return {};
}

CellColours valueCellColours(GridView view, const Variant &alarm, const Variant &warnung)
{
    // The views differ when only the alarm is known: alarm 1 with a null warning is red in the
    // table but stays default on the cards. A null alarm with warning 1 is default in both.
    if (view == GridView::Table) {
        if (!holdsValue(alarm))
            return {};
        if (isOne(alarm))
            return {red, std::nullopt};
        if (isOne(warnung))
            return {yellow, std::nullopt};
        return {};
    }
    if (!holdsValue(alarm) || !holdsValue(warnung))
        return {};
    if (isOne(alarm))
        return on(red, white);
    if (isOne(warnung))
        return on(yellow, black);
    return {};
}

CellColours timeStampCellColours(const Variant &timeStamp, const QDateTime &now)
{
    QDateTime t;
    // Zero counts as no reading, like an empty value, and gives an age of 0 minutes and thus no
    // colour.
    if (timeStamp.isEmpty() || timeStamp.integer() == 0 || timeStamp.number() == 0.0)
        t = now;
    else if (const auto dateTime = timeStamp.dateTime(); dateTime && dateTime->isValid())
        t = *dateTime;
    else
        return {};
    // The division drops the seconds: 10 min 59 s counts as 10 and is yellow, 11 min is red. The
    // absolute value treats a clock running ahead like one running behind.
    const qint64 minutes = qAbs(now.msecsTo(t)) / 60000;
    if (minutes > 10)
        return on(red, white);
    if (minutes > 5)
        return on(yellow, black);
    return {};
}

CellColours cellColours(GridView view, const RVeridane &device, int itemId, const QDateTime &now)
{
    const ItemInfo info = itemInfo(itemId);
    switch (info.kind) {
    case ItemKind::State:
        return stateCellColours(device.State);
    case ItemKind::Summary:
        return summaryCellColours(device.AlarmWarnung);
    case ItemKind::TimeStamp:
        return timeStampCellColours(device.TimeStamp, now);
    case ItemKind::InputStatus:
        // Inputs are numbered from 1 and the array from 0, so the item must carry an input number
        // of at least 1.
        return inputStatusCellColours(device.Inputs[size_t(info.input - 1)].Status);
    case ItemKind::InputValue: {
        const RInputs &in = device.Inputs[size_t(info.input - 1)];
        return valueCellColours(view, in.Alarm, in.Warnung);
    }
    default:
        return {};
    }
}

} // namespace desktop
