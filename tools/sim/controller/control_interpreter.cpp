/*
 * Turns one line of the control protocol into a query or a change of the simulated device, and
 * into the reply. execute() splits off the first word, finds it in the commands table and hands
 * the rest of the line to that row's handler. The handlers parse the rest with the small helpers
 * at the top and act on the simulator through m_simulator. The interpreter has no other state, so
 * what one line changes is seen by later lines through the simulator alone.
 */
#include "tools/sim/controller/control_interpreter.h"

#include <QRegularExpression>
#include <optional>
#include <utility>

namespace {

using std::chrono::duration_cast;
using std::chrono::milliseconds;

// An empty value drops the blank too: UPLOADED with nothing received replies "OK\n", not "OK \n".
QByteArray ok(const QString &value = {})
{
    return (value.isEmpty() ? QStringLiteral("OK") : QStringLiteral("OK ") + value).toUtf8() + '\n';
}

QByteArray error(const QString &reason)
{
    return QStringLiteral("ERR %1\n").arg(reason).toUtf8();
}

// The count goes first so that the client knows how many lines to read; an empty list replies "OK
// 0". A line must hold no line feed of its own, or the count would be wrong.
QByteArray listing(const QStringList &lines)
{
    QByteArray reply = ok(QString::number(lines.size()));
    for (const QString &line : lines)
        reply += line.toUtf8() + '\n';
    return reply;
}

// The first word and the text after the blank that ends it.
std::pair<QString, QString> splitWord(const QString &text)
{
    qsizetype start = 0;
    while (start < text.size() && text.at(start).isSpace())
        ++start;
    const QString trimmed = text.mid(start);
    const qsizetype blank = trimmed.indexOf(QLatin1Char(' '));
    // A lone word returns an empty rest, which many handlers take as a query, as in "MODE".
    if (blank < 0)
        return {trimmed, QString()};
    // Just one blank is dropped after the word; further ones belong to the text. "TEXT  ab" with
    // two blanks returns "TEXT" and " ab", so a shown text can start with a blank.
    return {trimmed.left(blank), trimmed.mid(blank + 1)};
}

// Keeps "no number" apart from 0: empty text, letters and values beyond the range of int give
// nullopt.
std::optional<int> toInt(const QString &text)
{
    bool valid = false;
    const int value = text.trimmed().toInt(&valid);
    return valid ? std::optional(value) : std::nullopt;
}

// Pairs of hex digits, blanks between them allowed.
std::optional<QByteArray> hexBytes(const QString &text)
{
    const QByteArray hex = text.toLatin1().replace(' ', QByteArray());
    // The "+" asks for at least one pair, so empty text is refused, and so is an odd count of
    // digits such as "ABC".
    static const QRegularExpression hexDigits(QStringLiteral("^([0-9A-Fa-f]{2})+$"));
    // This check has to come before fromHex(), which skips characters that are no hex digits and
    // would turn "1G2" into a byte instead of refusing it.
    if (!hexDigits.match(QString::fromLatin1(hex)).hasMatch())
        return std::nullopt;
    return QByteArray::fromHex(hex);
}

bool is(const QString &word, const char *keyword)
{
    return word.compare(QLatin1String(keyword), Qt::CaseInsensitive) == 0;
}

// Used for printing the mode and for reading it in mode(), so both sides use the same words.
QString modeWord(DisplayMode mode)
{
    switch (mode) {
    case DisplayMode::NoControl:
        return QStringLiteral("NOCONTROL");
    case DisplayMode::Silent:
        return QStringLiteral("SILENT");
    case DisplayMode::Normal:
        break;
    }
    return QStringLiteral("NORMAL");
}

// fromString() has to match the whole text, so a time without seconds fails the formats with "ss"
// and is taken by the shorter ones, with the seconds at 0. If no format fits, the invalid
// QDateTime tells date() to reply with an error.
QDateTime parseDeviceTime(const QString &text)
{
    for (const QString &format :
         {QStringLiteral("yyyy-MM-ddThh:mm:ss"), QStringLiteral("yyyy-MM-ddThh:mm"),
          QStringLiteral("dd.MM.yyyy hh:mm:ss"), QStringLiteral("dd.MM.yyyy hh:mm")}) {
        const QDateTime time = QDateTime::fromString(text, format);
        if (time.isValid())
            return time;
    }
    return {};
}

// Times are cut to whole milliseconds here, while tooShort was decided in nanoseconds: with a
// minimum of 50 ms, a pause of 49.9 ms prints as "49 short". letterText() writes a blank as \x20,
// so the line has four fields whatever the letter is.
QString commandLine(const ReceivedCommand &command)
{
    return QStringLiteral("%1 %2 %3 %4")
        .arg(duration_cast<milliseconds>(command.at).count())
        .arg(letterText(command.letter))
        .arg(duration_cast<milliseconds>(command.pause).count())
        .arg(command.tooShort ? QStringLiteral("short") : QStringLiteral("ok"));
}

QStringList commandLines(const QList<ReceivedCommand> &commands)
{
    QStringList lines;
    for (const ReceivedCommand &command : commands)
        lines.append(commandLine(command));
    return lines;
}

} // namespace

