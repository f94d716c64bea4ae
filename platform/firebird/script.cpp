/*
 * Cuts an SQL script into statements with a small scanner and runs them in order inside a
 * transaction. The whole script is split before the first statement runs, so a change of
 * terminator is settled by the scanner and does not reach the server. The scanner walks the text
 * once through advance(), which keeps position and line number in step. runScript carries out
 * COMMIT and ROLLBACK on the Transaction object and sends the other statements to the server,
 * naming the script line when one fails.
 */
#include "platform/firebird/script.h"

#include "platform/firebird/database.h"

#include <QRegularExpression>

namespace fb {

namespace {

class ScriptScanner
{
public:
    // Keeps a reference to the text, which must outlive the scanner. The terminator must not be
    // empty, since an empty one matches anywhere without moving forward.
    ScriptScanner(const QString &text, QString terminator)
        : text_(text)
        , terminator_(std::move(terminator))
    {}

    QList<ScriptStatement> statements()
    {
        QList<ScriptStatement> out;
        while (pos_ < text_.size()) {
            const int line = skipBlank();
            // A comment ahead of a statement is not blank space: it stays in the statement's text,
            // and line is then the line where that comment begins.
            const qsizetype start = pos_;
            const qsizetype end = scanToTerminator();
            const QString sql = text_.mid(start, end - start).trimmed();
            if (!sql.isEmpty() && !applyDirective(sql))
                out.append({sql, line});
        }
        return out;
    }

private:
    // Skips white space between statements; returns the line where the next one begins.
    int skipBlank()
    {
        while (pos_ < text_.size() && text_.at(pos_).isSpace())
            advance();
        return line_;
    }

    void advance()
    {
        if (text_.at(pos_) == QLatin1Char('\n'))
            ++line_;
        ++pos_;
    }

    bool at(const QString &s) const { return QStringView(text_).mid(pos_).startsWith(s); }

    void skipUntil(const QString &closing)
    {
        while (pos_ < text_.size() && !at(closing))
            advance();
        for (qsizetype i = 0; i < closing.size() && pos_ < text_.size(); ++i)
            advance();
    }

    void skipQuoted(QChar quote)
    {
        advance();
        while (pos_ < text_.size()) {
            const QChar c = text_.at(pos_);
            advance();
            // In 'it''s' the quote after t is followed by another, so both are passed and the scan
            // goes on; the quote after s stands alone and ends the literal.
            if (c == quote) {
                if (pos_ < text_.size() && text_.at(pos_) == quote)
                    advance(); // doubled quote inside the literal
                else
                    return;
            }
        }
    }

    // Moves past the statement and its terminator; returns where the statement text ends.
    qsizetype scanToTerminator()
    {
        while (pos_ < text_.size()) {
            // Tested only outside quotes and comments, because the branches below skip those
            // whole; the semicolon in 'a;b' is not seen here.
            if (at(terminator_)) {
                const qsizetype end = pos_;
                for (qsizetype i = 0; i < terminator_.size(); ++i)
                    advance();
                return end;
            }
            const QChar c = text_.at(pos_);
            if (c == QLatin1Char('\'') || c == QLatin1Char('"'))
                skipQuoted(c);
            else if (at(QStringLiteral("--")))
                skipUntil(QStringLiteral("\n"));
            else if (at(QStringLiteral("/*")))
                skipUntil(QStringLiteral("*/"));
            else
                advance();
        }
        return pos_;
    }

    // isql's own commands: SET TERM changes the terminator, the others mean nothing here.
    bool applyDirective(const QString &sql)
    {
        // With ; in force, SET TERM !! ; arrives here as SET TERM !! and captures !!. The way
        // back, SET TERM ; !!, is cut at !! and captures ;.
        static const QRegularExpression setTerm(QStringLiteral("^SET\\s+TERM\\s+(\\S+)$"),
                                                QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression isqlSet(
            QStringLiteral("^SET\\s+(SQL\\s+DIALECT|NAMES|AUTODDL|LIST|ECHO|BAIL|STATS|COUNT)\\b"),
            QRegularExpression::CaseInsensitiveOption);
        if (const auto m = setTerm.match(sql); m.hasMatch()) {
            terminator_ = m.captured(1);
            return true;
        }
        return isqlSet.match(sql).hasMatch();
    }

    const QString &text_;
    QString terminator_;
    qsizetype pos_ = 0;
    int line_ = 1;
};

bool isCommit(const QString &sql)
{
    return sql.compare(QLatin1String("COMMIT"), Qt::CaseInsensitive) == 0 ||
           sql.compare(QLatin1String("COMMIT WORK"), Qt::CaseInsensitive) == 0;
}

bool isRollback(const QString &sql)
{
    return sql.compare(QLatin1String("ROLLBACK"), Qt::CaseInsensitive) == 0 ||
           sql.compare(QLatin1String("ROLLBACK WORK"), Qt::CaseInsensitive) == 0;
}

bool isSchemaChange(const QString &sql)
{
    // Leading comments are passed over because the scanner leaves them in the statement. The dot
    // matches line breaks, so a block comment may span lines.
    static const QRegularExpression ddl(
        QStringLiteral("^(\\s|/\\*.*?\\*/|--[^\\n]*\\n)*(CREATE|ALTER|DROP|RECREATE|DECLARE|"
                       "COMMENT|GRANT|REVOKE|SET\\s+GENERATOR)\\b"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    return ddl.match(sql).hasMatch();
}

} // namespace

QList<ScriptStatement> splitScript(const QString &script, const QString &terminator)
{
    return ScriptScanner(script, terminator).statements();
}

ScriptResult runScript(Database &db, const QString &script, const ScriptOptions &options)
{
    ScriptResult result;
    Transaction tr = db.begin();
    for (const ScriptStatement &st : splitScript(script, options.terminator)) {
        if (isCommit(st.sql) || isRollback(st.sql)) {
            // These run outside the try block, so a failing commit or rollback reaches the caller
            // even when stopOnError is false, and neither counts as executed.
            isCommit(st.sql) ? tr.commit() : tr.rollback();
            tr = db.begin();
            continue;
        }
        try {
            tr.execute(st.sql);
            ++result.executed;
            if (options.autoCommitDdl && isSchemaChange(st.sql))
                tr.commitRetaining();
        } catch (const Error &e) {
            const QString message =
                QStringLiteral("script line %1: %2").arg(st.line).arg(e.message());
            // A lost connection ends the run even while errors are being collected, because the
            // open transaction is gone with it.
            if (options.stopOnError || e.connectionLost())
                throw Error(message, e.gdsCode(), e.sqlCode(), e.connectionLost());
            result.errors << message;
        }
    }
    tr.commit();
    return result;
}

} // namespace fb
