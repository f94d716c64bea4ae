#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// The stored history of the controller's data memory as "DS" prints it: a header line, one line
// per stored instant ("dd.mm. hh:mm" and eight values separated by TABs, "x" for an input
// without value), then "END".
//
// Control commands (the word HISTORY and then):
//   (nothing)                    -> OK <number of stored lines>
//   CLEAR                        forgets every line
//   GENERATE <n> [<inputs> [<minutes>]]  n lines <minutes> (default 15) apart up to the device
//                                clock, inputs 1 to <inputs> (default 8) with values, the
//                                others "x"
//   ADD <text>                   one line as given; "\t" in the text stands for a TAB
//   ENDING END|NONE|DISPLAY      how "DS" ends: with "END" (default), with no "END" and the
//                                device silent afterwards (MODE SILENT), or
//                                "DS" is not answered at all (the display goes on)
class HistoryStore
{
public:
    enum class Ending
    {
        End,
        None,
        Display
    };

    // The lines printed for "DS", without their line ends; empty when "DS" gets no answer.
    QList<QByteArray> answer() const;
    QByteArray control(const QString &arguments, const QDateTime &deviceNow);
    // Without "END" the device hangs: it goes silent after its lines.
    bool hangsAfterAnswer() const { return m_ending == Ending::None; }

    qsizetype size() const { return m_lines.size(); }

private:
    QStringList m_lines;
    Ending m_ending = Ending::End;
};
