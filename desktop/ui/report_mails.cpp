/*
 * Carries a report from the menu to the mail server. An action shows TdlgReport or asks for
 * confirmation; SendReportMail or SendExceptionFiles then builds the mail from the settings in the
 * program folder, start hands it to sender_, and finish takes up the result. Report errors while
 * building and failures while sending meet in fail. While a mail is on its way the three actions
 * are disabled, and purpose_ remembers its kind for finish, whose arguments do not name it.
 */
#include "desktop/ui/report_mails.h"

#include "desktop/core/app/startup_decisions.h"
#include "desktop/core/options/test_mail.h"
#include "desktop/core/report/report_mail.h"
#include "desktop/ui/report_dialog.h"
#include "desktop/ui/user_dialogs.h"
#include "platform/crash_report/crash_handler.h"
#include "platform/logging/logger.h"
#include "platform/settings/settings.h"

#include <QAction>
#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>

namespace desktop {

TReportMails::TReportMails(QWidget *window, Hooks hooks)
    : QObject(window)
    , window_(window)
    , hooks_(std::move(hooks))
    , sender_(std::make_unique<TTestMailSender>())
{
    // Filled in once here, so reportBy can call runModal without testing it.
    if (!hooks_.runModal)
        hooks_.runModal = [](QDialog &dialog) {
            return dialog.exec();
        };
    aclEmailSendFault_ = new QAction(this);
    aclEmailSendFault_->setObjectName(QStringLiteral("aclEmailSendFault"));
    aclEmailSendIdea_ = new QAction(this);
    aclEmailSendIdea_->setObjectName(QStringLiteral("aclEmailSendIdea"));
    aclEmailSendException_ = new QAction(this);
    aclEmailSendException_->setObjectName(QStringLiteral("aclEmailSendException"));
    connect(aclEmailSendFault_, &QAction::triggered, this, &TReportMails::aclEmailSendFaultExecute);
    connect(aclEmailSendIdea_, &QAction::triggered, this, &TReportMails::aclEmailSendIdeaExecute);
    connect(aclEmailSendException_, &QAction::triggered, this,
            &TReportMails::aclEmailSendExceptionExecute);
    connect(sender_.get(), &TTestMailSender::finished, this, &TReportMails::finish);
}

// Defined here, where TTestMailSender is a complete type: the header only declares it, and
// unique_ptr needs the full type to delete it.
TReportMails::~TReportMails() = default;

void TReportMails::addEntries(QMenu *file)
{
    miEmail_ = file->addMenu(QString());
    miEmail_->addAction(aclEmailSendFault_);
    miEmail_->addAction(aclEmailSendIdea_);
    miEmail_->addAction(aclEmailSendException_);
}

// The actions and the submenu are created without text, so this must run after addEntries to give
// them one, and again after a change of language.
void TReportMails::retranslate()
{
    if (miEmail_)
        miEmail_->setTitle(tr("E-&Mail senden..."));
    aclEmailSendFault_->setText(tr("&Fehler melden"));
    aclEmailSendIdea_->setText(tr("&Idee melden"));
    aclEmailSendException_->setText(tr("&Exception-Dateien senden"));
}

bool TReportMails::isSending() const
{
    return sender_->isBusy();
}

QString TReportMails::exceptionFolder() const
{
    return crash::exceptionFolder(hooks_.programFolder);
}

void TReportMails::aclEmailSendFaultExecute()
{
    reportBy(true);
}

void TReportMails::aclEmailSendIdeaExecute()
{
    reportBy(false);
}

void TReportMails::reportBy(bool bug)
{
    if (!hooks_.dialogs)
        return;
    TdlgReport dialog(bug ? TdlgReport::Kind::Bug : TdlgReport::Kind::NewFeature, *hooks_.dialogs,
                      window_);
    if (hooks_.runModal(dialog) != QDialog::Accepted)
        return;
    // The fields are read while the dialog still lives on the stack; accepting it only hides it.
    SendReportMail(dialog.edEMailAddress().text(), bug ? tr("Fehlerbericht") : tr("Eine neue Idee"),
                   dialog.meDescription().toPlainText());
}

void TReportMails::aclEmailSendExceptionExecute()
{
    if (!hooks_.dialogs)
        return;
    const QString folder = QDir::toNativeSeparators(exceptionFolder() + u'/');
    if (!hooks_.dialogs->confirm(
            window_,
            tr("Wollen sie die Exception-Dateien im Verzeichnis %1 wirklich senden?").arg(folder)))
        return;
    // The folder is searched after the question, so files written while it was open count too.
    if (exceptionFiles(exceptionFolder()).isEmpty()) {
        hooks_.dialogs->warning(window_, tr("Es wurden keine Exception-Dateien gefunden."));
        return;
    }
    SendExceptionFiles();
}

void TReportMails::SendReportMail(const QString &address, const QString &subject,
                                  const QString &description)
{
    // Settings and secrets are fetched anew for each mail. On a ReportMailError fail runs at once,
    // so mailFinished(false) comes before this method returns, and start has not touched the
    // actions or the cursor.
    try {
        start(ReportMailFor(VeridaneSettings::loadFromFolder(hooks_.programFolder),
                            hooks_.secrets ? hooks_.secrets() : nullptr, GetFileVersionText(),
                            address, subject, description),
              TSSLEmail::PlainTextKind, Purpose::Report);
    } catch (const ReportMailError &e) {
        fail(QString::fromUtf8(e.what()));
    }
}

void TReportMails::SendExceptionFiles()
{
    try {
        start(ExceptionFilesMailFor(VeridaneSettings::loadFromFolder(hooks_.programFolder),
                                    hooks_.secrets ? hooks_.secrets() : nullptr,
                                    GetFileVersionText(), tr("Exception-Dateien"),
                                    exceptionFolder()),
              TSSLEmail::CrashReportKind, Purpose::CrashReports);
    } catch (const ReportMailError &e) {
        fail(QString::fromUtf8(e.what()));
    }
}

void TReportMails::start(TSSLEmail mail, int kind, Purpose purpose)
{
    if (!sender_->send(std::move(mail), kind))
        return; // the mail before is still on its way; its result follows
    // Set only once the sender has taken the mail. If crash reports are refused while a fault
    // report is on its way, purpose_ stays Report and finish deletes no files.
    purpose_ = purpose;
    for (QAction *action : {aclEmailSendFault_, aclEmailSendIdea_, aclEmailSendException_})
        action->setEnabled(false);
    // Override cursors form a stack, so this one needs exactly one restore, which finish makes.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

void TReportMails::finish(const QString &error, const QStringList &attached)
{
    // Undone before the result is looked at: success and failure both leave the menu usable, and
    // no message box appears under the wait cursor.
    QGuiApplication::restoreOverrideCursor();
    for (QAction *action : {aclEmailSendFault_, aclEmailSendIdea_, aclEmailSendException_})
        action->setEnabled(true);
    if (!error.isEmpty()) {
        fail(error);
        return;
    }
    logging::logInfo(
        purpose_ == Purpose::CrashReports
            ? QStringLiteral("Crash report mail sent with %1 file(s)").arg(attached.size())
            : QStringLiteral("Report mail sent"));
    if (hooks_.dialogs)
        hooks_.dialogs->information(window_, tr("Sender der E-Mail war erfolgreich."));
    // Only what the mail carried goes; a report written meanwhile waits for the next mail.
    if (purpose_ == Purpose::CrashReports)
        deleteSentExceptionFiles(attached);
    emit mailFinished(true);
}

// The reason goes to the log only; the user sees the same short text whatever the cause. Without
// dialogs the signal still tells the outcome.
void TReportMails::fail(const QString &reason)
{
    logging::logError(QStringLiteral("Report mail not sent: %1").arg(reason));
    if (hooks_.dialogs)
        hooks_.dialogs->error(window_, tr("Senden Fehlgeschlagen"));
    emit mailFinished(false);
}

} // namespace desktop
