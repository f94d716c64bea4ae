/*
 * Tests the way between stored option rows and the options form, without a database.
 * ReadOptionsForm() turns a map from option ID to text into a form and a list of errors, and
 * OptionsFormRows() turns a form back into rows. The tests go through missing rows, a full round
 * trip, texts that are quietly corrected and texts that are reported. Two more check the skin
 * names found in a folder and which unreadable credentials are kept.
 */
#include "desktop/core/options/options_form.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace desktop;
using db::OptionId;

namespace {

// Includes the default, Office2010Blue, which unknown skin names fall back to.
const QStringList skins{"Dark", "Office2010Blue", "Vector"};

// Builds the map ReadOptionsForm() takes, keyed by the number of the option. If an ID is given
// twice, the later text wins.
QMap<int, QString> rows(std::initializer_list<std::pair<OptionId, QString>> values)
{
    QMap<int, QString> map;
    for (const auto &[id, value] : values)
        map.insert(int(id), value);
    return map;
}

} // namespace

TEST(OptionsForm, MissingRowsGiveTheCatalogueDefaults)
{
    const OptionsFormRead read = ReadOptionsForm({}, skins);
    EXPECT_TRUE(read.errors.isEmpty());
    // The defaults of a new TOptionsForm and those used for missing rows must agree, so change
    // them together.
    EXPECT_EQ(read.form, TOptionsForm{});
    EXPECT_TRUE(read.form.scrollbarOldStyle);
    EXPECT_EQ(read.form.skin, "Office2010Blue");
    EXPECT_EQ(read.form.monitoringUpdateInterval, 15);

    // Confirming such a form writes every row, in catalogue order.
    const auto written = OptionsFormRows(read.form);
    // The positions checked below depend on the catalogue order; a new option shifts those behind
    // it and raises the 24.
    ASSERT_EQ(written.size(), 24);
    EXPECT_EQ(written.first(), qMakePair(OptionId::SendMail, QString("False")));
    EXPECT_EQ(written[4], qMakePair(OptionId::EmailPort, QString("0")));
    EXPECT_EQ(written[8], qMakePair(OptionId::ScrollbarOldStyle, QString("True")));
    EXPECT_EQ(written[11], qMakePair(OptionId::Email_Zeit1, QString("00:00:00")));
    EXPECT_EQ(written.last(), qMakePair(OptionId::MonitoringUpdateInterval, QString("15")));
}

TEST(OptionsForm, StoredValuesRoundTrip)
{
    // A field left at its default would pass even if it were never written or read, so give a new
    // field a different value here.
    TOptionsForm form;
    form.sendMail = true;
    form.receiver = "owner@example.org";
    form.smtpPort = 465;
    form.password = "geheim";
    form.authentication = true;
    form.scrollbarOldStyle = false;
    form.skin = "Vector";
    form.sendValues = {true, false, false, false, true};
    form.valueTimes[0] = QTime(18, 30);
    form.valueTimes[4] = QTime(6, 5, 9);
    form.monitoringActive = true;
    form.monitoringApiKey = "key";
    form.monitoringUpdateInterval = 30;

    QMap<int, QString> stored;
    for (const auto &[id, value] : OptionsFormRows(form))
        stored.insert(int(id), value);
    // The form counts its times from 0 and the options from 1: valueTimes[0] belongs to
    // Email_Zeit1, and sendValues[4] to SendWerte5.
    EXPECT_EQ(stored.value(int(OptionId::Email_Zeit1)), "18:30:00");
    EXPECT_EQ(stored.value(int(OptionId::SendWerte5)), "True");
    const OptionsFormRead read = ReadOptionsForm(stored, skins);
    EXPECT_TRUE(read.errors.isEmpty());
    EXPECT_EQ(read.form, form);
}

