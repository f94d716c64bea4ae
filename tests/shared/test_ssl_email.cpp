/*
 * Sends real mails through TSSLEmail to a local SMTP test server and checks both sides: the error
 * the sender reports and the commands and messages the server recorded. A typical test starts a
 * server, builds a matching mail with mailTo, sends it with sendError and then inspects the
 * server. Port 587 selects STARTTLS and other ports start with a TLS handshake, so the port passed
 * to mailTo has to fit the server's mode. Failing sends are also checked for how far the dialogue
 * got, since login data and mail text must not leave too early. The last tests use a socket that
 * never answers to cover timeout and cancellation.
 */
#include "shared/mail_error.h"
#include "shared/ssl_email.h"
#include "smtp_test_server.h"
#include "test_certificates.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

using testing_support::ReceivedMail;
using testing_support::SmtpTestServer;
using testing_support::TestCertificateAuthority;
using Tls = SmtpTestServer::Tls;

namespace {

// Server and mail both get this account, so the login succeeds unless a test changes one side.
const QString user = QStringLiteral("dienst@veridane.test");
const QString password = QStringLiteral("Geheim-4711!");

// One trusted CA with a server certificate for localhost and one for another name, and a
// second CA that the sender does not trust.
struct Certificates
{
    // The two authorities must stay declared before the certificates: members are initialised in
    // declaration order, and the initialisers below call issue() on them.
    TestCertificateAuthority trusted{QStringLiteral("trusted")};
    TestCertificateAuthority untrusted{QStringLiteral("untrusted")};
    TestCertificateAuthority::Issued localhost =
        trusted.issue(QStringLiteral("localhost"),
                      {QStringLiteral("DNS:localhost"), QStringLiteral("IP:127.0.0.1")});
    // Signed by the trusted CA, so the host name is the only reason to reject it.
    TestCertificateAuthority::Issued otherName =
        trusted.issue(QStringLiteral("mail.example.org"), {QStringLiteral("DNS:mail.example.org")});
    // Carries the right host name, so the unknown issuer is the only reason to reject it.
    TestCertificateAuthority::Issued notTrusted =
        untrusted.issue(QStringLiteral("localhost"), {QStringLiteral("DNS:localhost")});
};

// Creates the certificates on first use and shares them between the tests. The reference stays
// valid until the program ends.
const Certificates &certificates()
{
    static const Certificates made;
    return made;
}

std::unique_ptr<SmtpTestServer> startServer(Tls tls, const QStringList &mechanisms,
                                            const TestCertificateAuthority::Issued &certificate)
{
    auto server = std::make_unique<SmtpTestServer>(SmtpTestServer::Options{
        tls, certificate.certificate, certificate.key, mechanisms, user, password});
    // An ASSERT macro cannot be used in a function that returns a value, so after a failed start
    // the test is marked as failed but still receives the server.
    EXPECT_TRUE(server->start());
    return server;
}

std::unique_ptr<SmtpTestServer> startServer(Tls tls, const QStringList &mechanisms = {
                                                         QStringLiteral("PLAIN")})
{
    return startServer(tls, mechanisms, certificates().localhost);
}

// A mail to the server; port 587 connects to the server's own port while the STARTTLS rule
// still sees 587.
TSSLEmail mailTo(const SmtpTestServer &server, int port = 0)
{
    // Port 0 stands for the server's own port.
    TSSLEmail mail(QStringLiteral("localhost"), port ? port : server.port(), user, password);
    // Only an explicit port needs the override; the rule that picks the TLS mode keeps seeing the
    // port given to the constructor.
    if (port)
        mail.connectPortOverride = server.port();
    mail.caFile = certificates().trusted.caFile();
    mail.edSenderName = QStringLiteral("Vyk-Veridane-Visual");
    mail.edSenderEmail = QStringLiteral("dienst@veridane.test");
    mail.edToEmail = QStringLiteral("Anna Wart <wart@veridane.test>");
    mail.edSubject = QStringLiteral("Alarm Vyk-Veridane-Visual");
    // The empty first line is deliberate test data: it must arrive as a leading line break in the
    // text part.
    mail.edBody = {QString(), QStringLiteral("Veridane Riff ist Offline")};
    return mail;
}

// Empty when the mail was sent, the error text otherwise.
QString sendError(TSSLEmail &mail, int kind = TSSLEmail::PlainTextKind, std::stop_token stop = {})
{
    // Only MailError becomes a text. Any other exception leaves the helper and fails the calling
    // test, so an empty result really means that SendEmail returned normally.
    try {
        mail.SendEmail(kind, std::move(stop));
        return {};
    } catch (const MailError &e) {
        return e.message();
    }
}

} // namespace

