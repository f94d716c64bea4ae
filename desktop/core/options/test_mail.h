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
// dialog; finished() arrives in the owner's thread. Destroying it stops a running send.
class TTestMailSender : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~TTestMailSender() override;

    // False while a mail is still on its way.
    bool send(TSSLEmail mail);
    bool isBusy() const { return busy_; }

signals:
    // error is empty when the server accepted the mail.
    void finished(const QString &error);

private:
    std::jthread worker_;
    bool busy_ = false;
};

} // namespace desktop
