/*
 * Covers outgoing mail from address text to SMTP dialogue. Address lists are parsed into name and
 * address pairs, header values are encoded and folded, body lines get CRLF ends, and composeMail
 * joins such pieces into envelope, headers and parts. The composition tests start from one valid
 * mail and change fields of it, so a result can be traced to that change; refused input shows as a
 * MailError. The login trace is fed client and server lines by hand, in session order, so no
 * server takes part.
 */
#include "case_name.h"
#include "shared/mail_address.h"
#include "shared/mail_content.h"
#include "shared/mail_error.h"
#include "shared/mail_header.h"
#include "shared/smtp_trace.h"
#include "shared/smtp_transfer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

// The parser's list is compared with `expected` as a whole, so order and display names count as
// well as addresses. A refused row has to set `valid` to false, because an empty list alone is the
// correct result for empty text.
struct AddressCase
{
    // Not owned: the characters must outlive the test run, which holds for literals and for the
    // namespace-scope strings below.
    const char *text;
    QList<MailAddress> expected; // empty with `valid` false: refused
    bool valid = true;
};

// Addresses of 254 and 255 characters, the longest local part and host labels that are valid.
const std::string longestAddress = std::string(64, 'a') + "@" + std::string(63, 'b') + "." +
                                   std::string(63, 'c') + "." + std::string(57, 'd') + ".org";
// 64 + 1 + 63 + 1 + 63 + 1 + 58 + 4 = 255. The local part and each label keep to their own limits
// of 64 and 63, so only the total length can cause the refusal.
const std::string tooLongAddress = std::string(64, 'a') + "@" + std::string(63, 'b') + "." +
                                   std::string(63, 'c') + "." + std::string(58, 'd') + ".org";

class AddressList : public testing::TestWithParam<AddressCase>
{};

TEST_P(AddressList, ParsesOrRefuses)
{
    const AddressCase &c = GetParam();
    // A refused row ends here, since a call that throws leaves no list to compare.
    if (!c.valid) {
        EXPECT_THROW(parseAddressList(QString::fromUtf8(c.text), QStringLiteral("To")), MailError);
        return;
    }
    EXPECT_EQ(parseAddressList(QString::fromUtf8(c.text), QStringLiteral("To")), c.expected);
}

// Empty entries, as after a trailing comma, are dropped; a semicolon separates like a comma, but a
// comma inside quotes belongs to the name. A non-ASCII host is turned into its xn-- form, while a
// non-ASCII local part is refused. Text with a line break is refused as a whole, so that no piece
// of it can become a header line or SMTP command of its own.
INSTANTIATE_TEST_SUITE_P(
    Mail, AddressList,
    testing::Values(
        AddressCase{"", {}}, AddressCase{"wart@example.org", {{QString(), "wart@example.org"}}},
        AddressCase{" a@example.org , b@example.org,",
                    {{{}, "a@example.org"}, {{}, "b@example.org"}}},
        AddressCase{"a@example.org; b@example.org", {{{}, "a@example.org"}, {{}, "b@example.org"}}},
        AddressCase{"Anna Wart <anna@example.org>",
                    {{QStringLiteral("Anna Wart"), "anna@example.org"}}},
        AddressCase{"\"Wart, Anna\" <anna@example.org>, <b@example.org>",
                    {{QStringLiteral("Wart, Anna"), "anna@example.org"}, {{}, "b@example.org"}}},
        AddressCase{"info@bücher.example", {{{}, "info@xn--bcher-kva.example"}}},
        AddressCase{"root@[127.0.0.1]", {{{}, "root@[127.0.0.1]"}}},
        AddressCase{"o'brien+alarm@example.org", {{{}, "o'brien+alarm@example.org"}}},
        AddressCase{"no-at-sign", {}, false}, AddressCase{"a@b@example.org", {}, false},
        AddressCase{"a b@example.org", {}, false}, AddressCase{".a@example.org", {}, false},
        AddressCase{"a@-example.org", {}, false}, AddressCase{"a@exa_mple.org", {}, false},
        AddressCase{"ä@example.org", {}, false}, AddressCase{"Name <a@example.org", {}, false},
        AddressCase{"a@example.org>\r\nRCPT TO:<x@evil.example>", {}, false},
        AddressCase{"a@example.org\nBcc: x@evil.example", {}, false},
        AddressCase{longestAddress.c_str(), {{{}, QByteArray::fromStdString(longestAddress)}}},
        AddressCase{tooLongAddress.c_str(), {}, false}, AddressCase{"a..b@example.org", {}, false}),
    [](const auto &info) { return caseName(std::string_view(info.param.text)); });