TEST(MailSender, PlainTextMailArrivesOverImplicitTlsAsOneBase64Part)
{
    const auto server = startServer(Tls::Implicit);
    TSSLEmail mail = mailTo(*server);
    mail.edCCEmail = QStringLiteral("kopie@veridane.test");
    mail.edBCCEmail = QStringLiteral("blind@veridane.test");
    ASSERT_EQ(sendError(mail), QString());

    const QList<ReceivedMail> received = server->messages();
    // Has to stop the test here, because first() needs a non-empty list.
    ASSERT_EQ(received.size(), 1);
    const ReceivedMail &m = received.first();
    EXPECT_TRUE(m.overTls());
    EXPECT_EQ(m.mechanism(), QStringLiteral("PLAIN"));
    EXPECT_EQ(m.login(), user);
    EXPECT_EQ(m.mailFrom(), QStringLiteral("dienst@veridane.test"));
    // The envelope holds bare addresses, without display names, in the order To, Cc, Bcc.
    EXPECT_EQ(m.recipients(),
              (QStringList{"wart@veridane.test", "kopie@veridane.test", "blind@veridane.test"}));
    EXPECT_EQ(m.header("From"), QStringLiteral("Vyk-Veridane-Visual <dienst@veridane.test>"));
    EXPECT_EQ(m.header("Reply-To"), QStringLiteral("dienst@veridane.test"));
    EXPECT_EQ(m.header("To"), QStringLiteral("Anna Wart <wart@veridane.test>"));
    EXPECT_EQ(m.header("Cc"), QStringLiteral("kopie@veridane.test"));
    EXPECT_EQ(m.header("Subject"), QStringLiteral("Alarm Vyk-Veridane-Visual"));
    EXPECT_FALSE(m.header("Date").isEmpty());
    // The blind copy may appear in the envelope only. The raw text is searched as well, since a
    // header check alone would miss the address elsewhere in the message.
    EXPECT_FALSE(m.headerNames().contains(QStringLiteral("Bcc"), Qt::CaseInsensitive));
    EXPECT_FALSE(m.raw().contains(QLatin1String("blind@")));
    EXPECT_EQ(m.contentType(), QStringLiteral("multipart/mixed"));

    ASSERT_EQ(m.parts().size(), 1);
    const QJsonObject part = m.parts().first().toObject();
    EXPECT_EQ(part["content_type"].toString(), QStringLiteral("text/plain"));
    EXPECT_EQ(part["charset"].toString(), QStringLiteral("utf-8"));
    EXPECT_EQ(part["transfer_encoding"].toString(), QStringLiteral("base64"));
    EXPECT_EQ(part["disposition"].toString(), QStringLiteral("inline"));
    // Each body line is closed with CRLF, so the empty line and the text line give a break before
    // and after the text.
    EXPECT_EQ(m.partPayload(0), QByteArray("\r\nVeridane Riff ist Offline\r\n"));
}

TEST(MailSender, NonAsciiNamesAndSubjectArriveIntact)
{
    const auto server = startServer(Tls::Implicit);
    TSSLEmail mail = mailTo(*server);
    mail.edSenderName = QStringLiteral("Überwachung Süd");
    mail.edToEmail = QStringLiteral("Jürgen Weiß <jw@veridane.test>");
    mail.edSubject = QStringLiteral("Störung: Temperatur über 30 °C – bitte prüfen ✓");
    mail.edBody = {QStringLiteral("Grüße")};
    ASSERT_EQ(sendError(mail), QString());
    // value(0) yields a default-constructed mail if nothing arrived, so the checks below fail
    // without reading past the list.
    const ReceivedMail m = server->messages().value(0);
    EXPECT_EQ(m.header("Subject"), mail.edSubject);
    EXPECT_EQ(m.header("From"), QStringLiteral("Überwachung Süd <dienst@veridane.test>"));
    EXPECT_EQ(m.header("To"), QStringLiteral("Jürgen Weiß <jw@veridane.test>"));
    // The headers above are compared in readable form; this looks at the transmitted form, which
    // must be an encoded word because plain header lines are ASCII.
    EXPECT_TRUE(m.raw().contains(QLatin1String("=?UTF-8?B?")));
    EXPECT_EQ(QString::fromUtf8(m.partPayload(0)), QStringLiteral("Grüße\r\n"));
}