// A new command needs a row here and a handler with the Handler signature. HELP lists the words in
// this order. The header declares the array without a size, so loops over it must stand in this
// file, below this definition.
const ControlInterpreter::Command ControlInterpreter::commands[] = {
    {"INPUT", &ControlInterpreter::input},
    {"MODE", &ControlInterpreter::mode},
    {"DATE", &ControlInterpreter::date},
    {"MEMORY", &ControlInterpreter::memory},
    {"FIRMWARE", &ControlInterpreter::firmware},
    {"SETTINGS", &ControlInterpreter::settings},
    {"UPLOADED", &ControlInterpreter::uploaded},
    {"INTERVAL", &ControlInterpreter::interval},
    {"PAUSE", &ControlInterpreter::pause},
    {"SEND", &ControlInterpreter::send},
    {"RAW", &ControlInterpreter::raw},
    {"BLOCK", &ControlInterpreter::block},
    {"FLOOD", &ControlInterpreter::flood},
    {"CLOSE", &ControlInterpreter::close},
    {"RESET", &ControlInterpreter::reset},
    {"OFF", &ControlInterpreter::off},
    {"ON", &ControlInterpreter::on},
    {"LINK", &ControlInterpreter::link},
    {"RECEIVED", &ControlInterpreter::received},
    {"COMMANDS", &ControlInterpreter::listCommands},
    {"VIOLATIONS", &ControlInterpreter::violations},
    {"CLEAR", &ControlInterpreter::clear},
    {"HISTORY", &ControlInterpreter::history},
    {"HELP", &ControlInterpreter::help},
};

// The simulator is held by reference and must outlive the interpreter.
ControlInterpreter::ControlInterpreter(ControllerSimulator &simulator)
    : m_simulator(simulator)
{}

// Expects the line without its line end. An empty line has the word "", which matches no row and
// gets the "unknown command" reply.
QByteArray ControlInterpreter::execute(const QString &line)
{
    const auto [word, arguments] = splitWord(line);
    for (const Command &command : commands) {
        if (is(word, command.word))
            return (this->*command.handler)(arguments);
    }
    return error(QStringLiteral("unknown command \"%1\"").arg(word));
}

QByteArray ControlInterpreter::input(const QString &arguments)
{
    // Number and field name are split off one after the other and the rest is left as it is: "1
    // TEXT ab" gives "1", "TEXT" and "ab".
    const auto [numberText, rest] = splitWord(arguments);
    const auto [field, text] = splitWord(rest);
    const std::optional<int> number = toInt(numberText);
    if (!number || !ControllerState::isInputNumber(*number))
        return error(QStringLiteral("input number 0 to 9 expected"));
    auto &inputs = m_simulator.state().inputs;
    // Handled before the fields because it needs no text; removing an input that is not there
    // replies "OK" too.
    if (is(field, "REMOVE")) {
        inputs.erase(*number);
        return ok();
    }
    // The change is made on a copy and stored after setInputField() accepted it. So "INPUT 3 VALUE
    // abc" neither alters input 3 nor creates it.
    DisplayInput changed = inputs.count(*number) ? inputs.at(*number) : DisplayInput();
    const QString failure = setInputField(changed, field, text);
    if (!failure.isEmpty())
        return error(failure);
    inputs[*number] = changed;
    return ok();
}