// Three forms in turn: a plain ASCII name stays bare, a comma or quotation mark forces a quoted
// string with inner quotes escaped by a backslash, and a non-ASCII name becomes a base64 encoded
// word. That word stands without quotes, because mail readers do not decode it inside a quoted
// string.
TEST(MailHeader, DisplayNamesAreQuotedOrEncodedAsNeeded)
{
    EXPECT_EQ(encodePhrase(QStringLiteral("Vyk-Veridane-Visual")), "Vyk-Veridane-Visual");
    EXPECT_EQ(encodePhrase(QStringLiteral("Wart, Anna \"A\"")), "\"Wart, Anna \\\"A\\\"\"");
    EXPECT_EQ(encodePhrase(QStringLiteral("Jürgen")), "=?UTF-8?B?SsO8cmdlbg==?=");
    EXPECT_EQ(formatMailbox({QStringLiteral("Jürgen"), "j@example.org"}),
              "=?UTF-8?B?SsO8cmdlbg==?= <j@example.org>");
}

TEST(MailHeader, LongNonAsciiSubjectsBecomeFoldedEncodedWords)
{
    // This is 98 bytes of UTF-8. A word of 75 characters leaves 63 for base64, which is 45 bytes
    // in whole groups of four, so the subject needs at least three words.
    const QString subject =
        QStringLiteral("Störung ") + QString(40, QChar(0x00FC)) + QStringLiteral(" ✓ Ende");
    const QByteArray encoded = encodeUnstructured(subject);
    QString decoded;
    for (const QByteArray &line : encoded.split('\n')) {
        // Trimming removes the CR and the indentation of a folded line. Neither is part of the
        // subject, as white space between neighbouring encoded words is ignored on display.
        const QByteArray word = line.trimmed();
        ASSERT_LE(word.size(), 75);
        ASSERT_TRUE(word.startsWith("=?UTF-8?B?") && word.endsWith("?="));
        // The prefix has 10 characters, and 12 counts the closing "?=" as well. Each word is
        // decoded on its own, so a character whose UTF-8 bytes were split between two words would
        // come out damaged and fail the comparison below.
        decoded += QString::fromUtf8(QByteArray::fromBase64(word.mid(10, word.size() - 12)));
    }
    EXPECT_EQ(decoded, subject);
    EXPECT_EQ(encodeUnstructured(QStringLiteral("Alarm Vyk-Veridane-Visual")),
              "Alarm Vyk-Veridane-Visual");
}

TEST(MailHeader, DateIsInTheInternetFormat)
{
    const QDateTime time(QDate(2025, 3, 4), QTime(7, 30, 5), QTimeZone(3600));
    EXPECT_EQ(mailDate(time), "Tue, 04 Mar 2025 07:30:05 +0100");
    // The offset is -19800 seconds, which is -5:30. Hours and minutes must both be taken from the
    // absolute value; rounding the hours downwards would start the zone with -06.
    EXPECT_EQ(mailDate(QDateTime(QDate(2025, 7, 1), QTime(0, 0), QTimeZone(-5 * 3600 - 1800))),
              "Tue, 01 Jul 2025 00:00:00 -0530");
}

TEST(MailHeader, LongAddressListsFoldBetweenAddresses)
{
    QList<QByteArray> items;
    // Six items of 23 characters, five separators and "To: " make 152 characters, so the header
    // cannot fit on one line.
    for (int i = 0; i < 6; ++i)
        items << "<someone." + QByteArray::number(i) + "@example.org>";
    const QByteArray header = foldedListHeader("To", items);
    // Splitting at LF leaves the CR on the line, so 79 stands for 78 visible characters.
    for (const QByteArray &line : header.split('\n'))
        EXPECT_LE(line.size(), 79);
    // simplified() shrinks each fold to one space. A fold inside an address would leave a space
    // there and break the equality.
    EXPECT_EQ(header.simplified().replace("\r", ""), ("To: " + items.join(", ")).simplified());
}

