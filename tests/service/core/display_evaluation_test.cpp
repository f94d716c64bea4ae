// The evaluation of display lines on a device record: values, status characters, limits with
// their hystereses, levels, the summary, the clock and the configuration mode.

#include "qt_printing.h"
#include "service/core/display_evaluation.h"

#include <QCoreApplication>
#include <QDir>
#include <QTranslator>
#include <gtest/gtest.h>

using namespace service;

namespace {

// Fixed, because mail texts quote it and date lines take their year from it.
const QDateTime now(QDate(2025, 3, 5), QTime(14, 5, 30));

// A device as the configuration loads it, online, with inputs 1 and 2 active: input 1 with a
// high alarm at 30 (hysteresis 0.5), a low alarm at 10, a high warning at 28 (hysteresis 1).
RVeridane loadedDevice()
{
    RVeridane d;
    d.ID = 0;
    d.VeridaneID = 7;
    d.VeridaneName = QStringLiteral("Riff");
    d.State = QStringLiteral("Online");
    d.AlarmWarnung = QStringLiteral("OK");
    for (int n : {1, 2}) {
        RInputs &in = d.Inputs[size_t(n - 1)];
        in.Active = true;
        in.Remark = n == 1 ? QStringLiteral("Temperatur") : QStringLiteral("pH");
        in.Units = n == 1 ? QStringLiteral("\u00b0C") : QString();
        // None of the statuses a line brings in these tests. It marks a status not seen yet, so
        // that the first blank counts as a change.
        in.Status = QStringLiteral("x");
        // Set to 0 here, yet the first line still reports Alarm,1,0 and Warnung,1,0: what counts
        // for a report is what the clients were told, not what the record holds.
        in.Alarm = 0;
        in.Warnung = 0;
        // Out of reach of the values used, so that no high limit applies unless one is set further
        // on.
        in.HiHi = 999;
        in.Hi = 999;
    }
    // With these limits the alarm comes above 30 and goes below 29.5, or comes below 10 and goes
    // above 10.5. The warning comes above 28 and goes below 27.
    RInputs &t = d.Inputs[0];
    t.HiHi = 30;
    t.Hysterese = 0.5;
    t.LoLo = 10;
    t.Hi = 28;
    t.Warnung_Hysterese = 1;
    return d;
}

QString inputLine(int n, char status, const QString &value)
{
    // The value is padded on the left to seven places, so 20.0 gets three blanks before it. Input
    // 2 gets the same unit in its line, although its record has none.
    return QStringLiteral("E%1 (Te%2)%3\u00b0C").arg(n).arg(QLatin1Char(status)).arg(value, 7);
}

// The steps of one line sorted by kind. The order within a kind is kept; the order between kinds
// is lost, so a test cannot check it through this type.
struct Outcome
{
    QStringList reports;
    QList<ComeGoEvent> events;
    QStringList mails; // "A:" alarm subject, "W:" warning subject, then the body
    QStringList debug;
};

// Applies one display line. The device is changed in place, so calls on the same device build on
// each other, and a test that needs a fresh state needs a new device. Both mail switches get the
// same value.
Outcome evaluate(RVeridane &device, const QString &line, bool mailsOn = true,
                 const QDateTime &at = now)
{
    Outcome out;
    for (const EvaluationStep &step : evaluateDisplayLine(device, line, {at, mailsOn, mailsOn})) {
        // A step of a kind not named here would be passed over without a trace.
        if (const auto *r = std::get_if<ClientReport>(&step))
            out.reports << r->data;
        else if (const auto *e = std::get_if<ComeGoEvent>(&step))
            out.events << *e;
        else if (const auto *m = std::get_if<EventMail>(&step))
            out.mails << (m->warning ? "W:" : "A:") + m->body;
        else if (const auto *d = std::get_if<DebugLine>(&step))
            out.debug << d->text;
    }
    return out;
}

// A device whose first line (reporting the levels and summary) is behind it.
RVeridane settledDevice()
{
    RVeridane d = loadedDevice();
    // One line for each active input, so that neither has a first report left to mix into a test's
    // own.
    evaluate(d, inputLine(1, ' ', "20.0"));
    evaluate(d, inputLine(2, ' ', "7.0"));
    return d;
}

} // namespace

