#pragma once

#include "service/mail_worker.h"
#include "service/service_options.h"
#include "shared/ssl_email.h"

#include <QDateTime>
#include <QObject>
#include <QStringList>
#include <chrono>
#include <functional>

// The sender of one service mail: the SMTP settings of the program options (login only when
// EMail_Auth is set), the fixed sender name, and the body as an empty line and the text.
TSSLEmail serviceMail(const ServiceOptions &options, const QString &caFile,
                      const QString &recipient, const QString &subject, const QString &body);

// Mail sending of the service module, in its main thread: hands copies of each mail to the
// mail worker and turns each result, once it is back in the main thread, into the debug line
// and the LOGGING row. Also the clock of the daily mails.
class ServiceMailer : public QObject
{
    Q_OBJECT

public:
    using Clock = std::function<QDateTime()>;

    explicit ServiceMailer(QObject *parent = nullptr);

    // Never fails towards the caller; the result is reported later.
    void Sendmail(const ServiceOptions &options, const QString &caFile, const QString &recipient,
                  const QString &subject, const QString &body);
    // Mails handed to the worker whose result has not come back yet.
    int pendingMails() const { return pending_; }
    // The service stops: the queued mails get at most `grace` to go out. Answers the failure
    // rows of the mails not sent by then, for the caller to log: only it learns whether the
    // database took them.
    QStringList Stop(std::chrono::milliseconds grace = MailWorker::shutdownGrace);

    QDateTime now() const { return clock_(); }
    void setClock(Clock clock) { clock_ = std::move(clock); }

    MailWorker &worker() { return worker_; }

signals:
    void debugLine(const QString &text);
    // A mail that failed, and why: for the journal too.
    void warningLine(const QString &text);
    void loggingRow(const QString &text);
    // After the rows of one mail.
    void mailReported(bool sent);

private:
    void takeOutcomes();
    // `logRow`: false when the caller logs the failure row.
    void report(const MailOutcome &outcome, bool logRow = true);
    static QString failureRow(const MailOutcome &outcome);

    Clock clock_ = [] {
        return QDateTime::currentDateTime();
    };
    int pending_ = 0;
    MailWorker worker_;
};
