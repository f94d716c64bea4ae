/*
 * Sends reports through TReportMails to a TLS mail server on this machine, and checks what
 * arrives, what the user is told and which crash report files remain. The sending tests write a
 * settings file into a temporary program folder, build the object with hooks that supply the
 * secret box, the message boxes and the answers in the report dialog, then trigger a menu action.
 * The outcome comes back through the mailFinished signal, so the spy on it must exist before the
 * trigger. Settings and crash report files must also be in place by then.
 */
#include "desktop/ui/report_dialog.h"
#include "desktop/ui/report_mails.h"
#include "platform/secrets/secret_box.h"
#include "platform/settings/settings.h"
#include "recording_dialogs.h"
#include "smtp_test_server.h"
#include "test_certificates.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using desktop::TReportMails;
using desktop_testing::RecordingDialogs;
using testing_support::SmtpTestServer;
using testing_support::TestCertificateAuthority;

namespace {

const QString supportPassword = QStringLiteral("Support-Geheim-4711");
const QString crashPassword = QStringLiteral("Absturz-Geheim-0815");

// A program folder whose veridane.ini names both mailboxes on one loopback server.
class ReportMailsTest : public ::testing::Test
{
protected:
    ReportMailsTest()
        : certificate(
              authority.issue(QStringLiteral("localhost"),
                              {QStringLiteral("DNS:localhost"), QStringLiteral("IP:127.0.0.1")}))
        , box(QByteArray(SecretBox::keySize, 's'))
    {}

    // Writes the settings for a server at `port`.
    void writeSettings(int port)
    {
        VeridaneSettings settings;
        // Lets the client accept a certificate issued by the test's own authority.
        settings.mailCaFile = authority.caFile();
        // The login and the last field, the sender, differ on purpose: a test can then tell which
        // of them ended up in the From header.
        settings.supportMail = {"localhost", port, "hilfe@support.test",
                                box.protect(supportPassword), "postfach@support.test"};
        // The sender is left empty here, and the crash report mail is expected to carry the login
        // as its sender instead.
        settings.crashReportMail = {
            "localhost", port, "absturz@support.test", box.protect(crashPassword), {}};
        settings.supportAddress = "service@hersteller.test";
        settings.save(QDir(home.path()).filePath(VeridaneSettings::fileName()));
    }

    // Starts a server that knows one login, then writes the settings for it. The order matters, as
    // the port is known only once the server listens. Returns null if it cannot start, so callers
    // check the result first.
    std::unique_ptr<SmtpTestServer> startServer(const QString &user, const QString &password)
    {
        auto server =
            std::make_unique<SmtpTestServer>(SmtpTestServer::Options{SmtpTestServer::Tls::Implicit,
                                                                     certificate.certificate,
                                                                     certificate.key,
                                                                     {QStringLiteral("PLAIN")},
                                                                     user,
                                                                     password});
        if (!server->start())
            return nullptr;
        writeSettings(server->port());
        return server;
    }

    std::unique_ptr<TReportMails> reportMails()
    {
        TReportMails::Hooks hooks;
        hooks.programFolder = home.path();
        // Hands out a pointer to the fixture's own box. The object built here must therefore go
        // before the fixture does, which holds for a local variable of a test.
        hooks.secrets = [this] {
            return &box;
        };
        hooks.dialogs = dialogs;
        // Plays the user instead of showing the dialog: fills in both fields and returns the
        // chosen dialog code. The members are read at each call, so a test can change them between
        // two triggers. The cast to a reference throws if another kind of dialog comes along.
        hooks.runModal = [this](QDialog &dialog) {
            auto &report = dynamic_cast<desktop::TdlgReport &>(dialog);
            shownTitles << report.windowTitle();
            report.edEMailAddress().setText(replyAddress);
            report.meDescription().setPlainText(description);
            return int(answer);
        };
        return std::make_unique<TReportMails>(&window, std::move(hooks));
    }

    QString exceptionFolder() const { return QDir(home.path()).filePath("Exception"); }

    void writeCrashReport(const QString &name, const QByteArray &content)
    {
        QDir().mkpath(exceptionFolder());
        QFile file(QDir(exceptionFolder()).filePath(name));
        // A failed ASSERT leaves only this helper, not the calling test, and compiles only because
        // the helper returns void.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    QStringList crashReports() const
    {
        // A folder that does not exist gives an empty list, the same as one without reports.
        return QDir(exceptionFolder()).entryList({QStringLiteral("*.el")}, QDir::Files);
    }

    // Must stay above the certificate: members are built in the order of declaration, and the
    // constructor uses the authority to issue it.
    TestCertificateAuthority authority{QStringLiteral("report")};
    TestCertificateAuthority::Issued certificate;
    SecretBox box;
    QTemporaryDir home;
    QWidget window;
    // Shared with the hooks, so the test reads the very object that the program writes to.
    std::shared_ptr<RecordingDialogs> dialogs = std::make_shared<RecordingDialogs>();
    QStringList shownTitles;
    QString replyAddress = QStringLiteral("kunde@example.test");
    QString description = QStringLiteral("Die Grafik bleibt leer.\nSeit dem Update.");
    QDialog::DialogCode answer = QDialog::Accepted;
};

} // namespace

TEST_F(ReportMailsTest, MenuEntries)
{
    auto mails = reportMails();
    QMenu file;
    mails->addEntries(&file);
    mails->retranslate();
    QMenu *sub = file.actions().first()->menu();
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->title(), "E-&Mail senden...");
    QStringList texts;
    for (const QAction *action : sub->actions())
        texts << action->text();
    EXPECT_EQ(texts, (QStringList{"&Fehler melden", "&Idee melden", "&Exception-Dateien senden"}));
}