TEST(MailSender, Port587UpgradesWithStartTlsBeforeLogin)
{
    const auto server = startServer(Tls::StartTls);
    TSSLEmail mail = mailTo(*server, TSSLEmail::StartTlsPort);
    ASSERT_EQ(sendError(mail), QString());
    const QStringList events = server->eventNames();
    ASSERT_GE(events.size(), 4);
    // The second EHLO is required because SMTP discards what was negotiated before the TLS
    // handshake. AUTH must come after it, so that the login is encrypted.
    EXPECT_EQ(events.mid(0, 4), (QStringList{"EHLO", "STARTTLS", "EHLO", "AUTH"}));
    ASSERT_EQ(server->messages().size(), 1);
    EXPECT_TRUE(server->messages().first().overTls());
}

TEST(MailSender, Port587WithoutStartTlsFailsBeforeMailFrom)
{
    const auto server = startServer(Tls::None);
    TSSLEmail mail = mailTo(*server, TSSLEmail::StartTlsPort);
    const QString error = sendError(mail);
    EXPECT_TRUE(error.contains(QLatin1String("STARTTLS"))) << error.toStdString();
    // The sender must give up as soon as the EHLO answer lacks STARTTLS. A later AUTH or MAIL
    // would mean that it had carried on in clear text.
    EXPECT_EQ(server->eventNames(), QStringList{"EHLO"});
    EXPECT_TRUE(server->messages().isEmpty());
}

TEST(MailSender, ImplicitTlsOnOtherPortsEvenWhenTheServerWantsStartTls)
{
    // A STARTTLS server on a port other than 587 gets a TLS handshake first, which it does not
    // understand: the mail fails instead of going out in plain text.
    const auto server = startServer(Tls::StartTls);
    // Without a port argument the mail uses the server's own port, which selects the immediate TLS
    // handshake.
    TSSLEmail mail = mailTo(*server);
    EXPECT_NE(sendError(mail), QString());
    EXPECT_TRUE(server->messages().isEmpty());
}

struct MechanismCase
{
    const char *name;
    QStringList offered;
    // Sets both sides: the server's mode and the sender's edSSLConnection.
    bool tls;
    QString expectedMechanism; // empty: the send fails before MAIL FROM
    // Part of the expected error text; not looked at when a mechanism is expected.
    const char *errorFragment;
};

class LoginMechanism : public testing::TestWithParam<MechanismCase>
{};

TEST_P(LoginMechanism, IsChosenAmongTheOffersOrTheSendFails)
{
    const MechanismCase &c = GetParam();
    const auto server = startServer(c.tls ? Tls::Implicit : Tls::None, c.offered);
    TSSLEmail mail = mailTo(*server);
    mail.edSSLConnection = c.tls;
    const QString error = sendError(mail);
    // A refused login has to end before AUTH, as the command itself could already carry the
    // password, and the error text must not repeat the password either.
    if (c.expectedMechanism.isEmpty()) {
        EXPECT_TRUE(error.contains(QLatin1String(c.errorFragment))) << error.toStdString();
        EXPECT_FALSE(error.contains(password));
        EXPECT_FALSE(server->eventNames().contains(QStringLiteral("AUTH")));
        EXPECT_FALSE(server->eventNames().contains(QStringLiteral("MAIL")));
        EXPECT_TRUE(server->messages().isEmpty());
        return;
    }
    ASSERT_EQ(error, QString());
    ASSERT_EQ(server->messages().size(), 1);
    EXPECT_EQ(server->messages().first().mechanism(), c.expectedMechanism);
}

