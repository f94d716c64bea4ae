/*
 * Checks the options table from both sides: values go in through ProgramOptionsStore and are
 * looked at once as raw rows and once through the store. The store needs a SecretBox to protect
 * credentials, while other options stay readable in the table. The text readings of yes/no values
 * and mail times are checked on their own, without a database.
 */
#include "db/program_options.h"
#include "test_environment.h"

#include <gtest/gtest.h>

using testing_support::TestDatabase;

namespace {

// The same key on every call, so a box made later can open what an earlier one protected.
SecretBox testBox()
{
    return SecretBox(QByteArray(SecretBox::keySize, 'z'));
}

} // namespace

TEST(ProgramOptions, CredentialsAreStoredProtectedAndReadBackInClear)
{
    TestDatabase fixture;
    const db::ProgramOptionsStore store(testBox());
    // The umlaut makes the round trip depend on the text encoding as well.
    const QString password = QStringLiteral("smtp-Pässwort-0123456789-0123456789-0123456789");
    {
        // The writing transaction is committed and gone before the reading one begins.
        fb::Transaction tr = fixture.database().begin();
        store.write(tr, db::OptionId::EmailPasswort, password);
        store.write(tr, db::OptionId::MonitoringApiKey, QStringLiteral("0123456789abcdef"));
        store.write(tr, db::OptionId::EmailSMTP, QStringLiteral("mail.example.org"));
        tr.commit();
    }
    fb::Transaction tr = fixture.database().begin();
    // Read past the store to see what the table really holds. Ordering by ID puts EmailSMTP first,
    // then EmailPasswort (7) and the API key (31).
    const fb::Rows raw =
        tr.query(QStringLiteral("SELECT ID, PROPERTY_NAME, PROPERTY_VALUE FROM PROGRAMM_PROPERTY "
                                "ORDER BY ID"));
    ASSERT_EQ(raw.size(), 3);
    EXPECT_EQ(raw[0][1].toString(), QStringLiteral("EmailSMTP"));
    EXPECT_EQ(raw[0][2].toString(), QStringLiteral("mail.example.org"));
    EXPECT_EQ(raw[1][1].toString(), QStringLiteral("EmailPasswort"));
    EXPECT_FALSE(raw[1][2].toString().contains(QLatin1String("Pässwort")));
    EXPECT_FALSE(raw[2][2].toString().contains(QLatin1String("0123456789abcdef")));
    EXPECT_EQ(raw[2][1].toString(), QStringLiteral("Monitoring: API-Key"));

    const QMap<int, QString> all = store.readAll(tr);
    // readAll is keyed by the numeric option ID and gives the credentials in clear.
    EXPECT_EQ(all.value(7), password);
    EXPECT_EQ(all.value(31), QStringLiteral("0123456789abcdef"));
    EXPECT_EQ(store.read(tr, db::OptionId::EmailPasswort), password);
    // An option that was never written gives no value, not an empty text.
    EXPECT_FALSE(store.read(tr, db::OptionId::EmailPort).has_value());
}

TEST(ProgramOptions, ClearCredentialOfAnOlderDatabaseStillReads)
{
    TestDatabase fixture;
    fb::Transaction tr = fixture.database().begin();
    // Inserted by plain SQL, so the value carries no protection; read must hand it back as it
    // stands. Both steps share one transaction and need no commit.
    tr.execute(QStringLiteral("INSERT INTO PROGRAMM_PROPERTY VALUES (7, 'EmailPasswort', 'alt')"));
    EXPECT_EQ(db::ProgramOptionsStore(testBox()).read(tr, db::OptionId::EmailPasswort),
              QStringLiteral("alt"));
}

TEST(ProgramOptions, YesNoReadings)
{
    // The exact reading takes "True" alone; the lenient one also takes "true", "Yes" and "y".
    // Neither trims, so " True" is a no in both.
    struct Case
    {
        QString value;
        bool lenient;
        bool exact;
    };
    const Case cases[] = {
        {"True", true, true},    {"true", true, false}, {"Yes", true, false},    {"y", true, false},
        {"False", false, false}, {"", false, false},    {" True", false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        EXPECT_EQ(db::readsAsYesLeniently(c.value), c.lenient);
        EXPECT_EQ(db::readsAsYesExactly(c.value), c.exact);
    }
}

TEST(ProgramOptions, MailTimesAreTwentyFourHourTextsReadLeniently)
{
    EXPECT_EQ(db::formatMailTime(QTime(18, 30)), QStringLiteral("18:30:00"));
    EXPECT_EQ(db::formatMailTime(QTime(7, 5, 9)), QStringLiteral("07:05:09"));
    // Surrounding blanks, a missing leading zero and missing seconds are accepted. An hour of 25,
    // a dot as separator and an empty text give no time.
    struct Case
    {
        QString text;
        std::optional<QTime> expected;
    };
    const Case cases[] = {
        {"18:30:00", QTime(18, 30)}, {"7:05", QTime(7, 5)},   {" 06:00:00 ", QTime(6, 0)},
        {"25:00:00", std::nullopt},  {"18.30", std::nullopt}, {"", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(db::parseMailTime(c.text), c.expected);
    }
}
