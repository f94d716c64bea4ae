/*
 * Checks how ReportMailFor and ExceptionFilesMailFor turn one settings record into a filled
 * TSSLEmail. The tests start from mailSettings(), change their own copy where needed and compare
 * the returned fields. Passwords in the settings are protected with the shared box, so the same
 * box must be handed in to open them. Settings that cannot give a mail end in a ReportMailError,
 * whose text reasonFor() returns for comparison. The last test stands apart and works on real
 * files in a temporary folder.
 */
#include "desktop/core/report/report_mail.h"
#include "platform/secrets/secret_box.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace desktop;

namespace {

// The otherKey box further down has the same key length but another letter, so it stands for a key
// that did not protect these passwords.
const SecretBox box(QByteArray(SecretBox::keySize, 'k'));

// The two accounts share no server, port, user or password, so a value taken from the wrong one
// shows up in a comparison.
VeridaneSettings mailSettings()
{
    VeridaneSettings settings;
    settings.supportMail = {"smtp.support.test", 465, "hilfe@support.test",
                            box.protect("Support-Geheim"), "postfach@support.test"};
    // The last field, the sender address, stays empty: crash mails must then carry the user name
    // as their sender.
    settings.crashReportMail = {
        "smtp.crash.test", 2465, "absturz@support.test", box.protect("Absturz-Geheim"), {}};
    settings.supportAddress = "service@hersteller.test";
    settings.mailCaFile = "/etc/veridane/ca.pem";
    return settings;
}

// Gives an empty string when the mail could be built. No expected reason is found in that, so a
// missing refusal fails the caller's check too.
std::string reasonFor(const VeridaneSettings &settings, const SecretBox *secrets)
{
    try {
        ReportMailFor(settings, secrets, "1.4.0 Build 144", {}, "Fehlerbericht", "x");
    } catch (const ReportMailError &e) {
        return e.what();
    }
    return {};
}

} // namespace

TEST(ReportMail, FaultReportThroughTheSupportMailbox)
{
    const TSSLEmail mail =
        ReportMailFor(mailSettings(), &box, "1.4.0 Build 144", "kunde@example.test",
                      "Fehlerbericht", "Die Grafik bleibt leer.\nSeit gestern.");
    EXPECT_EQ(mail.edSMTPServer, "smtp.support.test");
    EXPECT_EQ(mail.edSMTPPort, 465);
    EXPECT_EQ(mail.edUserName, "hilfe@support.test");
    EXPECT_EQ(mail.edPassword, "Support-Geheim");
    EXPECT_EQ(mail.edSenderName, "Vyk-Veridane-Visual V1.4.0 Build 144");
    EXPECT_EQ(mail.edSenderEmail, "postfach@support.test");
    EXPECT_EQ(mail.edToEmail, "service@hersteller.test");
    EXPECT_EQ(mail.edSubject, "Fehlerbericht");
    // The body is a list of lines: the address, a blank line, then the text split at its newline,
    // which makes four entries here.
    EXPECT_EQ(mail.edBody, (QStringList{"E-Mailadresse: kunde@example.test", "",
                                        "Die Grafik bleibt leer.", "Seit gestern."}));
    EXPECT_EQ(mail.caFile, "/etc/veridane/ca.pem");
}

TEST(ReportMail, AnEmptyAddressKeepsItsLine)
{
    const TSSLEmail mail =
        ReportMailFor(mailSettings(), &box, "1.4.0 Build 144", "", "Eine neue Idee", "Mehr Farben");
    EXPECT_EQ(mail.edBody, (QStringList{"E-Mailadresse: ", "", "Mehr Farben"}));
    EXPECT_EQ(mail.edSubject, "Eine neue Idee");
}

TEST(ReportMail, SenderAddressIsTheAccountWhenNoneIsSet)
{
    VeridaneSettings settings = mailSettings();
    // The login name and the mailbox address differ in mailSettings(), so the fallback is visible
    // in the result.
    settings.supportMail.address.clear();
    EXPECT_EQ(ReportMailFor(settings, &box, "1", "", "s", "d").edSenderEmail, "hilfe@support.test");
}

