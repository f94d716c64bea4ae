/*
 * Formats names, subjects, dates and address lists as header text. Text outside printable ASCII
 * goes through encodedWords, which cuts its UTF-8 form into pieces and puts each on a line of its
 * own; foldedListHeader must therefore expect items that already contain line breaks. Only
 * foldedListHeader writes the header's name, the other functions return bare values.
 */
#include "shared/mail_header.h"

#include <QLocale>
#include <algorithm>
#include <cstdlib>

namespace {

constexpr qsizetype foldWidth = 78;
// Encoded words stay within 75 characters: "=?UTF-8?B?" + 60 base64 characters + "?=".
constexpr qsizetype bytesPerEncodedWord = 45;
// Longer plain subjects are encoded so that they can be folded.
constexpr qsizetype maxPlainLength = 900;

bool isPrintableAscii(const QString &text)
{
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return false;
    return true;
}

// Cuts UTF-8 bytes into pieces of at most `limit` bytes without splitting a character.
QList<QByteArray> utf8Pieces(const QByteArray &utf8, qsizetype limit)
{
    QList<QByteArray> pieces;
    qsizetype start = 0;
    while (start < utf8.size()) {
        qsizetype end = std::min(start + limit, utf8.size());
        // A byte of the form 10xxxxxx continues a character, so the cut moves back to that
        // character's first byte. With 44 ASCII letters and a two-byte character, byte 45 is such
        // a byte and the pieces get 44 and 2 bytes.
        while (end < utf8.size() && end > start && (uchar(utf8[end]) & 0xC0) == 0x80)
            --end;
        pieces << utf8.mid(start, end - start);
        start = end;
    }
    return pieces;
}

QByteArray encodedWords(const QString &text)
{
    QList<QByteArray> words;
    for (const QByteArray &piece : utf8Pieces(text.toUtf8(), bytesPerEncodedWord))
        words << "=?UTF-8?B?" + piece.toBase64() + "?=";
    // Readers drop the white space between neighbouring encoded words, so the folds do not show in
    // the text.
    return words.join("\r\n ");
}

} // namespace

QByteArray encodePhrase(const QString &text)
{
    if (!isPrintableAscii(text) || text.contains(QLatin1String("=?")))
        return encodedWords(text);
    static const QString specials = QStringLiteral("()<>[]:;@\\,.\"");
    bool needsQuotes = text.trimmed() != text || text.contains(QLatin1String("  "));
    for (const QChar c : text)
        needsQuotes = needsQuotes || specials.contains(c);
    if (!needsQuotes)
        return text.toLatin1();
    QByteArray quoted = "\"";
    for (const QChar c : text) {
        if (c == u'"' || c == u'\\')
            quoted += '\\';
        quoted += char(c.unicode());
    }
    return quoted + '"';
}

QByteArray encodeUnstructured(const QString &text)
{
    if (isPrintableAscii(text) && text.size() <= maxPlainLength &&
        !text.contains(QLatin1String("=?")))
        return text.toLatin1();
    return encodedWords(text);
}

QByteArray mailDate(const QDateTime &time)
{
    const QLocale c = QLocale::c();
    const int offset = time.offsetFromUtc() / 60;
    // The sign is written separately because / and % on a negative offset would give negative
    // parts: -210 minutes becomes -0330.
    const int absolute = std::abs(offset);
    return c.toString(time, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss")).toLatin1() + ' ' +
           (offset < 0 ? '-' : '+') + QByteArray::number(absolute / 60).rightJustified(2, '0') +
           QByteArray::number(absolute % 60).rightJustified(2, '0');
}

QByteArray foldedListHeader(const QByteArray &name, const QList<QByteArray> &items)
{
    QByteArray header = name + ':';
    qsizetype lineLength = header.size();
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QByteArray item = items[i] + (i + 1 < items.size() ? "," : "");
        // Only the item's text up to its own first fold must fit on the current line. At length 60
        // an item of 17 fits, 60 + 1 + 17 = 78, and one of 18 starts a new line.
        const qsizetype firstLine = item.indexOf('\r') < 0 ? item.size() : item.indexOf('\r');
        if (i > 0 && lineLength + 1 + firstLine > foldWidth) {
            header += "\r\n";
            lineLength = 0;
        }
        header += ' ' + item;
        const qsizetype lastBreak = header.lastIndexOf('\n');
        lineLength = lastBreak < 0 ? header.size() : header.size() - lastBreak - 1;
    }
    return header;
}