QString ControlInterpreter::setInputField(DisplayInput &input, const QString &field,
                                          const QString &text)
{
    // The limit comes from valueWidth, but the messages below spell out 7, so a new width has to
    // be changed in both.
    const auto fitsValueField = [](const QString &value) {
        return value.size() <= DisplayInput::valueWidth;
    };
    if (is(field, "VALUE")) {
        bool number = false;
        text.trimmed().toDouble(&number);
        if (!number || !fitsValueField(text.trimmed()))
            return QStringLiteral("a number of at most 7 characters expected");
        input.value = text.trimmed();
    } else if (is(field, "TEXT")) {
        // The text is not trimmed, so blanks at either end count towards the width.
        if (!fitsValueField(text))
            return QStringLiteral("at most 7 characters fit the value field");
        input.value = text;
    } else if (is(field, "STATUS")) {
        // The status is stored in one char, hence the limit of 256: a euro sign (U+20AC) is
        // refused, a degree sign (U+00B0) fits.
        if (is(text, "BLANK"))
            input.status = ' ';
        else if (text.size() == 1 && text.at(0).unicode() < 256)
            input.status = char(text.at(0).unicode());
        else
            return QStringLiteral("one character or BLANK expected");
    } else if (is(field, "UNIT")) {
        input.unit = text;
    } else if (is(field, "CODE")) {
        if (text.size() != 2)
            return QStringLiteral("a two-letter code expected");
        input.code = text;
    } else {
        return QStringLiteral("VALUE, TEXT, STATUS, UNIT, CODE or REMOVE expected");
    }
    return {};
}

QByteArray ControlInterpreter::mode(const QString &arguments)
{
    const QString word = arguments.trimmed();
    // A reference into the simulator's state, so the assignment below takes effect with the next
    // block or command.
    DisplayMode &mode = m_simulator.state().mode;
    if (word.isEmpty())
        return ok(modeWord(mode));
    for (DisplayMode candidate :
         {DisplayMode::Normal, DisplayMode::NoControl, DisplayMode::Silent}) {
        if (is(word, qPrintable(modeWord(candidate)))) {
            mode = candidate;
            return ok();
        }
    }
    return error(QStringLiteral("NORMAL, NOCONTROL or SILENT expected"));
}

QByteArray ControlInterpreter::date(const QString &arguments)
{
    DeviceClock &clock = m_simulator.state().clock;
    // NOW has to be tested before the date formats, as none of them would match it.
    if (is(arguments.trimmed(), "NOW")) {
        clock.follow();
        return ok();
    }
    const QDateTime time = parseDeviceTime(arguments.trimmed());
    // A text that cannot be read leaves the clock as it was.
    if (!time.isValid())
        return error(QStringLiteral("yyyy-mm-ddThh:mm[:ss], dd.mm.yyyy hh:mm[:ss] or NOW "
                                    "expected"));
    clock.set(time);
    return ok();
}

QByteArray ControlInterpreter::memory(const QString &arguments)
{
    DeviceMemory &memory = m_simulator.state().memory;
    const QStringList numbers = arguments.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (numbers.isEmpty()) {
        return ok(QStringLiteral("%1 %2 %3")
                      .arg(memory.percentUsed())
                      .arg(memory.free())
                      .arg(memory.total()));
    }
    // value() returns an empty string past the end of the list, so a missing number becomes
    // nullopt instead of an index out of range.
    const std::optional<int> first = toInt(numbers.value(0));
    const std::optional<int> second = toInt(numbers.value(1));
    // The count of numbers picks the meaning: "MEMORY 40" sets 40 percent in use, "MEMORY 6000
    // 10000" sets the free and total units.
    if (numbers.size() == 1 && first && *first >= 0 && *first <= 100) {
        memory.setPercentUsed(*first);
        return ok();
    }
    // setUnits() stands last in the condition, so it runs just when both numbers are there; if it
    // refuses them, the error below is the reply.
    if (numbers.size() == 2 && first && second && memory.setUnits(*first, *second))
        return ok();
    return error(QStringLiteral("a percentage 0 to 100, or free and total units expected"));
}

