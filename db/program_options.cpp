/*
 * Keeps program options as numbered text rows and converts such texts to and from typed values.
 * Credentials pass through the SecretBox on the way: the store reveals them after reading and
 * protects them before a statement is built. The store neither begins nor commits a transaction,
 * so a write counts only once the caller commits. It hands out plain strings, and the caller picks
 * the parsing function that suits the row.
 */
#include "db/program_options.h"

namespace db {

// Built on the first call and shared afterwards, so the reference stays valid. writeStatement
// takes the row names from here.
const QList<OptionDefinition> &optionCatalogue()
{
    static const QList<OptionDefinition> catalogue = {
        {OptionId::SendMail, QStringLiteral("SendMail")},
        {OptionId::EmailReceiver, QStringLiteral("EmailReceiver")},
        {OptionId::EmailSender, QStringLiteral("EmailSender")},
        {OptionId::EmailSMTP, QStringLiteral("EmailSMTP")},
        {OptionId::EmailPort, QStringLiteral("EmailPort")},
        {OptionId::EmailUsername, QStringLiteral("EmailUsername")},
        {OptionId::EmailPasswort, QStringLiteral("EmailPasswort")},
        {OptionId::EmailAuth, QStringLiteral("EmailAuth")},
        {OptionId::ScrollbarOldStyle, QStringLiteral("ScrollbarOldStyle")},
        {OptionId::Skin, QStringLiteral("Skin")},
        {OptionId::SendWerte1, QStringLiteral("SendWerte1")},
        {OptionId::Email_Zeit1, QStringLiteral("Email_Zeit1")},
        {OptionId::SendWerte2, QStringLiteral("SendWerte2")},
        {OptionId::Email_Zeit2, QStringLiteral("Email_Zeit2")},
        {OptionId::SendWerte3, QStringLiteral("SendWerte3")},
        {OptionId::Email_Zeit3, QStringLiteral("Email_Zeit3")},
        {OptionId::SendWerte4, QStringLiteral("SendWerte4")},
        {OptionId::Email_Zeit4, QStringLiteral("Email_Zeit4")},
        {OptionId::SendWerte5, QStringLiteral("SendWerte5")},
        {OptionId::Email_Zeit5, QStringLiteral("Email_Zeit5")},
        {OptionId::MonitoringActivate, QStringLiteral("Monitoring: Activate")},
        {OptionId::MonitoringApiKey, QStringLiteral("Monitoring: API-Key")},
        {OptionId::MonitoringHomepage, QStringLiteral("Monitoring: Homepage")},
        {OptionId::MonitoringUpdateInterval, QStringLiteral("Monitoring: Update Interval")},
    };
    return catalogue;
}

// Reading and writing both depend on this answer. Adding an id changes how its stored rows are
// read: a clear value already in the table would then go to reveal.
bool isProtectedOption(OptionId id)
{
    return id == OptionId::EmailPasswort || id == OptionId::MonitoringApiKey;
}

// "True", "yes" and even "Yellow" count as yes, while " True" does not because of its leading
// blank. The empty check must come first, since front() needs a character.
bool readsAsYesLeniently(const QString &value)
{
    return !value.isEmpty() && QStringLiteral("TtYy").contains(value.front());
}

bool readsAsYesExactly(const QString &value)
{
    return value == QLatin1String("True");
}

// Both readers agree on these spellings: "True" passes the exact comparison and starts with T,
// "False" fails both tests.
QString yesNoText(bool yes)
{
    return yes ? QStringLiteral("True") : QStringLiteral("False");
}

// An invalid time gives an empty string, which parseMailTime turns into nullopt.
QString formatMailTime(QTime time)
{
    return time.toString(QStringLiteral("HH:mm:ss"));
}

std::optional<QTime> parseMailTime(const QString &text)
{
    const QString t = text.trimmed();
    // The first format that fits the whole text wins: "7:30" fails the first for want of seconds
    // and matches the second.
    for (const auto *format : {"H:mm:ss", "H:mm", "H:mm:ss.zzz"}) {
        const QTime time = QTime::fromString(t, QLatin1String(format));
        if (time.isValid())
            return time;
    }
    return std::nullopt;
}

// Empty text, trailing letters and values beyond the range of int all give nullopt, so a caller
// can tell them from a stored 0.
std::optional<int> parseOptionInteger(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    return ok ? std::optional(value) : std::nullopt;
}

ProgramOptionsStore::ProgramOptionsStore(SecretBox box)
    : box_(std::move(box))
{}

QMap<int, QString> ProgramOptionsStore::readAll(fb::Transaction &transaction,
                                                QList<OptionId> *unreadable) const
{
    QMap<int, QString> values;
    const fb::Rows rows = transaction.query(
        QStringLiteral("SELECT ID, PROPERTY_VALUE FROM PROGRAMM_PROPERTY ORDER BY ID"));
    for (const fb::Row &row : rows) {
        const int id = row.at(0).toInt();
        const QString stored = row.at(1).toString();
        // The cast also holds for numbers the enum does not list, as its underlying type is fixed
        // to int; such rows are returned as stored.
        if (!isProtectedOption(OptionId(id))) {
            values.insert(id, stored);
            continue;
        }
        // Without a list, the first failure ends the whole read. With one, the id is absent from
        // the result, so a caller must look at the list before taking an absent id as never set.
        try {
            values.insert(id, box_.reveal(stored));
        } catch (const SecretError &) {
            if (!unreadable)
                throw;
            unreadable->append(OptionId(id));
        }
    }
    return values;
}

// A missing row and a NULL value both give nullopt. A protected value that cannot be revealed
// throws SecretError, as there is no list to put it in.
std::optional<QString> ProgramOptionsStore::read(fb::Transaction &transaction, OptionId id) const
{
    const QVariant v = transaction.queryValue(
        QStringLiteral("SELECT PROPERTY_VALUE FROM PROGRAMM_PROPERTY WHERE ID = ?"), {int(id)});
    if (fb::isNull(v))
        return std::nullopt;
    return isProtectedOption(id) ? box_.reveal(v.toString()) : v.toString();
}

void ProgramOptionsStore::write(fb::Transaction &transaction, OptionId id,
                                const QString &value) const
{
    const auto [sql, params] = writeStatement(id, value);
    transaction.execute(sql, params);
}

std::pair<QString, QVariantList> ProgramOptionsStore::writeStatement(OptionId id,
                                                                     const QString &value) const
{
    // The number stands in as the name for an id the catalogue does not have.
    QString name = QString::number(int(id));
    for (const auto &definition : optionCatalogue())
        if (definition.id == id)
            name = definition.name;
    // Protected before the statement is handed out, so a caller that runs it itself never has the
    // clear value among the parameters.
    const QString stored = isProtectedOption(id) ? box_.protect(value) : value;
    // Without a MATCHING clause Firebird matches by primary key, so writing an existing option
    // replaces its row.
    return {QStringLiteral("UPDATE OR INSERT INTO PROGRAMM_PROPERTY "
                           "(ID, PROPERTY_NAME, PROPERTY_VALUE) VALUES (?, ?, ?)"),
            {int(id), name, stored}};
}

} // namespace db