// The order of preference is CRAM-MD5, PLAIN, LOGIN, whatever order the server lists. ANONYMOUS
// and EXTERNAL are passed over even if nothing else is offered. Without TLS only CRAM-MD5 remains,
// because it sends a keyed digest, whereas PLAIN and LOGIN send the password merely base64
// encoded. The names become test names directly, so they must be unique and contain no blanks or
// punctuation.
INSTANTIATE_TEST_SUITE_P(
    MailSender, LoginMechanism,
    testing::Values(
        MechanismCase{"CramMd5Preferred", {"LOGIN", "PLAIN", "CRAM-MD5"}, true, "CRAM-MD5", ""},
        MechanismCase{"PlainBeforeLogin", {"LOGIN", "PLAIN"}, true, "PLAIN", ""},
        MechanismCase{"LoginAlone", {"LOGIN"}, true, "LOGIN", ""},
        MechanismCase{
            "NeverAnonymousOrExternal", {"ANONYMOUS", "EXTERNAL", "LOGIN"}, true, "LOGIN", ""},
        MechanismCase{"OnlyAnonymousAndExternal",
                      {"ANONYMOUS", "EXTERNAL"},
                      true,
                      "",
                      "none of the login mechanisms"},
        MechanismCase{"NoAuthOffered", {}, true, "", "offers no login (AUTH)"},
        MechanismCase{"ClearTextRefusesPlainAndLogin",
                      {"PLAIN", "LOGIN"},
                      false,
                      "",
                      "PLAIN and LOGIN only with TLS"},
        MechanismCase{"ClearTextUsesCramMd5", {"PLAIN", "CRAM-MD5"}, false, "CRAM-MD5", ""}),
    [](const testing::TestParamInfo<MechanismCase> &info) { return info.param.name; });

TEST(MailSender, WrongPasswordFailsAndStoresNothing)
{
    for (const QString &mechanism : {QStringLiteral("CRAM-MD5"), QStringLiteral("PLAIN")}) {
        SCOPED_TRACE(mechanism.toStdString());
        // Offering a single mechanism forces the sender to use it, so both login dialogues are
        // exercised.
        const auto server = startServer(Tls::Implicit, {mechanism});
        TSSLEmail mail = mailTo(*server);
        mail.edPassword = QStringLiteral("Falsch-0815!");
        const QString error = sendError(mail);
        EXPECT_FALSE(error.isEmpty());
        // 535 is the SMTP reply for rejected credentials; finding it shows that the server's
        // answer reaches the user.
        EXPECT_TRUE(error.contains(QLatin1String("535"))) << error.toStdString();
        EXPECT_FALSE(error.contains(mail.edPassword));
        EXPECT_FALSE(server->eventNames().contains(QStringLiteral("MAIL")));
        EXPECT_TRUE(server->messages().isEmpty());
    }
}

TEST(MailSender, WithoutCredentialsNoLoginIsAttempted)
{
    const auto server = startServer(Tls::Implicit, {});
    TSSLEmail mail = mailTo(*server);
    // With an account set, a server that offers no login makes the send fail, as the NoAuthOffered
    // case shows. Clearing both fields is what allows the direct step from EHLO to MAIL.
    mail.edUserName.clear();
    mail.edPassword.clear();
    ASSERT_EQ(sendError(mail), QString());
    EXPECT_EQ(server->eventNames(), (QStringList{"EHLO", "MAIL", "RCPT", "DATA"}));
}

struct CertificateCase
{
    const char *name;
    // A member pointer needs no object, so listing the cases does not create the certificates;
    // certificates() supplies the object when the test runs.
    TestCertificateAuthority::Issued Certificates::*certificate;
    // If false, the mail names no CA file and the otherwise valid test certificate has no known
    // issuer.
    bool trustCa;
};

class RejectedCertificate : public testing::TestWithParam<CertificateCase>
{};

TEST_P(RejectedCertificate, FailsBeforeAnythingIsSent)
{
    const CertificateCase &c = GetParam();
    // The certificate is checked in both ways of starting TLS, since each has its own path to the
    // handshake.
    for (const Tls tls : {Tls::Implicit, Tls::StartTls}) {
        SCOPED_TRACE(int(tls));
        const auto server =
            startServer(tls, {QStringLiteral("PLAIN")}, certificates().*c.certificate);
        TSSLEmail mail = mailTo(*server, tls == Tls::StartTls ? TSSLEmail::StartTlsPort : 0);
        if (!c.trustCa)
            mail.caFile.clear();
        const QString error = sendError(mail);
        // Accepts either word, because the wording of the error may differ between the failures.
        EXPECT_TRUE(error.contains(QLatin1String("certificate")) ||
                    error.contains(QLatin1String("SSL")))
            << error.toStdString();
        // With STARTTLS the server may have seen commands before the handshake; what counts is
        // that no login and no message followed.
        EXPECT_FALSE(server->eventNames().contains(QStringLiteral("AUTH")));
        EXPECT_TRUE(server->messages().isEmpty());
    }
}