TEST(OptionsForm, LenientAndExactReadings)
{
    struct Case
    {
        const char *name;
        QMap<int, QString> rows;
        std::function<bool(const TOptionsForm &)> check;
    };
    const Case cases[] = {
        {"yes/no only exactly True",
         rows({{OptionId::SendMail, "true"}, {OptionId::EmailAuth, "True"}}),
         [](const TOptionsForm &f) {
             // The comparison minds the case: "true" counts as no.
             return !f.sendMail && f.authentication;
         }},
        {"old style off", rows({{OptionId::ScrollbarOldStyle, "False"}}),
         [](const TOptionsForm &f) {
             return !f.scrollbarOldStyle;
         }},
        {"time without seconds", rows({{OptionId::Email_Zeit3, "7:15"}}),
         [](const TOptionsForm &f) {
             return f.valueTimes[2] == QTime(7, 15);
         }},
        {"skin with folder and extension", rows({{OptionId::Skin, "/tmp/x/Dark.skinres"}}),
         [](const TOptionsForm &f) {
             // Folder and extension are cut off before the name is looked up among the skins.
             return f.skin == "Dark";
         }},
        {"unknown skin", rows({{OptionId::Skin, "../../etc/passwd"}}),
         [](const TOptionsForm &f) {
             // A name that is not in the list gives the default skin, without an error.
             return f.skin == "Office2010Blue";
         }},
        {"interval below the spin edit's minimum",
         rows({{OptionId::MonitoringUpdateInterval, "3"}}),
         [](const TOptionsForm &f) {
             // A number that is too small is raised to the minimum, 10, and not replaced by the
             // default, 15.
             return f.monitoringUpdateInterval == 10;
         }},
    };
    for (const Case &c : cases) {
        const OptionsFormRead read = ReadOptionsForm(c.rows, skins);
        // These corrections are silent; errors are kept for texts that cannot be read at all.
        EXPECT_TRUE(read.errors.isEmpty()) << c.name;
        EXPECT_TRUE(c.check(read.form)) << c.name;
    }
}

TEST(OptionsForm, BadNumbersAndTimesShowAnErrorAndTheDefault)
{
    const OptionsFormRead read = ReadOptionsForm(rows({{OptionId::EmailPort, "fünf"},
                                                       {OptionId::MonitoringUpdateInterval, ""},
                                                       {OptionId::Email_Zeit2, "25:99"},
                                                       {OptionId::Email_Zeit4, "12:00:00"}}),
                                                 skins);
    // Port, interval and the second time fail; the fourth time is valid and still read. The empty
    // interval is an error, while a missing row gives 15 without one.
    ASSERT_EQ(read.errors.size(), 3);
    EXPECT_TRUE(read.errors[0].contains("fünf"));
    EXPECT_EQ(read.form.smtpPort, 0);
    EXPECT_EQ(read.form.monitoringUpdateInterval, 15);
    EXPECT_EQ(read.form.valueTimes[1], QTime(0, 0));
    EXPECT_EQ(read.form.valueTimes[3], QTime(12, 0));
}

TEST(OptionsForm, SkinNamesAreTheSortedSkinFiles)
{
    QTemporaryDir folder;
    for (const char *name : {"Vector.skinres", "Dark.SKINRES", "notes.txt", "Blue.skinres.bak"}) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // The extension is matched whatever its case and has to be the last one, which leaves out
    // "Blue.skinres.bak". The names come back without it.
    EXPECT_EQ(SkinNames(folder.path()), (QStringList{"Dark", "Vector"}));
    // A folder that does not exist gives an empty list.
    EXPECT_TRUE(SkinNames(folder.filePath("missing")).isEmpty());
}

TEST(OptionsForm, UnreadableRowsStayStoredUnlessTheirFieldWasEdited)
{
    using db::OptionId;
    const QList<OptionId> both{OptionId::EmailPasswort, OptionId::MonitoringApiKey};
    const struct
    {
        bool passwordEdited;
        bool apiKeyEdited;
        QList<OptionId> kept;
    } cases[] = {
        {false, false, both},
        {true, false, {OptionId::MonitoringApiKey}},
        {false, true, {OptionId::EmailPasswort}},
        {true, true, {}},
    };
    // A row stays in the list until its own field is edited; editing the password does not release
    // the API key, nor the other way round.
    for (const auto &c : cases)
        EXPECT_EQ(KeptUnreadable(both, c.passwordEdited, c.apiKeyEdited), c.kept)
            << c.passwordEdited << c.apiKeyEdited;
    EXPECT_TRUE(KeptUnreadable({}, false, false).isEmpty());
}