TEST(ReportMail, CrashReportsThroughTheirOwnAccount)
{
    const TSSLEmail mail = ExceptionFilesMailFor(mailSettings(), &box, "1.4.0 Build 144",
                                                 "Exception-Dateien", "/opt/veridane/Exception");
    EXPECT_EQ(mail.edSMTPServer, "smtp.crash.test");
    EXPECT_EQ(mail.edSMTPPort, 2465);
    EXPECT_EQ(mail.edUserName, "absturz@support.test");
    EXPECT_EQ(mail.edPassword, "Absturz-Geheim");
    EXPECT_EQ(mail.edSenderName, "Vyk-Veridane-Visual V1.4.0 Build 144");
    EXPECT_EQ(mail.edSenderEmail, "absturz@support.test");
    EXPECT_EQ(mail.edToEmail, "service@hersteller.test");
    EXPECT_EQ(mail.edSubject, "Exception-Dateien");
    EXPECT_EQ(mail.edBody, (QStringList{"", "Im Anhang die Exception-Dateien."}));
    EXPECT_EQ(mail.exceptionFolder, "/opt/veridane/Exception");
}

// Settings that cannot give a mail name what is missing and never the password.
TEST(ReportMail, IncompleteOrUnprotectedSettingsAreRefused)
{
    struct Case
    {
        const char *what;
        std::function<void(VeridaneSettings &)> change;
        const SecretBox *secrets;
        const char *reason;
    };
    const SecretBox otherKey(QByteArray(SecretBox::keySize, 'o'));
    // Each case spoils one thing in otherwise complete input, so the reason must come from that
    // change. The server is set to a single blank, not to an empty string: white space counts as
    // missing.
    const Case cases[] = {
        {"no server", [](VeridaneSettings &s) { s.supportMail.server = " "; }, &box,
         "[SupportMail] Server"},
        {"bad port", [](VeridaneSettings &s) { s.supportMail.port = 0; }, &box,
         "[SupportMail] Port"},
        {"no recipient", [](VeridaneSettings &s) { s.supportAddress.clear(); }, &box,
         "[SupportMail] Recipient"},
        {"clear password",
         [](VeridaneSettings &s) { s.supportMail.protectedPassword = "Support-Geheim"; }, &box,
         "not stored protected"},
        {"no key", [](VeridaneSettings &) {}, nullptr, "no installation key"},
        {"other key", [](VeridaneSettings &) {}, &otherKey, "does not fit"},
    };
    for (const Case &c : cases) {
        // Built anew for each case because change() edits the settings in place.
        VeridaneSettings settings = mailSettings();
        c.change(settings);
        const std::string reason = reasonFor(settings, c.secrets);
        EXPECT_NE(reason.find(c.reason), std::string::npos) << c.what << ": " << reason;
        // Both clear passwords contain this word. In the "clear password" case the stored value is
        // the password itself, so a message quoting the setting would be caught here.
        EXPECT_EQ(reason.find("Geheim"), std::string::npos) << c.what;
    }
}

TEST(ReportMail, NoPasswordMeansNoLogin)
{
    VeridaneSettings settings = mailSettings();
    settings.supportMail.protectedPassword.clear();
    settings.supportMail.user.clear();
    // A null box is accepted here because there is no password to open; with a stored password the
    // same null is refused with "no installation key".
    const TSSLEmail mail = ReportMailFor(settings, nullptr, "1", "", "s", "d");
    EXPECT_TRUE(mail.edPassword.isEmpty());
    EXPECT_TRUE(mail.edUserName.isEmpty());
}

TEST(ExceptionFiles, OnlyReportsAreFoundAndOnlySentOnesDeleted)
{
    QTemporaryDir folder;
    // Created out of order to show that the result is sorted. "c.EL" must not be listed: the
    // ending is compared with its case.
    for (const char *name : {"b.el", "a.el", "notes.txt", "c.EL"}) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QDir(folder.path()).mkdir("d.el")); // a folder is no report
    EXPECT_EQ(exceptionFiles(folder.path()), (QStringList{"a.el", "b.el"}));
    EXPECT_TRUE(exceptionFiles(folder.filePath("missing")).isEmpty());

    // Takes full paths, while exceptionFiles() returns bare names. "gone.el" does not exist and
    // must not disturb the deletion of the other file.
    deleteSentExceptionFiles({folder.filePath("a.el"), folder.filePath("gone.el")});
    EXPECT_EQ(exceptionFiles(folder.path()), QStringList{"b.el"});
}
