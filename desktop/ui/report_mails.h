#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QAction;
class QDialog;
class QMenu;
class QWidget;
class SecretBox;
class TSSLEmail;

namespace desktop {

class TUserDialogs;
class TTestMailSender;

// The menu "E-&Mail senden...": fault and idea reports through the support mailbox and the
// crash reports of the program's "Exception" folder through their own account. The mails go
// out on a worker thread; the window stays usable meanwhile and shows the result when the
// server has answered.
class TReportMails : public QObject
{
    Q_OBJECT

public:
    struct Hooks
    {
        QString programFolder; // veridane.ini with the mailboxes, and Exception/
        std::function<const SecretBox *()> secrets;
        std::shared_ptr<TUserDialogs> dialogs;
        std::function<int(QDialog &)> runModal;
    };

    TReportMails(QWidget *window, Hooks hooks);
    ~TReportMails() override;

    void addEntries(QMenu *file);
    void retranslate();

    void aclEmailSendFaultExecute();
    void aclEmailSendIdeaExecute();
    void aclEmailSendExceptionExecute();
    // Start the mail; the result follows with mailFinished.
    void SendReportMail(const QString &address, const QString &subject, const QString &description);
    void SendExceptionFiles();

    QAction *aclEmailSendFault() const { return aclEmailSendFault_; }
    QAction *aclEmailSendIdea() const { return aclEmailSendIdea_; }
    QAction *aclEmailSendException() const { return aclEmailSendException_; }
    bool isSending() const;

signals:
    // After the result was shown: whether the server took the mail.
    void mailFinished(bool sent);

private:
    enum class Purpose
    {
        Report,
        CrashReports,
    };
    void reportBy(bool bug);
    void start(TSSLEmail mail, int kind, Purpose purpose);
    void finish(const QString &error, const QStringList &attached);
    void fail(const QString &reason);
    QString exceptionFolder() const;

    QWidget *window_;
    Hooks hooks_;
    std::unique_ptr<TTestMailSender> sender_;
    Purpose purpose_ = Purpose::Report;
    QMenu *miEmail_ = nullptr;
    QAction *aclEmailSendFault_ = nullptr;
    QAction *aclEmailSendIdea_ = nullptr;
    QAction *aclEmailSendException_ = nullptr;
};

} // namespace desktop