TEST(MailBody, EveryLineEndsWithCrLfAndInnerBreaksAreNormalised)
{
    // The expected literal is split before the C because a hex escape takes in all hex digits that
    // follow it. The empty first entry must survive as a bare CRLF.
    EXPECT_EQ(bodyText({QString(), QStringLiteral("Riff: 25.50 °C")}),
              QByteArray("\r\nRiff: 25.50 \xc2\xb0"
                         "C\r\n"));
    // One entry may hold several lines. LF, CRLF and a lone CR each count as one break, so the
    // CRLF after b must not produce an empty line.
    EXPECT_EQ(bodyText({QStringLiteral("a\nb\r\nc\rd")}), "a\r\nb\r\nc\r\nd\r\n");
    EXPECT_EQ(bodyText({}), "");
}

// Has to stay acceptable to composeMail: if it were refused by itself, the test of faulty fields
// would pass whatever the fault. CC, BCC and priority are left at their defaults for the tests to
// set.
TSSLEmail validMail()
{
    TSSLEmail mail(QStringLiteral("localhost"), 465, {}, {});
    mail.edSenderName = QStringLiteral("Vyk-Veridane-Visual");
    mail.edSenderEmail = QStringLiteral("dienst@example.org");
    mail.edToEmail = QStringLiteral("wart@example.org");
    mail.edSubject = QStringLiteral("Alarm Vyk-Veridane-Visual");
    mail.edBody = {QString(), QStringLiteral("Text")};
    return mail;
}

TEST(MailComposition, RefusesLineBreaksAndMissingAddressesBeforeSending)
{
    // Each entry spoils one field. A line break in the subject or sender name would end that
    // header and turn the rest into another one. Two sender addresses are refused although they
    // form a valid list, because the sender has to be a single mailbox.
    const std::vector<std::function<void(TSSLEmail &)>> faults{
        [](TSSLEmail &m) { m.edSubject = QStringLiteral("Alarm\r\nBcc: x@evil.example"); },
        [](TSSLEmail &m) { m.edSubject = QStringLiteral("Alarm\nX"); },
        [](TSSLEmail &m) { m.edSenderName = QStringLiteral("Dienst\r\nX-Evil: 1"); },
        [](TSSLEmail &m) { m.edSenderName = QStringLiteral("Dienst") + QChar(0); },
        [](TSSLEmail &m) { m.edSenderEmail.clear(); },
        [](TSSLEmail &m) { m.edSenderEmail = QStringLiteral("a@example.org, b@example.org"); },
        [](TSSLEmail &m) { m.edToEmail.clear(); },
        [](TSSLEmail &m) { m.edToEmail = QStringLiteral("wart@example.org") + QChar(0); },
        [](TSSLEmail &m) { m.edCCEmail = QStringLiteral("kein Empfänger"); },
    };
    for (size_t i = 0; i < faults.size(); ++i) {
        // The entries have no names, so the index is what identifies a failing one.
        SCOPED_TRACE(i);
        // A fresh mail for each round keeps an earlier fault from causing the exception.
        TSSLEmail mail = validMail();
        faults[i](mail);
        EXPECT_THROW(composeMail(mail, TSSLEmail::PlainTextKind, QDateTime::currentDateTime()),
                     MailError);
    }
}

// Without a folder of its own, the crash report mail takes the reports of the program folder,
// which "--home" moves away from the executable's folder.
TEST(MailComposition, CrashReportsComeFromTheProgramFolderOfHome)
{
    QTemporaryDir home;
    ASSERT_TRUE(QDir(home.path()).mkdir(QStringLiteral("Exception")));
    const QString report = home.filePath(QStringLiteral("Exception/Flashdeck_20250304.el"));
    QFile file(report);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Signal 11\n");
    // Closing flushes the text to disk before composeMail reads the file.
    file.close();

    // QCoreApplication keeps references to argc and argv and may change them, so both use writable
    // storage that is declared before the application object and outlives it.
    QByteArray program = "test_mail_composition";
    QByteArray option = "--home";
    QByteArray folder = QFile::encodeName(home.path());
    int argc = 3;
    char *argv[] = {program.data(), option.data(), folder.data(), nullptr};
    // The folder reaches composeMail only through these arguments, so the application object must
    // exist before the call.
    const QCoreApplication app(argc, argv);
    const ComposedMail composed =
        composeMail(validMail(), TSSLEmail::CrashReportKind, QDateTime::currentDateTime());
    EXPECT_EQ(composed.attachedFiles, QStringList{report});
    // The report is the second part. ASSERT stops the test here, before a list that is too short
    // is indexed.
    ASSERT_EQ(composed.parts.size(), 2);
    EXPECT_EQ(composed.parts[1].data, "Signal 11\n");
}

