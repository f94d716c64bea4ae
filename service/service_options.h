#pragma once

#include <QString>
#include <QTime>
#include <array>

// Program options the service works with (rows of PROGRAMM_PROPERTY). A row that is missing
// leaves its field as it was.
struct ServiceOptions
{
    bool AktiveEMail = false;
    QString EMail_Recipient;
    QString EMail_Sender;
    QString EMail_SMTP;
    qint32 EMail_Port = 0;
    QString EMail_Username;
    QString EMail_Password;
    bool EMail_Auth = false;
    std::array<bool, 5> SendEmailDaily{};
    std::array<QTime, 5> SendTime{};
    bool Mon_Active = false;
    QString Mon_ApiKey;
    QString Mon_Homepage;
    qint32 Mon_UpdateInterval = 0;
};

// Largest emoncms interval in minutes whose timer interval in milliseconds fits 31 bits.
constexpr qint32 maxMonitoringMinutes = 35791;

// Sets the field of option row `id` from its stored (already revealed) text. Returns an error
// text when the value does not parse; the field is then left as it was. Unknown ids are
// ignored.
QString applyOption(ServiceOptions &options, int id, const QString &value);
