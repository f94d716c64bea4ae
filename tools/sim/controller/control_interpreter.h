#pragma once

#include "tools/sim/controller/controller_simulator.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// The control channel's line protocol. One command per line (LF or CR LF, UTF-8); keywords in
// any letter case. Each command gets one reply line, "OK", "OK <value>" or "ERR <reason>";
// the listing commands reply "OK <n>" followed by n lines.
//
//   INPUT <n> VALUE <number>   value field shows the number as written (at most 7 characters)
//   INPUT <n> TEXT <text>      value field shows the text, e.g. "----" (at most 7 characters)
//   INPUT <n> STATUS <c>       status character: + - * or BLANK (any other single character
//                              is shown as it is)
//   INPUT <n> UNIT <text>      unit text after the value field (may be empty)
//   INPUT <n> CODE <xx>        two-letter sensor code
//   INPUT <n> REMOVE           the input is no longer shown
//                              (<n> 0 to 9; a new input shows code "Se", a blank status and an
//                              empty value until set)
//   MODE NORMAL|NOCONTROL|SILENT   display block of values, a "NO CONTROL" line, or nothing
//                              (a silent device also answers no command); without a word
//                              -> OK <mode>
//   DATE <yyyy-mm-ddThh:mm[:ss]>|<dd.mm.yyyy hh:mm[:ss]>|NOW   the device clock; it runs on
//                              from the time given, NOW follows the computer's clock again
//   MEMORY <percent>           memory in use, answered to "DI" as free and total units (of
//                              10000)
//   MEMORY <free> <total>      the two numbers of the "DI" answer
//   MEMORY                     -> OK <percent> <free> <total>
//   FIRMWARE <text>            text answered to "DV" (it also sizes the settings memory:
//                              6394 bytes for "veridaneI" from V27, else 6266); without text
//                              -> OK <text>
//   SETTINGS SOCKETSHORT|WRONGSUM ON|OFF   "DR" prints the socket table one byte short; an
//                              upload is answered with a wrong checksum (and not kept)
//   SETTINGS ACKLIMIT <n>      acknowledges only the first n upload bytes (-1: all)
//   SETTINGS POKE <offset> <hex>   writes the bytes into the image from the byte offset on, as
//                              the device's keys would (blanks between the hex digits allowed)
//   SETTINGS DISPLAYFIRST <n>  the next n "DR" are answered with a display block, as by a
//                              device that has not taken the command yet
//   SETTINGS STARTTEXT|VERDICT <text>   "DG" answered with the text in place of "RECEIVE
//                              START", or the upload ended with it in place of the checksum
//                              line (empty: the usual answer)
//   SETTINGS CUTVERDICT <n>    the checksum line goes out in two writes, cut after n
//                              characters, the rest 200 ms later (-1: whole)
//   SETTINGS ACKLINEEND ON|OFF CR LF in front of the first acknowledgement of an upload
//   SETTINGS                   -> OK <image bytes> <image hex text> <socket hex text>
//   UPLOADED                   -> OK <hex of every byte received since the last "DG">
//   INTERVAL <ms>              display block period (above 0); without a value -> OK <ms>
//   PAUSE <ms>                 minimum pause between "D" and the letter; shorter ones are
//                              violations; 0 checks nothing; without a value -> OK <ms>
//   SEND <text>                prints one line now, with CR LF, in any mode
//   RAW <hex>                  writes these bytes now as they are (blanks between allowed)
//   BLOCK                      prints a display block now
//   FLOOD <n>                  prints n input lines for input 1 (values 0, 1, 2, ...) as fast
//                              as the link takes them, in any mode; 0 stops; without a value
//                              -> OK <lines left>
//   CLOSE                      TCP: closes the connection (FIN); the device keeps listening
//   RESET                      TCP: aborts the connection (RST); the device keeps listening
//   OFF                        switched off: TCP connection closed and no new one accepted,
//                              serial line closed
//   ON                         switched on again (same port or line)
//   LINK                       -> OK connected|waiting|off (TCP), OK open|off (serial)
//   RECEIVED                   -> OK <n>, then per received byte "<ms> <hex>" (ms since the
//                              simulator started, two hex digits)
//   COMMANDS                   -> OK <n>, then per command "<ms> <letter> <pause ms> ok|short"
//                              (letter itself, or \xHH when not printable)
//   VIOLATIONS                 -> as COMMANDS, only those with a pause below the minimum
//   CLEAR                      forgets the received bytes and commands
//   HISTORY ...                the stored history "DS" prints (see HistoryStore)
//   HELP                       -> OK <n>, then the command words
class ControlInterpreter
{
public:
    explicit ControlInterpreter(ControllerSimulator &simulator);

    // Runs one command line and returns the reply, every line ending with "\n".
    QByteArray execute(const QString &line);

private:
    using Handler = QByteArray (ControlInterpreter::*)(const QString &arguments);
    struct Command
    {
        const char *word;
        Handler handler;
    };
    static const Command commands[];

    QByteArray input(const QString &arguments);
    QByteArray mode(const QString &arguments);
    QByteArray date(const QString &arguments);
    QByteArray memory(const QString &arguments);
    QByteArray firmware(const QString &arguments);
    QByteArray settings(const QString &arguments);
    QByteArray uploaded(const QString &arguments);
    QByteArray interval(const QString &arguments);
    QByteArray pause(const QString &arguments);
    QByteArray send(const QString &arguments);
    QByteArray raw(const QString &arguments);
    QByteArray block(const QString &arguments);
    QByteArray flood(const QString &arguments);
    QByteArray close(const QString &arguments);
    QByteArray reset(const QString &arguments);
    QByteArray off(const QString &arguments);
    QByteArray on(const QString &arguments);
    QByteArray link(const QString &arguments);
    QByteArray received(const QString &arguments);
    QByteArray listCommands(const QString &arguments);
    QByteArray violations(const QString &arguments);
    QByteArray clear(const QString &arguments);
    QByteArray help(const QString &arguments);
    // See HistoryStore.
    QByteArray history(const QString &arguments);

    // Empty when the field took the text, else why not.
    static QString setInputField(DisplayInput &input, const QString &field, const QString &text);

    ControllerSimulator &m_simulator;
};
