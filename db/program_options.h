#pragma once

#include "platform/firebird/transaction.h"
#include "platform/secrets/secret_box.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QTime>
#include <optional>
#include <utility>

namespace db {

// Rows of PROGRAMM_PROPERTY by number.
enum class OptionId : int
{
    SendMail = 1,
    EmailReceiver = 2,
    EmailSender = 3,
    EmailSMTP = 4,
    EmailPort = 5,
    EmailUsername = 6,
    EmailPasswort = 7,
    EmailAuth = 8,
    ScrollbarOldStyle = 9,
    Skin = 10,
    SendWerte1 = 20,
    Email_Zeit1 = 21,
    SendWerte2 = 22,
    Email_Zeit2 = 23,
    SendWerte3 = 24,
    Email_Zeit3 = 25,
    SendWerte4 = 26,
    Email_Zeit4 = 27,
    SendWerte5 = 28,
    Email_Zeit5 = 29,
    MonitoringActivate = 30,
    MonitoringApiKey = 31,
    MonitoringHomepage = 32,
    MonitoringUpdateInterval = 33,
};

struct OptionDefinition
{
    OptionId id;
    QString name; // PROPERTY_NAME as the options dialog writes it
};

// Every row in the order the options dialog writes them.
const QList<OptionDefinition> &optionCatalogue();

// Rows 7 and 31 hold credentials and are stored protected.
bool isProtectedOption(OptionId id);

// The service's reading of yes/no rows (and the main window's for rows 1 and 8): true when the
// first character is T, t, Y or y.
bool readsAsYesLeniently(const QString &value);
// The options dialog's reading (and the main window's for row 9): true only for "True".
bool readsAsYesExactly(const QString &value);
QString yesNoText(bool yes);

// Times of the daily mails are stored as 24-hour "HH:mm:ss", whatever the locale; read
// leniently ("HH:mm" too).
QString formatMailTime(QTime time);
std::optional<QTime> parseMailTime(const QString &text);

// The integer rows (5, 33) as every reader takes them: a decimal integer, blanks around it and
// leading zeros allowed (" 0587" is 587).
std::optional<int> parseOptionInteger(const QString &text);

// Reads and writes PROGRAMM_PROPERTY; protected rows are revealed on reading and protected on
// writing, so their clear value never reaches the table.
class ProgramOptionsStore
{
public:
    explicit ProgramOptionsStore(SecretBox box);

    // Present rows only, by number. A protected row that does not reveal with this key (a
    // database of another installation) throws SecretError, or, given unreadable, is left out
    // and listed there.
    QMap<int, QString> readAll(fb::Transaction &transaction,
                               QList<OptionId> *unreadable = nullptr) const;
    std::optional<QString> read(fb::Transaction &transaction, OptionId id) const;
    void write(fb::Transaction &transaction, OptionId id, const QString &value) const;
    // The statement write() runs, for a caller that runs it in a transaction of its own making.
    std::pair<QString, QVariantList> writeStatement(OptionId id, const QString &value) const;

private:
    SecretBox box_;
};

} // namespace db
