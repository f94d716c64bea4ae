#pragma once

#include "desktop/core/options/options_form.h"
#include "shared/ssl_email.h"

#include <QObject>
#include <optional>
#include <thread>

namespace desktop {

// The test mail of the options dialog from the fields as they stand; nothing when no SMTP
// server is set. base carries what the settings add (trusted CA file, time-out).
std::optional<TSSLEmail> TestMailFor(const TOptionsForm &form, TSSLEmail base = {});

// Sends one mail at a time on a worker thread, so that a slow server never freezes the
// window; finished() arrives in the owner's thread. Destroying it stops a running send. The
// options dialog's test mail and the main window's report mails go through it.
class TTestMailSender : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~TTestMailSender() override;

    // False while a mail is still on its way. `kind` as TSSLEmail::SendEmail takes it.
    bool send(TSSLEmail mail, int kind = TSSLEmail::PlainTextKind);
    bool isBusy() const { return busy_; }

signals:
    // error is empty when the server accepted the mail; attached: the crash reports it
    // carried (kind 3).
    void finished(const QString &error, const QStringList &attached);

private:
    std::jthread worker_;
    bool busy_ = false;
};

} // namespace desktop