// Each case has one thing wrong: the issuer, the host name or the missing CA file.
INSTANTIATE_TEST_SUITE_P(
    MailSender, RejectedCertificate,
    testing::Values(CertificateCase{"UnknownCa", &Certificates::notTrusted, true},
                    CertificateCase{"WrongHostName", &Certificates::otherName, true},
                    CertificateCase{"CaFileNotConfigured", &Certificates::localhost, false}),
    [](const testing::TestParamInfo<CertificateCase> &info) { return info.param.name; });

TEST(MailSender, CrashReportMailCarriesExactlyTheElFiles)
{
    QTemporaryDir folder;
    const QDir dir(folder.path());
    // A failed ASSERT leaves only this lambda, not the test. The file is closed when the lambda
    // returns, so its content is on disk before the mail is built.
    auto write = [&](const QString &name, const QByteArray &content) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    };
    // Written in reverse name order, so the expected list below cannot simply mirror the order of
    // creation.
    write(QStringLiteral("b_20250304.el"), "Signal 11\nbacktrace b\n");
    write(QStringLiteral("a_20250301.el"), "Signal 6\nbacktrace a\n");
    write(QStringLiteral("notes.txt"), "not a report");
    write(QStringLiteral("old.el.bak"), "not a report");
    // The suffix must match in case and stand at the very end of the name.
    write(QStringLiteral("upper.EL"), "not a report");
    // A folder and a symbolic link have the right suffix but are no regular files. Following the
    // link would put a file from outside the report folder into the mail.
    ASSERT_TRUE(dir.mkdir(QStringLiteral("folder.el")));
    ASSERT_TRUE(
        QFile::link(QStringLiteral("/etc/passwd"), dir.filePath(QStringLiteral("link.el"))));

    const auto server = startServer(Tls::Implicit);
    TSSLEmail mail = mailTo(*server);
    mail.exceptionFolder = folder.path();
    mail.edBody = {QStringLiteral("Absturzberichte")};
    ASSERT_EQ(sendError(mail, TSSLEmail::CrashReportKind), QString());
    EXPECT_EQ(mail.attachedFiles(), (QStringList{dir.filePath(QStringLiteral("a_20250301.el")),
                                                 dir.filePath(QStringLiteral("b_20250304.el"))}));

    const ReceivedMail m = server->messages().value(0);
    // One part for the body and one for each of the two reports.
    ASSERT_EQ(m.parts().size(), 3);
    EXPECT_EQ(m.partPayload(0), QByteArray("Absturzberichte\r\n"));
    const QStringList names{QStringLiteral("a_20250301.el"), QStringLiteral("b_20250304.el")};
    const QList<QByteArray> contents{"Signal 6\nbacktrace a\n", "Signal 11\nbacktrace b\n"};
    for (int i = 0; i < 2; ++i) {
        // Part 0 is the body, so report i is part i + 1.
        const QJsonObject part = m.parts().at(i + 1).toObject();
        EXPECT_EQ(part["filename"].toString(), names[i]);
        EXPECT_EQ(part["content_id"].toString(), QLatin1Char('<') + names[i] + QLatin1Char('>'));
        EXPECT_EQ(part["content_type"].toString(), QStringLiteral("text/plain"));
        EXPECT_EQ(part["transfer_encoding"].toString(), QStringLiteral("base64"));
        EXPECT_EQ(part["disposition"].toString(), QStringLiteral("inline"));
        EXPECT_EQ(m.partPayload(i + 1), contents[i]);
    }
}

TEST(MailSender, CrashReportMailWithoutReportsHasTheBodyOnly)
{
    QTemporaryDir empty;
    const auto server = startServer(Tls::Implicit);
    // An empty folder and one that does not exist are treated alike: the mail still goes out, with
    // nothing attached.
    for (const QString &folder : {empty.path(), empty.filePath(QStringLiteral("missing"))}) {
        TSSLEmail mail = mailTo(*server);
        mail.exceptionFolder = folder;
        ASSERT_EQ(sendError(mail, TSSLEmail::CrashReportKind), QString());
        EXPECT_TRUE(mail.attachedFiles().isEmpty());
    }
    ASSERT_EQ(server->messages().size(), 2);
    for (const ReceivedMail &m : server->messages())
        EXPECT_EQ(m.parts().size(), 1);
}

