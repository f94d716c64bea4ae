/*
 * Builds the display's lines as Latin-1 bytes and leaves the line end to the caller, as LineFlood
 * adds it. displayBlock chooses by mode between no lines, one fixed line, and the date line
 * followed by the inputs in ascending key order.
 */
#include "tools/sim/controller/display_lines.h"

namespace display_lines {

namespace {

// The weekday names of the controller's display (German firmware texts).
QString weekdayName(const QDate &date)
{
    static const char *const names[] = {"Mo", "Di", "Mi", "Do", "Fr", "Sa", "So"};
    // dayOfWeek counts from 1 for Monday to 7 for Sunday, so the date must be valid: an invalid
    // one gives 0.
    return QLatin1String(names[date.dayOfWeek() - 1]);
}

} // namespace

QByteArray dateLine(const QDateTime &clock)
{
    const QString line = QLatin1Char('E') + clock.time().toString(QStringLiteral("hh:mm")) +
                         QStringLiteral("    ") + weekdayName(clock.date()) + QStringLiteral(", ") +
                         clock.date().toString(QStringLiteral("dd.MM."));
    return line.toLatin1();
}

QByteArray inputLine(int number, const DisplayInput &input)
{
    // The last argument cuts longer text, so code and value keep their widths and the unit its
    // column.
    const QString code = input.code.leftJustified(2, QLatin1Char(' '), true);
    const QString value =
        input.value.rightJustified(DisplayInput::valueWidth, QLatin1Char(' '), true);
    // The four texts go in with one call, so a "%1" inside a value or unit stays plain text.
    const QString line = QStringLiteral("E%1 (%2%3)%4%5")
                             .arg(number)
                             .arg(code, QChar::fromLatin1(input.status), value, input.unit);
    return line.toLatin1();
}

QByteArray noControlLine()
{
    return QByteArrayLiteral("NO CONTROL");
}

QByteArray memoryAnswer(const DeviceMemory &memory)
{
    return QByteArray::number(memory.free()) + ' ' + QByteArray::number(memory.total()) + " END";
}

QByteArrayList displayBlock(const ControllerState &state)
{
    switch (state.mode) {
    case DisplayMode::Silent:
        return {};
    case DisplayMode::NoControl:
        return {noControlLine()};
    case DisplayMode::Normal:
        break;
    }
    QByteArrayList lines{dateLine(state.clock.now())};
    for (const auto &[number, input] : state.inputs)
        lines.append(inputLine(number, input));
    return lines;
}

} // namespace display_lines
