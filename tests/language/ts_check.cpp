/*
 * Walks a Linguist file with a pull parser and turns each finished message into zero or more
 * problem lines. Start tags fill the context and the current message; the closing message tag
 * hands both to problemsOf. A parse error is added after the problems found up to that point.
 */
#include "ts_check.h"

#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>

namespace {

// Sets make order and repetition irrelevant: "%2: %1" matches "%1, %2". The digits are taken
// greedily, so %10 is one marker and not %1 followed by 0.
QSet<QString> placeholders(const QString &text)
{
    static const QRegularExpression marker(QStringLiteral("%(?:\\d+|n)"));
    QSet<QString> found;
    for (const QRegularExpressionMatch &m : marker.globalMatch(text))
        found.insert(m.captured());
    return found;
}

struct Message
{
    QString source;
    QString type;
    QStringList forms; // one, or one per numerus form
};

QStringList problemsOf(const QString &context, const Message &m)
{
    // Both values go in with one arg call, so a %1 inside the source text is kept and not filled
    // in.
    const QString where = QStringLiteral("%1 / \"%2\": ").arg(context, m.source);
    // A type ends the check: an unfinished message with empty text gives one problem, not two.
    if (!m.type.isEmpty())
        return {where + m.type};
    QStringList problems;
    for (const QString &form : m.forms) {
        if (form.trimmed().isEmpty())
            problems << where + QStringLiteral("empty translation");
        else if (placeholders(form) != placeholders(m.source))
            problems << where + QStringLiteral("placeholders differ in \"%1\"").arg(form);
    }
    // Reached without a translation element, or with a plural message that has no numerusform.
    if (m.forms.isEmpty())
        problems << where + QStringLiteral("no translation");
    return problems;
}

} // namespace

QStringList translationProblems(const QByteArray &tsText)
{
    QXmlStreamReader xml(tsText);
    QStringList problems;
    QString context;
    Message message;
    int messages = 0;
    bool numerus = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const auto name = xml.name();
            if (name == QLatin1String("name")) {
                context = xml.readElementText();
            } else if (name == QLatin1String("message")) {
                message = {};
                numerus = xml.attributes().value(QLatin1String("numerus")) == QLatin1String("yes");
            } else if (name == QLatin1String("source")) {
                message.source = xml.readElementText();
            } else if (name == QLatin1String("translation")) {
                message.type = xml.attributes().value(QLatin1String("type")).toString();
                // A plural message keeps its texts in numerusform children, and readElementText
                // raises an error when it meets a child element.
                if (!numerus)
                    message.forms << xml.readElementText();
            } else if (name == QLatin1String("numerusform")) {
                message.forms << xml.readElementText();
            }
        } else if (xml.isEndElement() && xml.name() == QLatin1String("message")) {
            ++messages;
            problems << problemsOf(context, message);
        }
    }
    if (xml.hasError())
        problems << QStringLiteral("not readable: %1").arg(xml.errorString());
    else if (messages == 0)
        problems << QStringLiteral("no messages");
    return problems;
}