TEST(MailSender, OversizedCrashReportsAreRefused)
{
    QTemporaryDir folder;
    QFile big(QDir(folder.path()).filePath(QStringLiteral("big.el")));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // Resizing reaches one byte over the limit without writing any content.
    ASSERT_TRUE(big.resize(TSSLEmail::maxAttachmentBytes + 1));
    big.close();
    const auto server = startServer(Tls::Implicit);
    TSSLEmail mail = mailTo(*server);
    mail.exceptionFolder = folder.path();
    EXPECT_TRUE(sendError(mail, TSSLEmail::CrashReportKind).contains(QLatin1String("exceed")));
    // The size is checked before the dialogue starts, so the server has not recorded a single
    // command.
    EXPECT_TRUE(server->eventNames().isEmpty());
}

TEST(MailSender, MalformedMailIsRefusedBeforeConnecting)
{
    const auto server = startServer(Tls::Implicit);
    TSSLEmail mail = mailTo(*server);
    // A line break inside the subject would end the header and turn the rest into a header of its
    // own.
    mail.edSubject = QStringLiteral("Alarm\r\nBcc: x@evil.example");
    EXPECT_TRUE(sendError(mail).contains(QLatin1String("subject")));
    // Starts from a fresh mail, so that only the recipient is wrong in the second attempt.
    mail = mailTo(*server);
    // The closing bracket and line break would end the recipient command early and add a second
    // one.
    mail.edToEmail = QStringLiteral("wart@veridane.test>\r\nRCPT TO:<x@evil.example");
    EXPECT_FALSE(sendError(mail).isEmpty());
    // Covers both attempts, as they share one server.
    EXPECT_TRUE(server->eventNames().isEmpty());
}

TEST(MailSender, ServerThatNeverGreetsFailsWithinThirtySeconds)
{
    QTcpServer silent; // the kernel accepts; nobody ever answers
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    // Runs both modes, since they wait at different points: the first for an answer to its TLS
    // handshake, the second for the server's greeting.
    for (const int port : {int(silent.serverPort()), TSSLEmail::StartTlsPort}) {
        SCOPED_TRACE(port);
        TSSLEmail mail(QStringLiteral("localhost"), port, user, password);
        mail.connectPortOverride = silent.serverPort();
        mail.edSenderEmail = QStringLiteral("dienst@veridane.test");
        mail.edToEmail = QStringLiteral("wart@veridane.test");
        QElapsedTimer elapsed;
        elapsed.start();
        EXPECT_FALSE(sendError(mail).isEmpty());
        // The lower bound shows that the wait really ran into the timeout and was not refused at
        // once; the upper bound leaves room for a slow machine. The two rounds together take about
        // a minute.
        EXPECT_GE(elapsed.elapsed(), 29000);
        EXPECT_LE(elapsed.elapsed(), 40000);
    }
}

TEST(MailSender, StopRequestEndsAHangingSend)
{
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    for (const int port : {int(silent.serverPort()), TSSLEmail::StartTlsPort}) {
        SCOPED_TRACE(port);
        TSSLEmail mail(QStringLiteral("localhost"), port, {}, {});
        mail.connectPortOverride = silent.serverPort();
        mail.edSenderEmail = QStringLiteral("dienst@veridane.test");
        mail.edToEmail = QStringLiteral("wart@veridane.test");
        std::stop_source stop;
        // Declared after the stop source, so it is destroyed and joined first and the captured
        // reference stays valid. The pause of 300 ms lets the send reach its wait before the stop
        // arrives.
        std::jthread canceller([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            stop.request_stop();
        });
        QElapsedTimer elapsed;
        elapsed.start();
        EXPECT_TRUE(sendError(mail, TSSLEmail::PlainTextKind, stop.get_token())
                        .contains(QLatin1String("cancelled")));
        // Far below the 30 second timeout, so only the stop request can have ended the send.
        EXPECT_LT(elapsed.elapsed(), 3000);
    }
}