QByteArray ControlInterpreter::firmware(const QString &arguments)
{
    QString &firmware = m_simulator.state().firmware;
    // Without text this is a query, so the command cannot set an empty firmware text.
    if (arguments.isEmpty())
        return ok(firmware);
    firmware = arguments;
    // The size of the settings memory follows from the firmware text, so each change of the text
    // has to be passed on, or the two would disagree.
    m_simulator.settings().resize(firmware);
    return ok();
}

QByteArray ControlInterpreter::settings(const QString &arguments)
{
    SettingsMemory &memory = m_simulator.settings();
    const auto [what, value] = splitWord(arguments);
    if (what.isEmpty())
        return ok(QStringLiteral("%1 %2 %3")
                      .arg(memory.imageSize())
                      .arg(QString::fromLatin1(memory.image().toHex().toUpper()),
                           QString::fromLatin1(memory.sockets().toHex().toUpper())));
    // The conditional expression yields the chosen member itself, so one assignment serves both
    // names and the number is checked once.
    if (is(what, "ACKLIMIT") || is(what, "DISPLAYFIRST")) {
        const std::optional<int> number = toInt(value);
        if (!number)
            return error(QStringLiteral("a number expected"));
        (is(what, "ACKLIMIT") ? memory.acknowledgeLimit : memory.displayBeforeDownload) = *number;
        return ok();
    }
    // The value may be empty here, which brings back the usual answer, so there is no check.
    if (is(what, "STARTTEXT") || is(what, "VERDICT")) {
        (is(what, "STARTTEXT") ? memory.startText : memory.verdictText) = value.toLatin1();
        return ok();
    }
    if (is(what, "CUTVERDICT")) {
        const std::optional<int> number = toInt(value);
        if (!number)
            return error(QStringLiteral("a number expected"));
        memory.verdictCut = *number;
        return ok();
    }
    if (is(what, "POKE")) {
        const auto [offsetText, hex] = splitWord(value);
        const std::optional<int> offset = toInt(offsetText);
        const std::optional<QByteArray> bytes = hexBytes(hex);
        // poke() is reached when offset and bytes were both readable; its false covers a place
        // outside the image.
        if (!offset || !bytes || !memory.poke(*offset, *bytes))
            return error(QStringLiteral("an offset and hex bytes inside the image expected"));
        return ok();
    }
    // Stays null when the word names none of the switches.
    bool *flag = is(what, "SOCKETSHORT")  ? &memory.socketShort
                 : is(what, "WRONGSUM")   ? &memory.wrongChecksum
                 : is(what, "ACKLINEEND") ? &memory.lineEndBeforeAck
                                          : nullptr;
    // The null test comes first and protects the write to *flag. It also catches a missing value:
    // "SETTINGS WRONGSUM" has neither ON nor OFF, so the switch keeps its setting.
    if (!flag || !(is(value, "ON") || is(value, "OFF")))
        return error(QStringLiteral("SOCKETSHORT|WRONGSUM|ACKLINEEND ON|OFF, "
                                    "ACKLIMIT|DISPLAYFIRST|CUTVERDICT <n>, STARTTEXT|VERDICT "
                                    "<text> or POKE <offset> <hex> expected"));
    *flag = is(value, "ON");
    return ok();
}

// The unnamed parameter is there because each row of the table needs the same signature; text
// after the word is ignored. The same holds for the other handlers without arguments.
QByteArray ControlInterpreter::uploaded(const QString &)
{
    return ok(QString::fromLatin1(m_simulator.settings().received().toHex().toUpper()));
}

QByteArray ControlInterpreter::interval(const QString &arguments)
{
    if (arguments.trimmed().isEmpty())
        return ok(QString::number(m_simulator.interval().count()));
    const std::optional<int> ms = toInt(arguments);
    // Zero is refused because a QTimer with interval 0 fires whenever the event loop is idle and
    // would print blocks without a break.
    if (!ms || *ms <= 0)
        return error(QStringLiteral("milliseconds above 0 expected"));
    m_simulator.setInterval(milliseconds(*ms));
    return ok();
}

