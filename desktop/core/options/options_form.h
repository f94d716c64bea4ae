#pragma once

#include "db/program_options.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTime>
#include <array>

namespace desktop {

// The program options as the options dialog's controls hold them.
struct TOptionsForm
{
    static constexpr int mailTimes = 5;
    static constexpr int minUpdateInterval = 10;
    static inline const QString defaultSkin = QStringLiteral("Office2010Blue");

    bool sendMail = false;
    QString receiver;
    QString sender;
    QString smtpServer;
    int smtpPort = 0;
    QString user;
    QString password;
    bool authentication = false;
    bool scrollbarOldStyle = true;
    QString skin = defaultSkin;
    std::array<bool, mailTimes> sendValues{};
    std::array<QTime, mailTimes> valueTimes{QTime(0, 0), QTime(0, 0), QTime(0, 0), QTime(0, 0),
                                            QTime(0, 0)};
    bool monitoringActive = false;
    QString monitoringApiKey;
    QString monitoringHomepage;
    int monitoringUpdateInterval = 15;

    bool operator==(const TOptionsForm &) const = default;
};

struct OptionsFormRead
{
    TOptionsForm form;
    // One text per stored value the form could not take (it keeps the default instead).
    QStringList errors;
    // Protected rows that do not reveal with this installation's key: shown empty, and kept
    // as stored unless the user types a new value.
    QList<db::OptionId> unreadable;
};

// The form from the stored rows (clear values; the store reveals the protected ones). Yes/no
// rows count only when exactly "True"; a skin counts only when it is one of skins.
OptionsFormRead ReadOptionsForm(const QMap<int, QString> &rows, const QStringList &skins);

// The unreadable protected rows to keep as stored: those whose field (the mail password, the
// API key) the user left as it was.
QList<db::OptionId> KeptUnreadable(const QList<db::OptionId> &unreadable, bool passwordEdited,
                                   bool apiKeyEdited);

// The error shown for a protected row that does not reveal with this installation's key.
QString UnreadableOptionText(db::OptionId id);

// Every row in catalogue order with the text to store ("True"/"False", decimal integers,
// 24-hour times).
QList<QPair<db::OptionId, QString>> OptionsFormRows(const TOptionsForm &form);

// The sorted base names of the "*.skinres" files in folder.
QStringList SkinNames(const QString &folder);

} // namespace desktop