// Fault and idea reports arrive with their subject, the reply address line and the description,
// from the support mailbox, while the window's event loop runs on.
TEST_F(ReportMailsTest, FaultAndIdeaReportsArrive)
{
    // Set up with the support login only; the login check below shows which mailbox was used.
    auto server = startServer("hilfe@support.test", supportPassword);
    ASSERT_TRUE(server);
    auto mails = reportMails();
    QSignalSpy finished(mails.get(), &TReportMails::mailFinished);

    mails->aclEmailSendFault()->trigger();
    // Checked right after the trigger: it returns while the mail is still on its way, and the
    // result follows through the event loop.
    EXPECT_TRUE(mails->isSending());
    EXPECT_FALSE(mails->aclEmailSendIdea()->isEnabled()); // one mail at a time
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    // 60 s is just the upper limit; the wait ends with the signal.
    ASSERT_TRUE(finished.wait(60000));
    EXPECT_TRUE(finished.last().first().toBool()) << dialogs->errors.join("; ").toStdString();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(mails->aclEmailSendIdea()->isEnabled());

    // Takes effect at the next trigger, when the hook fills in the dialog. This mail has no reply
    // address and has umlauts in its text.
    replyAddress.clear();
    description = QStringLiteral("Eine Übersicht über alle Becken");
    mails->aclEmailSendIdea()->trigger();
    // Waits for a new signal; the one already held by the spy from the first mail does not count.
    ASSERT_TRUE(finished.wait(60000));
    EXPECT_TRUE(finished.last().first().toBool());

    EXPECT_EQ(shownTitles, (QStringList{"Einen Fehler melden...", "Eine neue Idee melden..."}));
    EXPECT_EQ(dialogs->informations, (QStringList{"Sender der E-Mail war erfolgreich.",
                                                  "Sender der E-Mail war erfolgreich."}));
    ASSERT_TRUE(server->waitForMessages(2));
    const auto received = server->messages();
    const auto &fault = received.at(0);
    EXPECT_EQ(fault.header("Subject"), "Fehlerbericht");
    EXPECT_TRUE(fault.header("From").contains("Vyk-Veridane-Visual V"));
    EXPECT_TRUE(fault.header("From").endsWith("<postfach@support.test>"));
    EXPECT_EQ(fault.header("To"), "service@hersteller.test");
    EXPECT_EQ(fault.login(), "hilfe@support.test");
    // The single \n inside the description arrives as \r\n, and the text ends with a line break
    // although the description has none.
    EXPECT_EQ(QString::fromUtf8(fault.partPayload(0)),
              "E-Mailadresse: kunde@example.test\r\n\r\nDie Grafik bleibt leer.\r\nSeit dem "
              "Update.\r\n");
    const auto &idea = received.at(1);
    EXPECT_EQ(idea.header("Subject"), "Eine neue Idee");
    // Without a reply address the line stays, with nothing after its label.
    EXPECT_EQ(QString::fromUtf8(idea.partPayload(0)),
              "E-Mailadresse: \r\n\r\nEine Übersicht über alle Becken\r\n");
}

TEST_F(ReportMailsTest, CancelledReportSendsNothing)
{
    // Complete settings, so that the cancelled dialog is the only reason why nothing is sent.
    writeSettings(465);
    auto mails = reportMails();
    answer = QDialog::Rejected;
    mails->aclEmailSendFault()->trigger();
    EXPECT_FALSE(mails->isSending());
    EXPECT_TRUE(dialogs->errors.isEmpty());
    EXPECT_TRUE(dialogs->informations.isEmpty());
}

