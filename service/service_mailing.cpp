/*
 * Decides when mails go out and under which subject, and passes them through Sendmail to the
 * mailer. A one-second timer checks the daily slots, and a ten-second timer marks the span in
 * which StateMailsAllowed says no. The constructor starts neither: tiSecond is left to the owner,
 * and the window opens with OpenMailSuppressionWindow. SendStateMail and SendEventMail do not ask
 * StateMailsAllowed themselves.
 */
#include "service/service_mailing.h"

#include "service/core/service_texts.h"
#include "service/daily_mail.h"
#include "service/mail_texts.h"

// Options and device list are held by reference and must outlive this object; changed options
// count from the next mail or tick on.
ServiceMailing::ServiceMailing(const ServiceOptions &options,
                               const TVeridanesList<service::RVeridane> &devices, QString caFile,
                               QObject *parent)
    : QObject(parent)
    , options_(options)
    , devices_(devices)
    , caFile_(std::move(caFile))
{
    tiSecond_.setInterval(1000);
    tiSuspendEMail_.setInterval(10000);
    connect(&tiSecond_, &QTimer::timeout, this, &ServiceMailing::tiSecondTimer);
    connect(&tiSuspendEMail_, &QTimer::timeout, this, &ServiceMailing::tiSuspendEMailTimer);
    connect(&mailer_, &ServiceMailer::debugLine, this, &ServiceMailing::debugLine);
    connect(&mailer_, &ServiceMailer::warningLine, this, &ServiceMailing::warningLine);
    connect(&mailer_, &ServiceMailer::loggingRow, this, &ServiceMailing::loggingRow);
}

void ServiceMailing::Sendmail(const QString &recipient, const QString &subject, const QString &body)
{
    mailer_.Sendmail(options_, caFile_, recipient, subject, body);
}

void ServiceMailing::tiSecondTimer()
{
    // Slot numbers count from 1 and the arrays from 0: number 1 reads SendTime[0].
    for (int n = 1; n <= int(DailySent_.size()); ++n)
        SendDailyEmails(options_.SendTime[size_t(n - 1)], n);
}

void ServiceMailing::SendDailyEmails(QTime Ti, int Nr)
{
    if (Nr < 1 || Nr > int(DailySent_.size()))
        return;
    const auto slot = size_t(Nr - 1);
    const QDateTime now = mailer_.now();
    // A slot without a stored time keeps the zero time: midnight.
    const QTime at = Ti.isValid() ? Ti : QTime(0, 0);
    // The tick comes about sixty times within a due minute; the slot's sent flag goes along so
    // that the minute gives one mail.
    if (!dailyMailDue(options_.SendEmailDaily[slot], at, now.time(), DailySent_[slot]))
        return;
    Sendmail(options_.EMail_Recipient, MailTexts::dailySubject(), dailyReport(devices_, now));
}

bool ServiceMailing::StateMailsAllowed() const
{
    return options_.AktiveEMail && !MailSuppressed();
}

void ServiceMailing::SendStateMail(const QString &body)
{
    Sendmail(options_.EMail_Recipient, ServiceTexts::alarmMailSubject(), body);
}

void ServiceMailing::SendEventMail(bool warning, const QString &body)
{
    Sendmail(options_.EMail_Recipient,
             warning ? ServiceTexts::warningMailSubject() : ServiceTexts::alarmMailSubject(), body);
}

void ServiceMailing::OpenMailSuppressionWindow()
{
    // A running window is not prolonged: opened at 0 s and asked for again at 6 s, it still ends
    // at 10 s.
    if (!tiSuspendEMail_.isActive())
        tiSuspendEMail_.start();
}

void ServiceMailing::tiSuspendEMailTimer()
{
    // The timer would repeat, and its active state is the window itself, so stopping it is what
    // lets state mails out again.
    tiSuspendEMail_.stop();
}
