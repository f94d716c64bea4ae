/*
 * Turns mail requests into jobs for a worker, and the worker's outcomes into log lines, rows and a
 * signal. Sendmail counts a mail as pending and posts it; when the worker signals, takeOutcomes
 * fetches what is ready and report counts each mail down again. Stop ends the worker first and
 * then fetches the remaining outcomes itself, without waiting for the queued signal, which would
 * need a running event loop.
 */
#include "service/service_mailer.h"

#include "service/core/service_texts.h"
#include "service/mail_texts.h"

TSSLEmail serviceMail(const ServiceOptions &options, const QString &caFile,
                      const QString &recipient, const QString &subject, const QString &body)
{
    TSSLEmail mail(options.EMail_SMTP, options.EMail_Port,
                   options.EMail_Auth ? options.EMail_Username : QString(),
                   options.EMail_Auth ? options.EMail_Password : QString());
    mail.edSenderName = MailTexts::senderName();
    mail.edSenderEmail = options.EMail_Sender;
    mail.edToEmail = recipient;
    mail.edSubject = subject;
    mail.edBody = {QString(), body};
    mail.caFile = caFile;
    return mail;
}

ServiceMailer::ServiceMailer(QObject *parent)
    : QObject(parent)
{
    // Queued, so takeOutcomes runs from the event loop of this object's thread and not inside the
    // worker's emit; pending_ therefore needs no lock.
    connect(&worker_, &MailWorker::outcomesReady, this, &ServiceMailer::takeOutcomes,
            Qt::QueuedConnection);
}

void ServiceMailer::Sendmail(const ServiceOptions &options, const QString &caFile,
                             const QString &recipient, const QString &subject, const QString &body)
{
    emit debugLine(QStringLiteral("Sendmail: %1, %2, %3").arg(recipient, subject, body));
    emit debugLine(QStringLiteral("Sendmail: 1"));
    // One step up for each post; report takes it back once per outcome, whether the mail was sent
    // or not.
    ++pending_;
    worker_.post({serviceMail(options, caFile, recipient, subject, body), TSSLEmail::PlainTextKind,
                  recipient, subject});
}

void ServiceMailer::takeOutcomes()
{
    // One call may report several mails, and a call that finds no outcome does nothing.
    for (const MailOutcome &outcome : worker_.takeOutcomes())
        report(outcome);
}

QStringList ServiceMailer::Stop(std::chrono::milliseconds grace)
{
    // Stopped before the outcomes are fetched, so that mails finishing within the grace time are
    // reported here too.
    worker_.stop(grace);
    QStringList givenUp;
    for (const MailOutcome &outcome : worker_.takeOutcomes()) {
        // Only given-up mails go without their row, which is returned to the caller instead; a
        // mail that was sent or failed by itself still emits its own.
        report(outcome, !outcome.givenUp);
        if (outcome.givenUp)
            givenUp << failureRow(outcome);
    }
    return givenUp;
}

QString ServiceMailer::failureRow(const MailOutcome &outcome)
{
    return QStringLiteral("%1 %2: %3, %4")
        .arg(ServiceTexts::eMail(), ServiceTexts::sendFailed(), outcome.recipient, outcome.subject);
}

void ServiceMailer::report(const MailOutcome &outcome, bool logRow)
{
    --pending_;
    if (outcome.sent) {
        emit debugLine(QStringLiteral("Sendmail: 2"));
        emit loggingRow(QStringLiteral("%1: %2, %3")
                            .arg(ServiceTexts::eMail(), outcome.recipient, outcome.subject));
    } else {
        // Used only for a mail given up at the stop; one that failed by itself becomes a warning
        // naming recipient and subject.
        const QString line = QStringLiteral("Sendmail: %1").arg(outcome.error);
        // An alarm mail that did not go out is something its operator must learn.
        if (outcome.givenUp)
            emit debugLine(line);
        else
            emit warningLine(QStringLiteral("Sendmail: not sent to %1 (%2): %3")
                                 .arg(outcome.recipient, outcome.subject, outcome.error));
        if (logRow)
            emit loggingRow(failureRow(outcome));
    }
    emit mailReported(outcome.sent);
}
