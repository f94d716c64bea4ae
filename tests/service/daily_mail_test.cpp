/*
 * Checks when a daily mail is due, what its report says and how a mail record is filled from the
 * service options. The due test keeps its state in a flag the caller owns, so the calls within a
 * test build on each other and their order matters. The report is compared as one whole string, so
 * spacing and line ends count as much as the values.
 */
#include "service/core/service_texts.h"
#include "service/daily_mail.h"
#include "service/service_mailer.h"

#include <gtest/gtest.h>

namespace {

TEST(DailyMail, GoesOutOnceInTheMinuteOfItsTimeAndAgainTheNextDay)
{
    // The one flag is carried through all six steps: 07:30:00 sets it, which silences 07:30:01 and
    // 07:30:59. The call at 07:31:00 has to clear it, or 07:30:40, standing for the next day,
    // would not be due.
    bool sent = false;
    const QTime at(7, 30);
    struct Step
    {
        QTime now;
        bool due;
    };
    const std::vector<Step> steps{
        {QTime(7, 29, 59), false}, {QTime(7, 30, 0), true},  {QTime(7, 30, 1), false},
        {QTime(7, 30, 59), false}, {QTime(7, 31, 0), false}, {QTime(7, 30, 40), true},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.now.toString().toStdString());
        EXPECT_EQ(dailyMailDue(true, at, step.now, sent), step.due);
    }
    // Seconds of the configured time do not count.
    sent = false;
    EXPECT_TRUE(dailyMailDue(true, QTime(7, 30, 45), QTime(7, 30, 10), sent));
}

TEST(DailyMail, SlotThatIsOffNeitherSendsNorForgets)
{
    bool sent = true;
    // 08:00 lies outside the minute, where a slot that is on would clear the flag; a slot that is
    // off must leave it true.
    EXPECT_FALSE(dailyMailDue(false, QTime(7, 30), QTime(8, 0), sent));
    EXPECT_TRUE(sent);
}

service::RVeridane device(const QString &name, const QString &state, bool active = true)
{
    service::RVeridane record;
    record.VeridaneName = name;
    record.State = state;
    record.Active = active;
    return record;
}

TEST(DailyMail, ReportListsActiveDevicesWithStateOrValues)
{
    TVeridanesList<service::RVeridane> list;
    service::RVeridane riff = device(QStringLiteral("Riff"), ServiceTexts::online());
    riff.TimeStamp = QDateTime(QDate(2025, 3, 4), QTime(7, 29, 50));
    riff.Inputs[0].Active = true;
    riff.Inputs[0].Remark = QStringLiteral("Temperatur");
    riff.Inputs[0].Units = QStringLiteral("°C");
    riff.Inputs[0].Value = 25.456;
    riff.Inputs[0].Decimal = 2;
    riff.Inputs[1].Active = true;
    riff.Inputs[1].Remark = QStringLiteral("pH");
    // Text passes through as it stands. With no Units the space before and the space after them
    // both remain, hence two spaces behind the dashes.
    riff.Inputs[1].Value = QStringLiteral("---");
    // Active is not set here, so this input must be missing from the report although it has a
    // value.
    riff.Inputs[2].Remark = QStringLiteral("inaktiv");
    riff.Inputs[2].Value = 1.0;
    // Value is not assigned: the report shows n/a, as it does for the explicit null of Inputs[4].
    riff.Inputs[3].Active = true;
    riff.Inputs[3].Remark = QStringLiteral("Redox");
    riff.Inputs[3].Units = QStringLiteral("mV");
    riff.Inputs[4].Active = true;
    riff.Inputs[4].Remark = QStringLiteral("Leitwert");
    riff.Inputs[4].Value = Variant::null();
    riff.Inputs[5].Active = true;
    riff.Inputs[5].Remark = QStringLiteral("Zähler");
    riff.Inputs[5].Value = 7;
    list.Add(riff);
    // No TimeStamp is set, so the heading shows 30.12.1899 00:00:00.
    service::RVeridane teich = device(QStringLiteral("Teich"), ServiceTexts::online());
    teich.Inputs[0].Active = true;
    teich.Inputs[0].Remark = QStringLiteral("O2");
    teich.Inputs[0].Value = 8.0;
    list.Add(teich);
    // An offline device gets the time passed as now in its heading, followed by its state in place
    // of a line of values.
    list.Add(device(QStringLiteral("Becken"), ServiceTexts::offline()));
    list.Add(device(QStringLiteral("Stillgelegt"), ServiceTexts::online(), false));

    const QDateTime now(QDate(2025, 3, 4), QTime(7, 30, 0));
    EXPECT_EQ(dailyReport(list, now),
              QStringLiteral("Riff: 04.03.2025 07:29:50:\r\n"
                             "Temperatur 25.46 °C pH ---  Redox n/a mV Leitwert n/a  Zähler 7  "
                             "\r\n\r\n"
                             "Teich: 30.12.1899 00:00:00:\r\n"
                             "O2 8  \r\n\r\n"
                             "Becken: 04.03.2025 07:30:00: ist Offline\r\n\r\n"));
    EXPECT_EQ(dailyReport({}, now), QString());
}

