#pragma once

#include "service/service_mailer.h"
#include "service/service_options.h"
#include "shared/service_records.h"

#include <QObject>
#include <QTime>
#include <QTimer>
#include <array>

// The service's mails: every mail through Sendmail, the five daily value mails driven by
// tiSecond, and the suppression window (tiSuspendEMail) that holds back state mails while the
// links are opened or closed. Reads the program options and the device list it is given.
class ServiceMailing : public QObject
{
    Q_OBJECT

public:
    ServiceMailing(const ServiceOptions &options, const TVeridanesList<service::RVeridane> &devices,
                   QString caFile, QObject *parent = nullptr);

    // Hands the mail to the mail thread and never fails; the LOGGING row follows when the
    // result is back. The callers check AktiveEMail and the suppression window.
    void Sendmail(const QString &recipient, const QString &subject, const QString &body);
    void SendDailyEmails(QTime Ti, int Nr);
    void tiSecondTimer();
    // Every load of the device configuration lets the current minute's daily mails go again.
    void ClearDailySent() { DailySent_.fill(false); }

    // State mails: on, and outside the window after a load, reload or stop.
    bool StateMailsAllowed() const;
    void SendStateMail(const QString &body);
    void SendEventMail(bool warning, const QString &body);
    void OpenMailSuppressionWindow();
    void tiSuspendEMailTimer();
    bool MailSuppressed() const { return tiSuspendEMail_.isActive(); }

    QTimer &tiSecond() { return tiSecond_; }
    QTimer &tiSuspendEMail() { return tiSuspendEMail_; }
    ServiceMailer &Mailer() { return mailer_; }

signals:
    void debugLine(const QString &text);
    void warningLine(const QString &text);
    void loggingRow(const QString &text);

private:
    const ServiceOptions &options_;
    const TVeridanesList<service::RVeridane> &devices_;
    QString caFile_;
    std::array<bool, 5> DailySent_{};
    QTimer tiSecond_;
    QTimer tiSuspendEMail_;
    ServiceMailer mailer_;
};