QByteArray ControlInterpreter::pause(const QString &arguments)
{
    if (arguments.trimmed().isEmpty())
        return ok(QString::number(m_simulator.minimumPause().count()));
    const std::optional<int> ms = toInt(arguments);
    // Zero is allowed here, unlike in interval(): no pause is shorter than 0, so no command gets
    // marked.
    if (!ms || *ms < 0)
        return error(QStringLiteral("milliseconds expected"));
    m_simulator.setMinimumPause(milliseconds(*ms));
    return ok();
}

QByteArray ControlInterpreter::send(const QString &arguments)
{
    // Latin-1 gives one byte per character on the line, whereas the control channel itself is
    // UTF-8.
    m_simulator.printLine(arguments.toLatin1());
    return ok();
}

QByteArray ControlInterpreter::raw(const QString &arguments)
{
    const std::optional<QByteArray> bytes = hexBytes(arguments);
    if (!bytes)
        return error(QStringLiteral("pairs of hex digits expected"));
    m_simulator.writeRaw(*bytes);
    return ok();
}

QByteArray ControlInterpreter::block(const QString &)
{
    m_simulator.printBlock();
    return ok();
}

QByteArray ControlInterpreter::flood(const QString &arguments)
{
    if (arguments.trimmed().isEmpty())
        return ok(QString::number(m_simulator.flood().linesLeft()));
    bool valid = false;
    // Read as 64 bits, so a flood can be longer than an int can count.
    const qint64 lines = arguments.trimmed().toLongLong(&valid);
    if (!valid || lines < 0)
        return error(QStringLiteral("a number of lines expected"));
    m_simulator.flood().start(lines);
    return ok();
}

QByteArray ControlInterpreter::close(const QString &)
{
    return m_simulator.link().closeConnection()
               ? ok()
               : error(QStringLiteral("a serial line has no connection to close; use OFF"));
}

QByteArray ControlInterpreter::reset(const QString &)
{
    return m_simulator.link().resetConnection()
               ? ok()
               : error(QStringLiteral("a serial line has no connection to reset; use OFF"));
}

QByteArray ControlInterpreter::off(const QString &)
{
    // Just the link is touched; display values, settings and log stay as they are for a later ON.
    m_simulator.link().shutDown();
    return ok();
}

QByteArray ControlInterpreter::on(const QString &)
{
    QString failure;
    // The condition is evaluated first, so failure is already filled when error() reads it.
    return m_simulator.link().open(&failure) ? ok() : error(failure);
}

QByteArray ControlInterpreter::link(const QString &)
{
    return ok(m_simulator.link().stateText());
}

QByteArray ControlInterpreter::received(const QString &)
{
    QStringList lines;
    for (const ReceiveLog::Byte &byte : m_simulator.receiveLog().bytes()) {
        // The cast makes the byte an unsigned number: 0xFF prints as "ff" instead of a negative
        // value, and 0x0A is padded to "0a".
        lines.append(QStringLiteral("%1 %2")
                         .arg(duration_cast<milliseconds>(byte.at).count())
                         .arg(quint8(byte.value), 2, 16, QLatin1Char('0')));
    }
    return listing(lines);
}

QByteArray ControlInterpreter::listCommands(const QString &)
{
    return listing(commandLines(m_simulator.receiveLog().commands()));
}

QByteArray ControlInterpreter::violations(const QString &)
{
    return listing(commandLines(m_simulator.receiveLog().violations()));
}

QByteArray ControlInterpreter::clear(const QString &)
{
    m_simulator.clearReceiveLog();
    return ok();
}

// Built from the table, so a new row shows up here by itself.
QByteArray ControlInterpreter::help(const QString &)
{
    QStringList words;
    for (const Command &command : commands)
        words.append(QLatin1String(command.word));
    return listing(words);
}

QByteArray ControlInterpreter::history(const QString &arguments)
{
    // Passes the time of the device clock, not of the computer, so an earlier DATE counts here.
    // The reply is returned as the history store built it.
    return m_simulator.history().control(arguments, m_simulator.state().clock.now());
}