TEST(DisplayEvaluation, FirstLineAfterLoadReportsValueStatusLevelsAndSummary)
{
    RVeridane d = loadedDevice();
    const Outcome out = evaluate(d, inputLine(1, ' ', "20.0"));
    // The value goes out with three decimals, and _ stands for the blank status.
    EXPECT_EQ(out.reports, (QStringList{"Value,1,20.000", "InputStatus,1,_", "Alarm_HW,1,0",
                                        "Alarm,1,0", "Warnung,1,0", "AlarmWarnung,OK"}));
    EXPECT_TRUE(out.events.isEmpty()); // the unseen status ends nothing
    EXPECT_TRUE(d.Inputs[0].ValueOK);
    // The record keeps the blank itself; _ is just its form in client messages.
    EXPECT_EQ(d.Inputs[0].Status.text(), QStringLiteral(" "));
}

TEST(DisplayEvaluation, HighAlarmComesHoldsWithinTheHysteresisAndGoes)
{
    RVeridane d = settledDevice();
    d.Inputs[0].Hi = 999; // alarm alone

    Outcome out = evaluate(d, inputLine(1, ' ', "30.1"));
    EXPECT_EQ(out.reports, (QStringList{"Value,1,30.100", "Alarm,1,1", "AlarmWarnung,Alarm"}));
    // An event holds input, come and type; type 1 is the high alarm.
    EXPECT_EQ(out.events, (QList<ComeGoEvent>{{1, true, 1}}));
    ASSERT_EQ(out.mails.size(), 1);
    EXPECT_EQ(out.mails[0],
              QStringLiteral(
                  "A:Riff: ALARM Vyk-Veridane-Visual: Datum/Zeit: 05.03.2025 14:05:30. Aktueller "
                  "Wert von "
                  "Temperatur 30.10 \u00b0C. Der Wert ist über die Marke von 30.00 gestiegen!"));

    // Below 30 but not below 30 - 0.5 = 29.5, so the alarm holds: the value is reported, with no
    // event and no mail.
    out = evaluate(d, inputLine(1, ' ', "29.7"));
    EXPECT_EQ(out.reports, (QStringList{"Value,1,29.700"}));
    EXPECT_TRUE(out.events.isEmpty());
    EXPECT_TRUE(out.mails.isEmpty());

    // Now below 29.5: the alarm goes, with a mail of its own.
    out = evaluate(d, inputLine(1, ' ', "29.4"));
    EXPECT_EQ(out.reports, (QStringList{"Value,1,29.400", "Alarm,1,0", "AlarmWarnung,OK"}));
    EXPECT_EQ(out.events, (QList<ComeGoEvent>{{1, false, 1}}));
    ASSERT_EQ(out.mails.size(), 1);
    EXPECT_TRUE(out.mails[0].endsWith(
        "Aktueller Wert von Temperatur 29.40 \u00b0C. Der Wert hat sich wieder normalisiert!"));
}

TEST(DisplayEvaluation, LimitComparisonsAreStrict)
{
    // Input 1: HiHi 30 and LoLo 10 with hysteresis 0.5, Hi 28 with warning hysteresis 1; Lo as
    // the case sets it.
    struct Case
    {
        const char *name;
        QStringList values;
        bool alarmAtEnd;
        bool warningAtEnd;
        double lo = 0;
    };
    // In cases with two values the first raises the condition and the second tests whether it
    // holds. 29.5 and 29.4 are both above Hi, so the warning stays on there whatever the alarm
    // does. Cases that do not set lo have it at 0, below the values used.
    const Case cases[] = {
        {"value equal to HiHi raises no alarm", {"30.0"}, false, true},
        {"value equal to HiHi - hysteresis keeps the alarm", {"30.5", "29.5"}, true, true},
        {"high alarm goes below HiHi - hysteresis", {"30.5", "29.4"}, false, true},
        {"value equal to LoLo raises nothing", {"10.0"}, false, false},
        {"value equal to LoLo + hysteresis keeps the alarm", {"9.0", "10.5"}, true, false},
        {"low alarm goes above LoLo + hysteresis", {"9.0", "10.6"}, false, false},
        {"value equal to Hi raises no warning", {"28.0"}, false, false},
        {"value equal to Hi - warning hysteresis keeps the warning", {"28.5", "27.0"}, false, true},
        // Within the warning hysteresis though beyond the alarm one.
        {"high warning holds within its own hysteresis", {"28.5", "27.4"}, false, true},
        {"high warning goes below Hi - warning hysteresis", {"28.5", "26.9"}, false, false},
        {"value equal to Lo raises no warning", {"12.0"}, false, false, 12},
        {"value equal to Lo + warning hysteresis keeps the warning",
         {"11.5", "13.0"},
         false,
         true,
         12},
        {"low warning holds within its own hysteresis", {"11.5", "12.6"}, false, true, 12},
        {"low warning goes above Lo + warning hysteresis", {"11.5", "13.1"}, false, false, 12},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new device for each case, since a condition left from the case before could hold
        // through the hysteresis.
        RVeridane d = settledDevice();
        d.Inputs[0].Lo = c.lo;
        for (const QString &v : c.values)
            evaluate(d, inputLine(1, ' ', v));
        const RInputs &in = d.Inputs[0];
        EXPECT_EQ(in.Alarm.integer(), c.alarmAtEnd ? 1 : 0);
        EXPECT_EQ(in.Alarm_HL || in.Alarm_LL, c.alarmAtEnd);
        EXPECT_EQ(in.Warnung.integer(), c.warningAtEnd ? 1 : 0);
        EXPECT_EQ(in.Warnung_HL || in.Warnung_LL, c.warningAtEnd);
    }
}

