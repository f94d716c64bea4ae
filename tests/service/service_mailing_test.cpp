/*
 * Checks which mails leave the service, under which subject and in which minute, and what is
 * reported about mails given up at a stop. The tests change the fixture's options after the
 * mailing object is built and expect the change to count. Results are read from its debug lines,
 * recorded by a signal spy, so no mail has to arrive. Timer handlers are called directly and the
 * mail clock is replaced, so no test waits for real time.
 */
#include "service/core/service_texts.h"
#include "service/service_mailing.h"
#include "service/stopped_mails.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <gtest/gtest.h>
#include <vector>

namespace {

const QString recipient = QStringLiteral("wart@veridane.test");

// The mails with options and a device list of their own; the mail server is a loopback port
// that refuses, so every mail fails at once and nothing waits at the end.
class ServiceMailingUnit : public ::testing::Test
{
protected:
    ServiceMailingUnit()
    {
        // listen() without a port takes a free one, and the number has to be read while the server
        // still listens. The server is destroyed at the end of the constructor, which leaves a
        // port that refuses.
        QTcpServer closed;
        closed.listen(QHostAddress::LocalHost);
        options.EMail_SMTP = QStringLiteral("127.0.0.1");
        options.EMail_Port = closed.serverPort();
        options.EMail_Recipient = recipient;
    }

    // The "Sendmail: recipient, subject, body" lines said so far.
    QStringList sent() const
    {
        QStringList out;
        for (const QList<QVariant> &signal : debug) {
            const QString line = signal.at(0).toString();
            // Cuts the prefix, the recipient and the two characters of ", ", so a line ending in
            // ", S, B" after the recipient comes back as "S, B".
            if (line.startsWith(QStringLiteral("Sendmail: ") + recipient))
                out << line.mid(QStringLiteral("Sendmail: ").size() + recipient.size() + 2);
        }
        return out;
    }

    // The order matters: mails is built from options and devices, and debug watches mails, so each
    // must exist before the next and outlive it.
    ServiceOptions options;
    TVeridanesList<service::RVeridane> devices;
    ServiceMailing mails{options, devices, QString()};
    QSignalSpy debug{&mails, &ServiceMailing::debugLine};
};

} // namespace

TEST_F(ServiceMailingUnit, StateMailsNeedTheSwitchAndTheClosedWindow)
{
    struct Case
    {
        bool on;
        bool window;
        bool allowed;
    };
    for (const Case &c : {Case{false, false, false}, Case{false, true, false},
                          Case{true, true, false}, Case{true, false, true}}) {
        SCOPED_TRACE(testing::Message() << "on " << c.on << ", window " << c.window);
        options.AktiveEMail = c.on;
        // All cases share one object, so the last one also shows that the timer handler closes the
        // window the case before it left open.
        if (c.window)
            mails.OpenMailSuppressionWindow();
        else
            mails.tiSuspendEMailTimer();
        EXPECT_EQ(mails.MailSuppressed(), c.window);
        EXPECT_EQ(mails.StateMailsAllowed(), c.allowed);
    }
}

TEST_F(ServiceMailingUnit, StateAndEventMailsGoToTheRecipientWithTheirSubject)
{
    mails.SendStateMail(QStringLiteral("Veridane Riff ist Offline"));
    // The flag picks the subject: true gives the warning subject, false the alarm subject that
    // state mails carry too.
    mails.SendEventMail(true, QStringLiteral("Riff: WARNUNG"));
    mails.SendEventMail(false, QStringLiteral("Riff: ALARM"));
    EXPECT_EQ(sent(), (QStringList{
                          ServiceTexts::alarmMailSubject() + ", Veridane Riff ist Offline",
                          ServiceTexts::warningMailSubject() + ", Riff: WARNUNG",
                          ServiceTexts::alarmMailSubject() + ", Riff: ALARM",
                      }));
}

TEST_F(ServiceMailingUnit, DailyMailsGoOnceInTheirMinute)
{
    // Index 2 has the same 07:30 as index 0 but is switched off, so that minute must bring one
    // mail, not two.
    options.SendEmailDaily = {true, true, false, false, false};
    options.SendTime = {QTime(7, 30), QTime(), QTime(7, 30), QTime(), QTime()}; // 2: midnight
    QDateTime clock;
    mails.Mailer().setClock([&] { return clock; });
    struct Step
    {
        QTime at;
        int mails;
        bool load = false;
    };
    // The 07:30 mail goes at 07:30:00, is held back at 07:30:59, and goes again at 07:30:59 once
    // ClearDailySent has run. The date never changes, so the mail at the last 07:30:05 shows that
    // a sent mail blocks its slot only until ticks outside its minute have come.
    for (const Step &step :
         {Step{QTime(7, 29, 59), 0}, Step{QTime(7, 30, 0), 1}, Step{QTime(7, 30, 59), 0},
          Step{QTime(7, 30, 59), 1, true}, Step{QTime(7, 31, 0), 0}, Step{QTime(0, 0, 30), 1},
          Step{QTime(7, 30, 5), 1}}) {
        SCOPED_TRACE(step.at.toString().toStdString());
        clock = QDateTime(QDate(2025, 3, 4), step.at);
        if (step.load)
            mails.ClearDailySent();
        const auto before = sent().size();
        mails.tiSecondTimer();
        EXPECT_EQ(sent().size() - before, step.mails);
    }
    EXPECT_TRUE(sent().constFirst().startsWith(QStringLiteral("Veridane Messwerte, ")));
}

// What a stop says of the mails it gave up, by the failure rows the database took; a row never
// heard of (no database) counts as not written.
TEST(StoppedMails, SayWhatBecameOfTheirFailureRows)
{
    struct Case
    {
        const char *name;
        std::vector<bool> written; // one per row heard of
        int mails;
        QString summary;
    };
    const QString head = QStringLiteral("Sendmail: the service stopped with %1 mails not sent; ");
    const Case cases[] = {
        {"every row written", {true, true}, 2, head.arg(2) + "each is logged as failed"},
        {"none written",
         {false, false},
         2,
         head.arg(2) + "none could be logged as failed: the database took none of their failure "
                       "rows"},
        {"one of three written",
         {true, false, false},
         3,
         head.arg(3) + "logged as failed: 1; not logged, the database did not take their failure "
                       "rows: 2"},
        {"none heard of",
         {},
         2,
         head.arg(2) + "none could be logged as failed: the database took none of their failure "
                       "rows"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        StoppedMails stopped(c.mails);
        // Each rowDone() call hands out a callback that takes the outcome of one row; summary() is
        // read after all outcomes are in.
        for (const bool written : c.written)
            stopped.rowDone()(written);
        EXPECT_EQ(stopped.summary(), c.summary);
    }
}