TEST(MailComposition, BlindCopiesGoToTheEnvelopeOnly)
{
    TSSLEmail mail = validMail();
    mail.edCCEmail = QStringLiteral("kopie@example.org");
    mail.edBCCEmail = QStringLiteral("blind@example.org");
    mail.edPriority = MailPriority::High;
    const ComposedMail composed =
        composeMail(mail, TSSLEmail::PlainTextKind, QDateTime::currentDateTime());
    EXPECT_EQ(composed.envelopeSender, "<dienst@example.org>");
    // Recipients appear in the order To, CC, BCC, in angle brackets and without display names.
    EXPECT_EQ(
        composed.envelopeRecipients,
        (QList<QByteArray>{"<wart@example.org>", "<kopie@example.org>", "<blind@example.org>"}));
    // Looks for the address as well as the header name, so a blind copy that leaked into some
    // other header would be found too.
    for (const QByteArray &header : composed.headers)
        EXPECT_FALSE(header.toLower().startsWith("bcc") || header.contains("blind@"));
    EXPECT_TRUE(composed.headers.contains("X-Priority: 2"));
    // A mail of no known kind carries the addresses and subject only.
    EXPECT_TRUE(composeMail(mail, 0, QDateTime::currentDateTime()).parts.isEmpty());
}

TEST(SmtpTrace, FollowsTheOffersOfTheLastEhloAndTheLoginResult)
{
    SmtpTrace trace;
    trace.serverLine("220 mail.example.org ESMTP\r\n");
    trace.clientLine("EHLO host\r\n");
    // "250-" announces further lines of the same reply and "250 " marks its last one; offers must
    // be gathered across them.
    trace.serverLine("250-mail.example.org\r\n");
    trace.serverLine("250-AUTH PLAIN LOGIN\r\n");
    trace.serverLine("250 STARTTLS\r\n");
    EXPECT_TRUE(trace.authOffered());
    EXPECT_EQ(trace.offeredMechanisms(), (QStringList{"PLAIN", "LOGIN"}));
    trace.clientLine("STARTTLS\r\n");
    trace.clientLine("EHLO host\r\n");
    // Checked before the server answers, which shows that the client's new EHLO clears the old
    // offers. A server may offer other mechanisms once TLS is running.
    EXPECT_FALSE(trace.authOffered());
    // The older spelling with "=" counts as an offer too, and mechanism names are kept in upper
    // case.
    trace.serverLine("250-AUTH=cram-md5\r\n");
    trace.serverLine("250 HELP\r\n");
    EXPECT_EQ(trace.offeredMechanisms(), QStringList{"CRAM-MD5"});
    EXPECT_FALSE(trace.loginAttempted());
    trace.clientLine("AUTH CRAM-MD5\r\n");
    trace.serverLine("334 PDEyMzQ1Pg==\r\n");
    trace.clientLine("dXNlciBhYmNkZWY=\r\n");
    EXPECT_TRUE(trace.loginAttempted());
    // 334 is only a challenge. The attempt is noted from the AUTH line, but the login counts as
    // successful only with the 235 reply.
    EXPECT_FALSE(trace.loggedIn());
    trace.serverLine("235 2.7.0 Authentication successful\r\n");
    EXPECT_TRUE(trace.loggedIn());
    EXPECT_EQ(trace.lastReply(), "235 2.7.0 Authentication successful");
}

TEST(SmtpLogin, PlainAndLoginOnlyWithTls)
{
    // PLAIN and LOGIN send the password merely base64 coded, so they need TLS. CRAM-MD5 answers a
    // challenge with a keyed hash and remains allowed without it.
    EXPECT_EQ(loginOptions(true), "AUTH=CRAM-MD5;AUTH=PLAIN;AUTH=LOGIN");
    EXPECT_EQ(loginOptions(false), "AUTH=CRAM-MD5");
    // Port 587 starts in clear text and is upgraded by STARTTLS, whereas 465 speaks TLS from the
    // first byte.
    EXPECT_TRUE(TSSLEmail::usesStartTls(587));
    for (const int port : {25, 465, 2525, 0})
        EXPECT_FALSE(TSSLEmail::usesStartTls(port));
}

} // namespace