TEST(DisplayEvaluation, AlarmAndWarningInOneLineGiveOneMailEach)
{
    RVeridane d = settledDevice();
    const Outcome out = evaluate(d, inputLine(1, ' ', "31.0"));
    // 31.0 is above HiHi 30 and Hi 28, so types 1 and 3 come together.
    EXPECT_EQ(out.events, (QList<ComeGoEvent>{{1, true, 1}, {1, true, 3}}));
    ASSERT_EQ(out.mails.size(), 2);
    EXPECT_TRUE(out.mails[0].startsWith("A:Riff: ALARM "));
    EXPECT_TRUE(out.mails[1].startsWith("W:Riff: WARNUNG Vyk-Veridane-Visual"));
    EXPECT_TRUE(out.mails[1].endsWith("Der Wert ist über die Marke von 28.00 gestiegen!"));
    EXPECT_TRUE(out.reports.contains("Warnung,1,1"));
    EXPECT_EQ(out.reports.last(), QStringLiteral("AlarmWarnung,Alarm")); // alarm wins

    const Outcome low = evaluate(d, inputLine(1, ' ', "5.0"));
    // Both high conditions end and the low alarm comes; the low one's text replaces the
    // normalised text of the high one.
    EXPECT_EQ(low.events, (QList<ComeGoEvent>{{1, false, 1}, {1, true, 2}, {1, false, 3}}));
    ASSERT_EQ(low.mails.size(), 2);
    EXPECT_TRUE(low.mails[0].endsWith("Der Wert ist unter die Marke von 10.00 gesunken!"));
    EXPECT_TRUE(low.mails[1].endsWith("wieder normalisiert!"));
    // The level stays 1 because the low alarm takes over from the high one; nothing takes over
    // from the warning.
    EXPECT_EQ(d.Inputs[0].Alarm.integer(), 1);
    EXPECT_EQ(d.Inputs[0].Warnung.integer(), 0);
}

TEST(DisplayEvaluation, TheSameValueIsReportedOnce)
{
    RVeridane d = settledDevice();
    EXPECT_EQ(evaluate(d, inputLine(1, ' ', "21.5")).reports, QStringList{"Value,1,21.500"});
    EXPECT_TRUE(evaluate(d, inputLine(1, ' ', "21.5")).reports.isEmpty());
}

TEST(DisplayEvaluation, ATextValueIsReportedOnceAndRunsNoLimitTest)
{
    RVeridane d = settledDevice();
    d.Inputs[0].HiHi = -100; // any number would raise the alarm
    // The text must skip the limits altogether: even if it were read as 0, HiHi at -100 would
    // raise the alarm. It is stored and reported as it came, and ValueOK tells that Value holds no
    // number.
    Outcome out = evaluate(d, inputLine(1, ' ', "----"));
    EXPECT_EQ(out.reports, QStringList{"Value,1,----"});
    EXPECT_EQ(out.debug, QStringList{"ID:0, SetVeridaneValues could not convert to float ----"});
    EXPECT_FALSE(d.Inputs[0].ValueOK);
    EXPECT_EQ(d.Inputs[0].Value.text(), QStringLiteral("----"));
    EXPECT_TRUE(out.events.isEmpty());
    out = evaluate(d, inputLine(1, ' ', "----"));
    EXPECT_TRUE(out.reports.isEmpty());
    // A text from the device cannot end or split a client message.
    EXPECT_EQ(evaluate(d, inputLine(1, ' ', "a;b,c")).reports, QStringList{"Value,1,a b c"});
}

