/*
 * Builds a test mail from the options form and sends it on a worker thread, one at a time. The
 * outcome returns to the sender object's thread as a queued call, which clears busy_ and emits
 * finished.
 */
#include "desktop/core/options/test_mail.h"

#include "shared/mail_error.h"

#include <QMetaObject>

namespace desktop {

std::optional<TSSLEmail> TestMailFor(const TOptionsForm &form, TSSLEmail base)
{
    if (form.smtpServer.trimmed().isEmpty())
        return std::nullopt;
    TSSLEmail mail = std::move(base);
    mail.edSMTPServer = form.smtpServer;
    mail.edSMTPPort = form.smtpPort;
    // Without authentication both are emptied, so that credentials already in `base` are not used.
    mail.edUserName = form.authentication ? form.user : QString();
    mail.edPassword = form.authentication ? form.password : QString();
    mail.edSenderName = QStringLiteral("Veridane");
    mail.edSenderEmail = form.sender;
    mail.edToEmail = form.receiver;
    mail.edSubject = QStringLiteral("Test Alarm Veridane");
    mail.edBody = {QString(), QStringLiteral("Testalarm")};
    return mail;
}

TTestMailSender::~TTestMailSender()
{
    // The worker uses `this`, so it must end before the object does; the stop request comes first
    // to shorten the wait.
    worker_.request_stop();
    if (worker_.joinable())
        worker_.join();
}

bool TTestMailSender::send(TSSLEmail mail, int kind)
{
    if (busy_)
        return false;
    if (worker_.joinable())
        worker_.join(); // the last one has finished already
    busy_ = true;
    worker_ = std::jthread([this, kind, mail = std::move(mail)](std::stop_token stop) mutable {
        QString error;
        try {
            mail.SendEmail(kind, stop);
        } catch (const MailError &e) {
            error = e.message();
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        }
        // A sender destroyed before this call runs gets no finished signal, as Qt drops its queued
        // calls.
        QMetaObject::invokeMethod(
            this,
            [this, error, attached = mail.attachedFiles()] {
                busy_ = false;
                emit finished(error, attached);
            },
            Qt::QueuedConnection);
    });
    return true;
}

} // namespace desktop
