/*
 * Turns the command line into a SimulatorOptions value, or into an error text when something does
 * not fit. The parser walks the arguments as pairs of name and value with one shared index, which
 * each known option moves onto its value. Ports, serial path and interval land in typed fields,
 * while firmware, memory, pause and inputs become text commands collected in the order given. The
 * first error ends the walk, and the choice between TCP and serial is checked only after the last
 * pair.
 */
#include "tools/sim/controller/simulator_options.h"

#include "tools/sim/controller/loopback_listen.h"

namespace {

// Moves the caller's index onto the value, so the loop's own increment then lands on the next
// option name. Text that is not a whole number in int range, such as "12x", gives nullopt.
std::optional<int> numberAfter(const QStringList &arguments, qsizetype &index)
{
    bool valid = false;
    const int value = arguments.value(++index).toInt(&valid);
    return valid ? std::optional(value) : std::nullopt;
}

// "N:VALUE[:UNIT[:CODE[:STATUS]]]" as control commands.
std::optional<QStringList> inputCommands(const QString &spec)
{
    // Empty parts are kept, so 1:25.3::Te still has Te in the CODE place and yields a UNIT command
    // with empty text. 1:25.3:V:Te gives INPUT 1 TEXT 25.3, INPUT 1 UNIT V and INPUT 1 CODE Te.
    const QStringList parts = spec.split(QLatin1Char(':'));
    if (parts.size() < 2 || parts.size() > 5)
        return std::nullopt;
    const QString input = QStringLiteral("INPUT %1 ").arg(parts.at(0));
    QStringList commands{input + QStringLiteral("TEXT ") + parts.at(1)};
    const char *const fields[] = {"UNIT ", "CODE ", "STATUS "};
    for (qsizetype k = 2; k < parts.size(); ++k)
        commands.append(input + QLatin1String(fields[k - 2]) + parts.at(k));
    return commands;
}

} // namespace

QString SimulatorOptions::usage()
{
    return QStringLiteral(
        "usage: sim_controller (--tcp PORT | --serial PATH) [--control PORT] [--interval MS]\n"
        "                      [--firmware TEXT] [--memory PERCENT] [--pause MS]\n"
        "                      [--input N:VALUE[:UNIT[:CODE[:STATUS]]]]...\n"
        "Plays a controller: prints its display and answers its commands.\n"
        "  --tcp PORT       listen on 127.0.0.1:PORT (below 32768; 0 chooses one)\n"
        "  --serial PATH    use this end of a serial line (e.g. of a socat pty pair)\n"
        "  --control PORT   control channel on 127.0.0.1 (0 chooses one; the default)\n"
        "  --interval MS    display block period (default 1000)\n"
        "  --firmware TEXT  text answered to \"DV\" (default \"veridaneI V28 EN\")\n"
        "  --memory PERCENT memory in use, answered to \"DI\" (default 25)\n"
        "  --pause MS       minimum pause between \"D\" and the letter (default 0: no check)\n"
        "  --input ...      an input shown on the display, e.g. 1:25.3:\u00b0C:Te (STATUS: + - * "
        "or blank)\n"
        "Prints \"ready tcp=<port> control=<port>\" (or serial=<path>) once listening.\n");
}

std::optional<SimulatorOptions> SimulatorOptions::parse(const QStringList &arguments,
                                                        QString *error)
{
    SimulatorOptions options;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &name = arguments.at(i);
        // Checked before the name is looked at, so the branches below can read the next argument
        // without a bounds check. An unknown name in last place is therefore reported as lacking a
        // value.
        if (i + 1 >= arguments.size()) {
            *error = QStringLiteral("%1 needs a value").arg(name);
            return std::nullopt;
        }
        std::optional<int> number;
        if (name == QLatin1String("--tcp") || name == QLatin1String("--control")) {
            number = numberAfter(arguments, i);
            // The range must hold before the cast to quint16: 65536 would become 0, which asks for
            // a free port.
            if (!number || *number < 0 || *number > 65535) {
                *error = QStringLiteral("%1 needs a port number").arg(name);
                return std::nullopt;
            }
            if (name == QLatin1String("--tcp") && *number > highestStorablePort) {
                *error = QStringLiteral("--tcp needs a port below 32768: the device table "
                                        "stores ports as SMALLINT");
                return std::nullopt;
            }
            if (name == QLatin1String("--tcp"))
                options.tcpPort = quint16(*number);
            else
                options.controlPort = quint16(*number);
        } else if (name == QLatin1String("--serial")) {
            options.serialPath = arguments.at(++i);
        } else if (name == QLatin1String("--interval")) {
            number = numberAfter(arguments, i);
            if (!number || *number <= 0) {
                *error = QStringLiteral("--interval needs milliseconds above 0");
                return std::nullopt;
            }
            options.interval = std::chrono::milliseconds(*number);
        } else if (name == QLatin1String("--firmware")) {
            // The text is passed on unchecked; a repeated option adds a further command, whereas a
            // repeated --interval replaces the earlier value.
            options.setup.append(QStringLiteral("FIRMWARE ") + arguments.at(++i));
        } else if (name == QLatin1String("--memory")) {
            options.setup.append(QStringLiteral("MEMORY ") + arguments.at(++i));
        } else if (name == QLatin1String("--pause")) {
            options.setup.append(QStringLiteral("PAUSE ") + arguments.at(++i));
        } else if (name == QLatin1String("--input")) {
            const auto commands = inputCommands(arguments.at(++i));
            if (!commands) {
                *error = QStringLiteral("--input needs N:VALUE[:UNIT[:CODE[:STATUS]]]");
                return std::nullopt;
            }
            options.setup += *commands;
        } else {
            *error = QStringLiteral("unknown option %1").arg(name);
            return std::nullopt;
        }
    }
    // True when both or neither are given. --tcp 0 counts as given because the optional then holds
    // 0, while an empty serial path counts as missing.
    if (options.tcpPort.has_value() == !options.serialPath.isEmpty()) {
        *error = QStringLiteral("either --tcp or --serial is needed");
        return std::nullopt;
    }
    return options;
}