// Midnight keeps its time: every heading reads "dd.mm.yyyy hh:mm:ss".
TEST(DailyMail, TimeStampAtMidnightKeepsItsTime)
{
    TVeridanesList<service::RVeridane> list;
    // Riff has no active input, so its line of values is empty and three line ends follow the
    // heading.
    service::RVeridane riff = device(QStringLiteral("Riff"), ServiceTexts::online());
    riff.TimeStamp = QDateTime(QDate(2025, 3, 4), QTime(0, 0));
    list.Add(riff);
    list.Add(device(QStringLiteral("Becken"), ServiceTexts::offline()));
    EXPECT_EQ(dailyReport(list, QDateTime(QDate(2025, 3, 5), QTime(0, 0))).toStdString(),
              "Riff: 04.03.2025 00:00:00:\r\n\r\n\r\n"
              "Becken: 05.03.2025 00:00:00: ist Offline\r\n\r\n");
}

TEST(ServiceMail, CarriesTheOptionsAndLogsInOnlyWithAuth)
{
    ServiceOptions options;
    options.EMail_SMTP = QStringLiteral("mail.example.org");
    options.EMail_Port = 465;
    options.EMail_Sender = QStringLiteral("dienst@example.org");
    options.EMail_Username = QStringLiteral("konto");
    options.EMail_Password = QStringLiteral("Geheim-4711");
    // User name and password are filled in on both passes, so it is the flag alone that decides
    // whether they reach the mail.
    for (const bool auth : {false, true}) {
        options.EMail_Auth = auth;
        const TSSLEmail mail = serviceMail(
            options, QStringLiteral("/etc/veridane/ca.pem"), QStringLiteral("wart@example.org"),
            QStringLiteral("Alarm Vyk-Veridane-Visual"), QStringLiteral("Riff: Alarm"));
        EXPECT_EQ(mail.edSMTPServer, options.EMail_SMTP);
        EXPECT_EQ(mail.edSMTPPort, 465);
        EXPECT_EQ(mail.edUserName, auth ? options.EMail_Username : QString());
        EXPECT_EQ(mail.edPassword, auth ? options.EMail_Password : QString());
        EXPECT_EQ(mail.edSenderName, QStringLiteral("Vyk-Veridane-Visual"));
        EXPECT_EQ(mail.edSenderEmail, options.EMail_Sender);
        EXPECT_EQ(mail.edToEmail, QStringLiteral("wart@example.org"));
        EXPECT_EQ(mail.edBody, (QStringList{QString(), QStringLiteral("Riff: Alarm")}));
        EXPECT_TRUE(mail.edSSLConnection);
        EXPECT_EQ(mail.caFile, QStringLiteral("/etc/veridane/ca.pem"));
    }
}

} // namespace