TEST(DisplayEvaluation, StatusCharactersComeAndGo)
{
    struct Case
    {
        const char *name;
        QByteArray statuses; // after a settled blank status
        QList<ComeGoEvent> events;
        QStringList statusReports;
    };
    // The status + brings type 6, - type 7 and * type 5. A blank after one of them ends all three
    // types without regard to which was open; a go without an open row writes nothing to the log.
    // After +- type 6 is therefore still open until a blank ends it.
    const Case cases[] = {
        {"plus twice comes once", "++", {{1, true, 6}}, {"InputStatus,1,+"}},
        {"plus then minus: no go of plus",
         "+-",
         {{1, true, 6}, {1, true, 7}},
         {"InputStatus,1,+", "InputStatus,1,-"}},
        {"plus then blank ends all three",
         "+ ",
         {{1, true, 6}, {1, false, 5}, {1, false, 6}, {1, false, 7}},
         {"InputStatus,1,+", "InputStatus,1,_"}},
        {"hardware alarm comes and goes",
         "* ",
         {{1, true, 5}, {1, false, 5}, {1, false, 6}, {1, false, 7}},
         {"InputStatus,1,*", "InputStatus,1,_"}},
        {"blank after blank: nothing", "  ", {}, {}},
        {"other characters are stored only", "?", {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RVeridane d = settledDevice();
        QList<ComeGoEvent> events;
        QStringList statusReports;
        for (const char status : c.statuses) {
            const Outcome out = evaluate(d, inputLine(1, status, "20.0"));
            events << out.events;
            for (const QString &r : out.reports)
                if (r.startsWith("InputStatus"))
                    statusReports << r;
        }
        EXPECT_EQ(events, c.events);
        EXPECT_EQ(statusReports, c.statusReports);
        EXPECT_EQ(d.Inputs[0].Status.text(), QString(QLatin1Char(c.statuses.back())));
    }
}

TEST(DisplayEvaluation, HardwareAlarmIsMailedWithTheValueAsItCame)
{
    RVeridane d = settledDevice();
    Outcome out = evaluate(d, inputLine(1, '*', "----"));
    EXPECT_EQ(out.events, (QList<ComeGoEvent>{{1, true, 5}}));
    ASSERT_EQ(out.mails.size(), 1);
    // The value stands in the mail as the device sent it; a number is given with two decimals, as
    // in the next mail.
    EXPECT_EQ(out.mails[0], QStringLiteral("A:Riff: ALARM Veridane-Hardware: Datum/Zeit: "
                                           "05.03.2025 14:05:30. Aktueller Wert von Temperatur "
                                           "---- \u00b0C."));
    EXPECT_TRUE(out.reports.contains("Alarm_HW,1,1"));
    EXPECT_TRUE(out.reports.contains("Alarm,1,1"));
    out = evaluate(d, inputLine(1, ' ', "20.0"));
    ASSERT_EQ(out.mails.size(), 1);
    EXPECT_TRUE(out.mails[0].endsWith("Temperatur 20.00 \u00b0C. Der Wert hat sich wieder "
                                      "normalisiert!"));
    EXPECT_TRUE(out.reports.contains("Alarm_HW,1,0"));
    EXPECT_EQ(out.reports.last(), QStringLiteral("AlarmWarnung,OK"));
}

TEST(DisplayEvaluation, HardwareAlarmEndingWhileALimitAlarmHoldsKeepsTheAlarm)
{
    RVeridane d = settledDevice();
    evaluate(d, inputLine(1, ' ', "35.0"));
    evaluate(d, inputLine(1, '*', "35.0"));
    // The limit alarm (35.0 is above 30) and the hardware alarm share the level Alarm. With * gone
    // the limit still holds it at 1, so the summary must not return to OK.
    const Outcome out = evaluate(d, inputLine(1, ' ', "35.0"));
    EXPECT_EQ(d.Inputs[0].Alarm.integer(), 1);
    EXPECT_EQ(d.AlarmWarnung.text(), QStringLiteral("Alarm"));
    EXPECT_TRUE(out.reports.contains("Alarm_HW,1,1")); // the flag changed; the level is 1
    EXPECT_FALSE(out.reports.contains("AlarmWarnung,OK"));
}

TEST(DisplayEvaluation, AfterOfflineABlankStatusIsClearedWithoutGoEvents)
{
    RVeridane d = settledDevice();
    evaluate(d, inputLine(1, '+', "20.0"));
    d.Inputs[0].Status = QStringLiteral("x"); // as the offline handling leaves it
    d.Inputs[0].RegelungPlus = false;
    // Unlike a blank after +, this one comes after x and sends no go events: the offline come has
    // already closed the open rows of the device's inputs.
    const Outcome out = evaluate(d, inputLine(1, ' ', "20.0"));
    EXPECT_TRUE(out.events.isEmpty());
    EXPECT_TRUE(out.reports.contains("InputStatus,1,_"));
}

TEST(DisplayEvaluation, AnInactiveInputChangesNothingButTheSummaryIsRecomputed)
{
    RVeridane d = settledDevice();
    d.AlarmWarnung = QStringLiteral("Alarm"); // stale
    const RInputs before = d.Inputs[2];
    // On an active input the * would raise a hardware alarm. Here the record must stay equal as a
    // whole.
    const Outcome out = evaluate(d, inputLine(3, '*', "99.0"));
    EXPECT_EQ(d.Inputs[2], before);
    EXPECT_TRUE(out.events.isEmpty());
    EXPECT_TRUE(out.reports.isEmpty()); // "OK" was what the clients were told last
    EXPECT_EQ(d.AlarmWarnung.text(), QStringLiteral("OK"));

    // The end of a not-regulating spell reports "OK" on a date line, which recomputes nothing;
    // the next input line, even of an inactive input, reports the alarm that still holds.
    evaluate(d, inputLine(1, ' ', "35.0"));
    evaluate(d, QStringLiteral("NO CONTROL"));
    EXPECT_EQ(evaluate(d, QStringLiteral("E14:05    Mi, 05.03.")).reports,
              (QStringList{"AlarmWarnung,OK", "DateTime,05.03.2025,14:05:00"}));
    EXPECT_EQ(evaluate(d, inputLine(3, ' ', "1.0")).reports, QStringList{"AlarmWarnung,Alarm"});
}

TEST(DisplayEvaluation, InputNumbersOutsideOneToEightStopTheLine)
{
    for (const int n : {0, 9}) {
        RVeridane d = settledDevice();
        // As if three NO CONTROL lines had come. The line ends that spell, hence AlarmWarnung,OK,
        // although its input number is then refused with one debug line.
        d.NoControl = 3;
        const Outcome out = evaluate(d, inputLine(n, '*', "1.0"));
        EXPECT_EQ(d.NoControl, 0); // reset before the number is read
        EXPECT_EQ(out.reports, QStringList{"AlarmWarnung,OK"});
        EXPECT_EQ(out.debug.size(), 1);
    }
}

TEST(DisplayEvaluation, MailsOnlyWhenEventMailsAreOn)
{
    RVeridane d = settledDevice();
    const Outcome out = evaluate(d, inputLine(1, '*', "31.0"), false);
    EXPECT_TRUE(out.mails.isEmpty());
    // Hardware alarm, high alarm and high warning: the switch holds back the mails, not the
    // events.
    EXPECT_EQ(out.events.size(), 3);
}

TEST(DisplayEvaluation, TenNoControlLinesGiveTheConfigurationState)
{
    RVeridane d = settledDevice();
    QStringList reports;
    QStringList mails;
    // Nine lines are one short of the state. Blanks around the text and, further down, small
    // letters make no difference.
    for (int i = 0; i < 9; ++i)
        reports << evaluate(d, QStringLiteral("  NO CONTROL  ")).reports;
    EXPECT_TRUE(reports.isEmpty());         // the summary was reported already
    evaluate(d, inputLine(1, ' ', "20.0")); // restarts the count
    EXPECT_EQ(d.NoControl, 0);
    int reportedWith = 0; // the line of the run that gave the state
    for (int i = 1; i <= 12; ++i) {
        // The count runs over lines with no input line between them: the nine from before were
        // wiped, so the tenth of this run gives the state. The eleventh and twelfth report nothing
        // more.
        const Outcome out = evaluate(d, QStringLiteral("no control"));
        if (!out.reports.isEmpty() && reportedWith == 0)
            reportedWith = i;
        reports << out.reports;
        mails << out.mails;
    }
    EXPECT_EQ(reportedWith, 10);
    EXPECT_EQ(reports, QStringList{"State,Konfiguration"});
    EXPECT_EQ(mails, QStringList{"A:Veridane Riff ist schon länger wie 10 Minuten im "
                                 "Konfigurationsmodus"});
    // Entering the state clears the value, so 20.0 is reported again below although it was the
    // last value before.
    EXPECT_TRUE(d.Inputs[0].Value.isEmpty());
    EXPECT_FALSE(d.Inputs[0].ValueOK);
    // The next input line ends the not-regulating count and reports the summary again.
    const Outcome back = evaluate(d, inputLine(1, ' ', "20.0"));
    EXPECT_EQ(back.reports.first(), QStringLiteral("AlarmWarnung,OK"));
    EXPECT_TRUE(back.reports.contains("Value,1,20.000"));
}

TEST(DisplayEvaluation, NoControlBeforeTheFirstSummaryReportsNotRegulating)
{
    // Not settled: no summary has been reported yet. On a settled device the same line reports
    // nothing.
    RVeridane d = loadedDevice();
    EXPECT_EQ(evaluate(d, QStringLiteral("NO CONTROL")).reports,
              QStringList{"AlarmWarnung,Nicht im Regelbetrieb"});
    EXPECT_TRUE(evaluate(d, QStringLiteral("NO CONTROL")).reports.isEmpty());
}

TEST(DisplayEvaluation, DateLineSetsTheDeviceClockOnce)
{
    RVeridane d = settledDevice();
    // The line has no year and no seconds: 2025 comes from now, and the seconds are 0.
    EXPECT_EQ(evaluate(d, QStringLiteral("E14:05    Mi, 05.03.")).reports,
              QStringList{"DateTime,05.03.2025,14:05:00"});
    EXPECT_EQ(d.TimeStamp.dateTime(), QDateTime(QDate(2025, 3, 5), QTime(14, 5)));
    EXPECT_TRUE(evaluate(d, QStringLiteral("E14:05    Mi, 05.03.")).reports.isEmpty());
    // The year is the computer's: late on New Year's Eve read after midnight.
    const QDateTime newYear(QDate(2026, 1, 1), QTime(0, 0, 20));
    evaluate(d, QStringLiteral("E23:59    Mi, 31.12."), true, newYear);
    // The weekday in the line plays no part: 31.12.2026 is a Thursday, and Mi is accepted.
    EXPECT_EQ(d.TimeStamp.dateTime(), QDateTime(QDate(2026, 12, 31), QTime(23, 59)));
    // A day that does not exist changes nothing.
    const Outcome bad = evaluate(d, QStringLiteral("E10:00    Mi, 30.02."));
    EXPECT_TRUE(bad.reports.isEmpty());
    EXPECT_EQ(bad.debug.size(), 1);
    EXPECT_EQ(d.TimeStamp.dateTime(), QDateTime(QDate(2026, 12, 31), QTime(23, 59)));
    // Nor does a time that does not exist.
    EXPECT_EQ(evaluate(d, QStringLiteral("E24:00    Mi, 05.03.")).debug.size(), 1);
    // A minute later is a new time stamp.
    EXPECT_EQ(evaluate(d, QStringLiteral("E00:00    Do, 01.01."), true, newYear).reports,
              QStringList{"DateTime,01.01.2026,00:00:00"});
}

TEST(DisplayEvaluation, EnglishTextsPutTheWordsInTheirOrder)
{
    QTranslator english;
    const QString folder = QDir(qEnvironmentVariable("VERIDANE_BIN_DIR")).filePath("Language");
    // If the translation file cannot be loaded, the test is skipped, not failed.
    if (!english.load(QStringLiteral("veridane_service_en"), folder))
        GTEST_SKIP() << "no English translation in " << folder.toStdString();
    QCoreApplication::installTranslator(&english);
    RVeridane d = settledDevice();
    d.Inputs[0].Hi = 999;
    const Outcome out = evaluate(d, inputLine(1, ' ', "30.1"));
    // Removed before the checks, so that the German texts are back for whatever follows.
    QCoreApplication::removeTranslator(&english);
    ASSERT_EQ(out.mails.size(), 1);
    // In German the verb follows the limit, in English the limit comes last, so the numbers have
    // to be placed by the translated sentence.
    EXPECT_EQ(
        out.mails[0],
        QStringLiteral(
            "A:Riff: ALARM Vyk-Veridane-Visual: Date/Time: 05.03.2025 14:05:30. Current value of "
            "Temperatur 30.10 \u00b0C. The value has risen above the mark of 30.00!"));
    EXPECT_EQ(out.reports.last(), QStringLiteral("AlarmWarnung,Alarm"));
}