// The crash reports go as attachments through their account, and only then are deleted.
TEST_F(ReportMailsTest, CrashReportsArriveAndAreDeletedAfterwards)
{
    auto server = startServer("absturz@support.test", crashPassword);
    ASSERT_TRUE(server);
    // Two reports with different name beginnings: both must be found, sent and deleted.
    writeCrashReport("VeriDane_20261217_101500_4711.el", "Signal: SIGSEGV (11)\nBacktrace:\n");
    writeCrashReport("VeriDane_Service_20261217_101600_815.el", "Signal: SIGABRT (6)\n");
    auto mails = reportMails();
    QSignalSpy finished(mails.get(), &TReportMails::mailFinished);

    mails->aclEmailSendException()->trigger();
    ASSERT_TRUE(finished.wait(60000));
    EXPECT_TRUE(finished.last().first().toBool()) << dialogs->errors.join("; ").toStdString();
    ASSERT_EQ(dialogs->questions.size(), 1);
    EXPECT_EQ(dialogs->questions.first(),
              QStringLiteral("Wollen sie die Exception-Dateien im Verzeichnis %1/ wirklich senden?")
                  .arg(exceptionFolder()));
    EXPECT_EQ(dialogs->informations, QStringList{"Sender der E-Mail war erfolgreich."});
    // Checked after the success signal; the next test shows the opposite case, where the files
    // stay.
    EXPECT_TRUE(crashReports().isEmpty());

    ASSERT_TRUE(server->waitForMessages(1));
    const auto mail = server->messages().first();
    EXPECT_EQ(mail.header("Subject"), "Exception-Dateien");
    EXPECT_TRUE(mail.header("From").endsWith("<absturz@support.test>"));
    EXPECT_EQ(mail.header("To"), "service@hersteller.test");
    EXPECT_EQ(mail.login(), "absturz@support.test");
    // The text is part 0 and the two files follow in name order: part 1 is the report with
    // SIGSEGV, part 2 the one of the service with SIGABRT.
    ASSERT_EQ(mail.parts().size(), 3);
    EXPECT_EQ(QString::fromUtf8(mail.partPayload(0)), "\r\nIm Anhang die Exception-Dateien.\r\n");
    EXPECT_EQ(mail.parts().at(1).toObject()["filename"].toString(),
              "VeriDane_20261217_101500_4711.el");
    EXPECT_EQ(mail.partPayload(2), QByteArray("Signal: SIGABRT (6)\n"));
}

TEST_F(ReportMailsTest, AFailedSendKeepsTheCrashReports)
{
    // Listening for a moment makes the system pick a free port. Once closed again, nothing answers
    // there and the connection fails.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const int port = closed.serverPort();
    closed.close();
    writeSettings(port);
    writeCrashReport("VeriDane_20261217_101500_4711.el", "Signal: SIGSEGV (11)\n");
    auto mails = reportMails();
    QSignalSpy finished(mails.get(), &TReportMails::mailFinished);

    mails->aclEmailSendException()->trigger();
    ASSERT_TRUE(finished.wait(60000));
    EXPECT_FALSE(finished.last().first().toBool());
    EXPECT_EQ(dialogs->errors, QStringList{"Senden Fehlgeschlagen"});
    EXPECT_TRUE(dialogs->informations.isEmpty());
    // The only copy of the report is this file, so a failed send must not cost it.
    EXPECT_EQ(crashReports(), QStringList{"VeriDane_20261217_101500_4711.el"});
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(ReportMailsTest, NoCrashReportsOrNoAnswerSendsNothing)
{
    writeSettings(465);
    auto mails = reportMails();
    mails->aclEmailSendException()->trigger();
    // At this point not even the Exception folder exists; that gives a warning and not an error.
    EXPECT_EQ(dialogs->warnings, QStringList{"Es wurden keine Exception-Dateien gefunden."});
    EXPECT_FALSE(mails->isSending());

    writeCrashReport("VeriDane_20261217_101500_4711.el", "x");
    dialogs->answerYes = false;
    mails->aclEmailSendException()->trigger();
    // One question per trigger: the first was answered with yes before the lack of files was
    // noticed, the second, with a file present, was answered with no.
    EXPECT_EQ(dialogs->questions.size(), 2);
    // Still the warning of the first trigger; refusing the question adds none.
    EXPECT_EQ(dialogs->warnings.size(), 1);
    EXPECT_FALSE(mails->isSending());
    EXPECT_EQ(crashReports().size(), 1);
}

// A password left in clear in the settings file is not used: the mail fails at once.
TEST_F(ReportMailsTest, ClearPasswordInTheSettingsIsNotUsed)
{
    VeridaneSettings settings;
    // The password goes in without box.protect(), unlike in writeSettings.
    settings.supportMail = {"localhost", 465, "hilfe@support.test", supportPassword, {}};
    settings.supportAddress = "service@hersteller.test";
    settings.save(QDir(home.path()).filePath(VeridaneSettings::fileName()));
    auto mails = reportMails();
    QSignalSpy finished(mails.get(), &TReportMails::mailFinished);
    mails->aclEmailSendFault()->trigger();
    // No wait here: the signal comes while trigger() is still running, so the spy already holds it
    // and a wait would find no further one.
    ASSERT_EQ(finished.size(), 1);
    EXPECT_FALSE(finished.first().first().toBool());
    EXPECT_EQ(dialogs->errors, QStringList{"Senden Fehlgeschlagen"});
    EXPECT_FALSE(mails->isSending());
}
