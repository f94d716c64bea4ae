#pragma once

#include <QCoreApplication>
#include <QString>

// Texts of the service's own mails that are not device event texts.
class MailTexts
{
    Q_DECLARE_TR_FUNCTIONS(MailTexts)

public:
    static QString dailySubject() { return tr("Veridane Messwerte"); }
    // The sender's display name of every service mail.
    static QString senderName() { return QStringLiteral("Vyk-Veridane-Visual"); }
};
