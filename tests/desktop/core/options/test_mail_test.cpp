/*
 * Checks how a filled-in options form becomes a test mail and how that mail is sent in the
 * background. TestMailFor turns the form into a mail, or into nothing when the server name is
 * blank. The last two tests hand its result to a TTestMailSender and wait for finished, whose
 * single text argument is empty on success and carries the error otherwise.
 */
#include "desktop/core/options/test_mail.h"
#include "smtp_test_server.h"
#include "test_certificates.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <gtest/gtest.h>

using namespace desktop;
using testing_support::SmtpTestServer;
using testing_support::TestCertificateAuthority;

namespace {

// Authentication is left at its default although user and password are filled in, so a test that
// wants a login has to tick it itself.
TOptionsForm mailForm(int port)
{
    TOptionsForm form;
    form.smtpServer = "localhost";
    form.smtpPort = port;
    form.sender = "dienst@veridane.test";
    form.receiver = "wart@veridane.test";
    form.user = "dienst@veridane.test";
    form.password = "Geheim-4711!";
    return form;
}

} // namespace

TEST(TestMail, NoServerNoMail)
{
    TOptionsForm form = mailForm(465);
    form.smtpServer = "  ";
    EXPECT_FALSE(TestMailFor(form).has_value());
}

TEST(TestMail, LoginOnlyWhenAuthenticationIsTicked)
{
    TOptionsForm form = mailForm(465);
    EXPECT_TRUE(TestMailFor(form)->edUserName.isEmpty());
    EXPECT_TRUE(TestMailFor(form)->edPassword.isEmpty());
    form.authentication = true;
    const TSSLEmail mail = *TestMailFor(form);
    EXPECT_EQ(mail.edUserName, "dienst@veridane.test");
    EXPECT_EQ(mail.edPassword, "Geheim-4711!");
    EXPECT_EQ(mail.edSubject, "Test Alarm Veridane");
    EXPECT_EQ(mail.edBody, (QStringList{"", "Testalarm"}));
    EXPECT_EQ(mail.edSenderName, "Veridane");
}

TEST(TestMail, ReachesALoopbackServerFromTheWorkerThread)
{
    // The server's certificate comes from an authority made for this test, so the client learns of
    // it through base.caFile. It is issued for localhost, the server name in the form.
    TestCertificateAuthority authority(QStringLiteral("options"));
    const auto certificate =
        authority.issue(QStringLiteral("localhost"),
                        {QStringLiteral("DNS:localhost"), QStringLiteral("IP:127.0.0.1")});
    SmtpTestServer server({SmtpTestServer::Tls::Implicit,
                           certificate.certificate,
                           certificate.key,
                           {QStringLiteral("PLAIN")},
                           "dienst@veridane.test",
                           "Geheim-4711!"});
    ASSERT_TRUE(server.start());

    TOptionsForm form = mailForm(server.port());
    form.authentication = true;
    TSSLEmail base;
    base.caFile = authority.caFile();
    TTestMailSender sender;
    // The spy is attached before send() so that no result can slip past it; wait() then runs the
    // event loop that delivers the signal.
    QSignalSpy finished(&sender, &TTestMailSender::finished);
    ASSERT_TRUE(sender.send(*TestMailFor(form, base)));
    EXPECT_TRUE(sender.isBusy());
    EXPECT_FALSE(sender.send(*TestMailFor(form, base))); // one at a time
    ASSERT_TRUE(finished.wait(60000));
    EXPECT_EQ(finished.first().first().toString(), "");
    EXPECT_FALSE(sender.isBusy());
    ASSERT_TRUE(server.waitForMessages(1));
    const auto mail = server.messages().first();
    EXPECT_EQ(mail.header("Subject"), "Test Alarm Veridane");
    EXPECT_EQ(mail.login(), "dienst@veridane.test");
}

TEST(TestMail, RefusedConnectionReportsAnError)
{
    // Listening briefly lets the system pick a free port; once closed, nothing answers there and
    // the connection is refused.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const int port = closed.serverPort();
    closed.close();
    TTestMailSender sender;
    QSignalSpy finished(&sender, &TTestMailSender::finished);
    ASSERT_TRUE(sender.send(*TestMailFor(mailForm(port))));
    ASSERT_TRUE(finished.wait(60000));
    EXPECT_NE(finished.first().first().toString(), "");
}
