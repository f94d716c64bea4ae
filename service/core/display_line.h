#pragma once

#include <QString>
#include <QStringView>
#include <array>
#include <optional>

// The lines a controller prints on its display. Positions in the comments count from 1.

// The display-line test of the protocol: an input line ("E", a digit, a blank) or a date line
// ("E", the time hh:mm with ":" at position 4, a blank at position 7, more than 12 characters).
bool isInputLineStart(const QString &line);
bool isDateLineStart(const QString &line);
inline bool isDisplayLine(const QString &line)
{
    return isInputLineStart(line) || isDateLineStart(line);
}

// A line that says the controller is not regulating; any letter case.
bool isNoControlLine(const QString &line);

// How the value evaluation takes a line.
enum class DisplayLineKind
{
    Input,     // "E", input digit, blank, "(", sensor code, status, ")", value field, unit
    Date,      // "E", "hh:mm", weekday area, "dd.mm."
    NoControl, // "NO CONTROL" somewhere
    Ignored
};

// "E" with a blank at position 3 is an input line only with "(" at 4 and ")" at 8, and never
// anything else.
DisplayLineKind classifyDisplayLine(const QString &line);

// The controller's clock as a date line shows it: the time "hh:mm" at positions 2 to 6 and the
// day and month "dd.mm." at positions 15 to 20. Nothing when a field is not two digits or a
// separator is missing; the values themselves are not checked.
struct DisplayClock
{
    int hour = 0;
    int minute = 0;
    int day = 0;
    int month = 0;
};
std::optional<DisplayClock> readDisplayClock(const QString &line);

// The characters "-", "." and "0".."9" of the text, in their order.
QString ExtractNumber(const QString &text);

// Fields of an input line.
namespace input_line {
inline constexpr qsizetype numberAt = 1; // position 2
inline constexpr qsizetype statusAt = 6; // position 7
inline constexpr qsizetype valueAt = 8;  // positions 9 to 15
inline constexpr qsizetype valueWidth = 7;
} // namespace input_line

// The number characters of a value field, as ExtractNumber keeps them, held in place: a field
// is at most valueWidth characters, so a line needs no heap for them.
class FieldNumber
{
public:
    explicit FieldNumber(QStringView field);
    QStringView text() const { return {characters_.data(), size_}; }

private:
    std::array<QChar, input_line::valueWidth> characters_{};
    qsizetype size_ = 0;
};
