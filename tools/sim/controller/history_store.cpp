/*
 * Holds the history as finished text lines and changes it by text commands. control splits off the
 * first word, ignoring its case, hands the rest to that word's branch and returns one OK or ERR
 * line. answer puts the header before the stored lines and closes them according to the ending set
 * earlier; the Display ending yields an empty list but keeps the lines.
 */
#include "tools/sim/controller/history_store.h"

namespace {

QByteArray reply(const QString &text)
{
    return text.toUtf8() + '\n';
}

} // namespace

QList<QByteArray> HistoryStore::answer() const
{
    if (m_ending == Ending::Display)
        return {};
    QList<QByteArray> out{QByteArrayLiteral("Datum\tE1\tE2\tE3\tE4\tE5\tE6\tE7\tE8")};
    for (const QString &line : m_lines)
        out.append(line.toLatin1());
    if (m_ending == Ending::End)
        out.append(QByteArrayLiteral("END"));
    return out;
}

QByteArray HistoryStore::control(const QString &arguments, const QDateTime &deviceNow)
{
    const QString trimmed = arguments.trimmed();
    const QString word = trimmed.section(QLatin1Char(' '), 0, 0).toUpper();
    // Everything after the first blank stays together, so "ADD a b" stores "a b".
    const QString rest = trimmed.section(QLatin1Char(' '), 1);
    if (word.isEmpty())
        return reply(QStringLiteral("OK %1").arg(m_lines.size()));
    if (word == QLatin1String("CLEAR")) {
        m_lines.clear();
        return reply(QStringLiteral("OK"));
    }
    if (word == QLatin1String("ADD")) {
        m_lines.append(QString(rest).replace(QLatin1String("\\t"), QLatin1String("\t")));
        return reply(QStringLiteral("OK"));
    }
    if (word == QLatin1String("ENDING")) {
        const QString how = rest.trimmed().toUpper();
        if (how == QLatin1String("END"))
            m_ending = Ending::End;
        else if (how == QLatin1String("NONE"))
            m_ending = Ending::None;
        else if (how == QLatin1String("DISPLAY"))
            m_ending = Ending::Display;
        else
            return reply(QStringLiteral("ERR END, NONE or DISPLAY expected"));
        return reply(QStringLiteral("OK"));
    }
    if (word == QLatin1String("GENERATE")) {
        const QStringList numbers = rest.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        bool countOk = false;
        bool inputsOk = true;
        // value(0) is an empty string when no number was given, so a bare GENERATE fails the
        // conversion and gets the ERR reply.
        const int count = numbers.value(0).toInt(&countOk);
        bool stepOk = true;
        const int inputs = numbers.size() > 1 ? numbers.at(1).toInt(&inputsOk) : 8;
        const int minutes = numbers.size() > 2 ? numbers.at(2).toInt(&stepOk) : 15;
        if (!countOk || !inputsOk || !stepOk || count < 0 || inputs < 0 || inputs > 8 ||
            minutes < 1)
            return reply(QStringLiteral("ERR GENERATE <n> [<inputs 0 to 8> [<minutes>]] expected"));
        const QDateTime last = deviceNow.addSecs(-deviceNow.time().second());
        for (int i = count - 1; i >= 0; --i) {
            QString line =
                last.addSecs(-qint64(i) * minutes * 60).toString(QStringLiteral("dd.MM. HH:mm"));
            // The whole part names the input and the decimals the line: with 2 inputs and i = 5
            // the line holds 1.05, 2.05 and six "x".
            for (int k = 1; k <= 8; ++k)
                line += k <= inputs ? QStringLiteral("\t%1").arg(k + (i % 100) / 100.0, 0, 'f', 2)
                                    : QStringLiteral("\tx");
            m_lines.append(line);
        }
        return reply(QStringLiteral("OK %1").arg(m_lines.size()));
    }
    return reply(QStringLiteral("ERR unknown HISTORY word \"%1\"").arg(word));
}
