// The service module's mails: alarm, warning and state mails through Sendmail, and the five
// daily value mails driven by tiSecond.

#include "service/daily_mail.h"
#include "service/mail_texts.h"
#include "service/veridane_srv.h"

void TVeriDane_Srv::SetupMail()
{
    connect(&mailer_, &ServiceMailer::debugLine, this, &TVeriDane_Srv::WriteMsg);
    connect(&mailer_, &ServiceMailer::loggingRow, this, &TVeriDane_Srv::AddLogging);
    connect(&tiSecond_, &QTimer::timeout, this, &TVeriDane_Srv::tiSecondTimer);
}

void TVeriDane_Srv::Sendmail(const QString &recipient, const QString &subject, const QString &body)
{
    mailer_.Sendmail(options_, env_.settings.mailCaFile, recipient, subject, body);
}

void TVeriDane_Srv::tiSecondTimer()
{
    for (int n = 1; n <= int(DailySent_.size()); ++n)
        SendDailyEmails(options_.SendTime[size_t(n - 1)], n);
}

void TVeriDane_Srv::SendDailyEmails(QTime Ti, int Nr)
{
    if (Nr < 1 || Nr > int(DailySent_.size()))
        return;
    const auto slot = size_t(Nr - 1);
    const QDateTime now = mailer_.now();
    // A slot without a stored time keeps the zero time: midnight.
    const QTime at = Ti.isValid() ? Ti : QTime(0, 0);
    if (!dailyMailDue(options_.SendEmailDaily[slot], at, now.time(), DailySent_[slot]))
        return;
    Sendmail(options_.EMail_Recipient, MailTexts::dailySubject(), dailyReport(veridaneList_, now));
}
