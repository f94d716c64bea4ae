/*
 * Checks how stored option rows reach the service options: a protected value is revealed with the
 * key from a key file, a clear one is taken as it stands, and one that cannot be read leaves its
 * option at the default and a line in the log. LoadKey runs before ReadProgramProperties, because
 * the key is needed while the rows are read. Reader and log share one mask, so a password taken
 * from a row is also hidden in later text.
 */
#include "db/program_options.h"
#include "platform/secrets/secret_box.h"
#include "service/program_properties.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The file holds keySize times the same byte. Fill 'k' gives the very key the fixture's box
// protects with, any other fill a key of the right length that does not fit.
QString writeKey(const QTemporaryDir &dir, const QString &name, char fill)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(QByteArray(SecretBox::keySize, fill));
    return path;
}

fb::Row row(db::OptionId id, const QVariant &value)
{
    return {int(id), value};
}

class ProgramPropertiesTest : public ::testing::Test
{
protected:
    ProgramPropertiesTest() { kept.setStoring(true); }

    QStringList notRead() const
    {
        // Only the text after the service prefix is kept, so a test can compare how the message
        // itself starts.
        QStringList lines;
        for (const QString &line : kept.lines())
            if (line.contains(QLatin1String("not read")))
                lines << line.section(QStringLiteral("Veridane-Dienst: "), 1);
        return lines;
    }

    // The order matters: log takes kept and mask, properties takes options, mask and log, so those
    // are built first.
    QTemporaryDir dir;
    KeptMessages kept;
    SecretMask mask;
    DebugLog log{kept, mask};
    ServiceOptions options;
    ProgramProperties properties{options, mask, log};
    const SecretBox box{QByteArray(SecretBox::keySize, 'k')};
};

} // namespace

TEST_F(ProgramPropertiesTest, ProtectedOptionsAreRevealedWithTheKeyAndMaskedFromThenOn)
{
    properties.LoadKey(writeKey(dir, QStringLiteral("key"), 'k'));
    properties.ReadProgramProperties(
        {row(db::OptionId::EmailPasswort, box.protect(QStringLiteral("Mail-Pass-4711"))),
         row(db::OptionId::MonitoringApiKey, QStringLiteral("stored-in-clear")),
         row(db::OptionId::EmailSMTP, QStringLiteral("smtp.example.org")),
         row(db::OptionId::MonitoringUpdateInterval, QVariant())});
    EXPECT_EQ(options.EMail_Password, QStringLiteral("Mail-Pass-4711"));
    EXPECT_EQ(options.Mon_ApiKey, QStringLiteral("stored-in-clear"));
    EXPECT_EQ(options.EMail_SMTP, QStringLiteral("smtp.example.org"));
    EXPECT_EQ(mask.apply(QStringLiteral("pw Mail-Pass-4711, key stored-in-clear")),
              QStringLiteral("pw ********, key ********"));
    // A NULL interval is no integer: named, the default kept.
    EXPECT_EQ(notRead().size(), 1) << notRead().join('\n').toStdString();
}

TEST_F(ProgramPropertiesTest, WithoutTheRightKeyAProtectedOptionIsNotReadAndSaysWhy)
{
    struct Case
    {
        const char *name;
        std::optional<char> keyFill; // none: no key file at all
    };
    for (const Case &c : {Case{"no key file", std::nullopt}, Case{"another key", 'x'}}) {
        SCOPED_TRACE(c.name);
        // Log and mask are shared by both cases; without this the second would also count the
        // first one's line.
        kept.clear();
        ServiceOptions fresh;
        ProgramProperties read(fresh, mask, log);
        read.LoadKey(c.keyFill ? writeKey(dir, QStringLiteral("other"), *c.keyFill)
                               : dir.filePath(QStringLiteral("missing")));
        read.ReadProgramProperties(
            {row(db::OptionId::EmailPasswort, box.protect(QStringLiteral("Mail-Pass-4711"))),
             row(db::OptionId::EmailSMTP, QStringLiteral("smtp.example.org"))});
        EXPECT_TRUE(fresh.EMail_Password.isEmpty());
        EXPECT_EQ(fresh.EMail_SMTP, QStringLiteral("smtp.example.org"));
        ASSERT_EQ(notRead().size(), 1);
        EXPECT_TRUE(
            notRead().first().startsWith(QStringLiteral("CheckProperty, option %1 not read: ")
                                             .arg(int(db::OptionId::EmailPasswort))));
        if (!c.keyFill)
            EXPECT_TRUE(notRead().first().contains(QLatin1String("missing")));
    }
}
