#include "desktop/core/dispatch/service_message_boxes.h"

#include <QTest>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>

using desktop::TServiceMessageBoxes;
using namespace std::chrono_literals;

namespace {

constexpr int Generous = 10000;

// Boxes the user has not closed yet, of both kinds, in the order they opened.
struct OpenBoxes
{
    struct Box
    {
        bool error = false;
        QString text;
        std::function<void()> closed;
    };

    desktop::TMessageBoxHooks hooks()
    {
        return {[this](const QString &text, std::function<void()> closed) {
                    open.push_back({false, text, std::move(closed)});
                    ++opened;
                },
                [this](const QString &text, std::function<void()> closed) {
                    open.push_back({true, text, std::move(closed)});
                    ++opened;
                }};
    }

    int errorsOpen() const
    {
        return int(std::count_if(open.begin(), open.end(), [](const Box &b) { return b.error; }));
    }

    // The user closes the oldest open box.
    void closeFirst()
    {
        Box box = open.takeFirst();
        if (box.closed)
            box.closed();
    }

    QList<Box> open;
    int opened = 0;
};

} // namespace

// One box of each kind per tick; while they are open no further tick opens boxes, and the
// next round comes once both are closed.
TEST(ServiceMessageBoxes, OneBoxOfEachKindPerRoundAndTheNextRoundWaitsForBoth)
{
    OpenBoxes boxes;
    TServiceMessageBoxes queue(boxes.hooks(), 10ms);
    for (const char *text : {"Info 1", "Info 2"})
        queue.queueInformation(QString::fromUtf8(text));
    for (const char *text : {"Fehler 1", "Fehler 2"})
        queue.queueError(QString::fromUtf8(text));

    ASSERT_TRUE(QTest::qWaitFor([&] { return boxes.open.size() == 2; }, Generous));
    EXPECT_EQ(boxes.open[0].text, "Info 1");
    EXPECT_EQ(boxes.open[1].text, "Fehler 1");
    EXPECT_EQ(queue.MessageList1(), QStringList{"Info 2"});
    EXPECT_EQ(queue.MessageList2(), QStringList{"Fehler 2"});

    QTest::qWait(100); // many intervals: nothing more opens while the round's boxes are open
    EXPECT_EQ(boxes.opened, 2);
    boxes.closeFirst();
    QTest::qWait(100);
    EXPECT_EQ(boxes.opened, 2) << "the round waits for its error box as well";

    boxes.closeFirst();
    ASSERT_TRUE(QTest::qWaitFor([&] { return boxes.opened == 4; }, Generous));
    EXPECT_EQ(boxes.open[0].text, "Info 2");
    EXPECT_EQ(boxes.open[1].text, "Fehler 2");
}

// A file that could not be opened shows its box at once, also when the same text was shown
// before; while that box is open, the tick opens no second error box.
TEST(ServiceMessageBoxes, AnOpenFileErrorShowsAtOnceAndNeverBesideAnotherErrorBox)
{
    OpenBoxes boxes;
    TServiceMessageBoxes queue(boxes.hooks(), 10ms);
    queue.showOpenFileError("Datei fehlt");
    ASSERT_EQ(boxes.open.size(), 1);
    EXPECT_TRUE(boxes.open[0].error);

    queue.showOpenFileError("Datei fehlt auch");
    queue.queueError("Dienstfehler");
    QTest::qWait(100);
    EXPECT_EQ(boxes.errorsOpen(), 1);
    EXPECT_EQ(queue.MessageList2(), (QStringList{"Datei fehlt auch", "Dienstfehler"}));

    boxes.closeFirst();
    ASSERT_TRUE(QTest::qWaitFor([&] { return boxes.opened == 2; }, Generous));
    EXPECT_EQ(boxes.open[0].text, "Datei fehlt auch");

    // The user's own action comes again even though its text was shown.
    boxes.closeFirst();
    ASSERT_TRUE(QTest::qWaitFor([&] { return boxes.opened == 3; }, Generous));
    boxes.closeFirst();
    queue.showOpenFileError("Datei fehlt");
    EXPECT_EQ(boxes.opened, 4);
    EXPECT_EQ(boxes.open.last().text, "Datei fehlt");
}

// A reason the service cannot work, repeated at every connect, is shown once; after the
// service worked it is news again.
TEST(ServiceMessageBoxes, AServiceErrorShownOnAnEarlierLinkComesAgainOnlyAfterTheServiceWorked)
{
    OpenBoxes boxes;
    TServiceMessageBoxes queue(boxes.hooks(), 10ms);
    queue.queueError("Keine Datenbank");
    ASSERT_TRUE(QTest::qWaitFor([&] { return boxes.opened == 1; }, Generous));
    boxes.closeFirst();
    queue.linkLost();
    queue.queueError("Keine Datenbank");
    EXPECT_TRUE(queue.MessageList2().isEmpty());

    queue.serviceWorks();
    queue.queueError("Keine Datenbank");
    ASSERT_TRUE(QTest::qWaitFor([&] { return boxes.opened == 2; }, Generous));
    EXPECT_EQ(boxes.open[0].text, "Keine Datenbank");
}

// An error that happens again on the same link is shown again once its box was closed; repeats
// while the box is open wait as one box with their count.
TEST(ServiceMessageBoxes, AnErrorThatComesAgainAfterItsBoxWasClosedIsShownAgain)
{
    OpenBoxes boxes;
    TServiceMessageBoxes queue(boxes.hooks(), 10ms);
    queue.queueError("Fehler beim Download!");
    ASSERT_TRUE(QTest::qWaitFor([&] { return boxes.opened == 1; }, Generous));
    queue.queueError("Fehler beim Download!"); // while its box is open
    queue.queueError("Fehler beim Download!");
    QTest::qWait(100);
    EXPECT_EQ(boxes.opened, 1);
    EXPECT_EQ(queue.MessageList2(), QStringList{"Fehler beim Download!"});

    boxes.closeFirst();
    ASSERT_TRUE(QTest::qWaitFor([&] { return boxes.opened == 2; }, Generous));
    EXPECT_EQ(boxes.open[0].text, "Fehler beim Download!\n\nDiese Meldung kam 2-mal.");
    boxes.closeFirst();

    queue.queueError("Fehler beim Download!"); // after its box was closed
    ASSERT_TRUE(QTest::qWaitFor([&] { return boxes.opened == 3; }, Generous));
    EXPECT_EQ(boxes.open[0].text, "Fehler beim Download!");
}

TEST(ServiceMessageBoxes, AWrittenFileTellsWhereItIs)
{
    OpenBoxes boxes;
    TServiceMessageBoxes queue(boxes.hooks(), 10ms);
    queue.fileWritten("/srv/export/Riff.xlsx");
    EXPECT_EQ(queue.MessageList1(),
              QStringList{"Die Messdaten wurden in der Datei /srv/export/Riff.xlsx gespeichert."});
}

// The user closes a box after the queue went (the window closed): nothing is touched.
TEST(ServiceMessageBoxes, ABoxClosedAfterTheQueueWentIsHarmless)
{
    OpenBoxes boxes;
    {
        TServiceMessageBoxes queue(boxes.hooks(), 10ms);
        queue.queueInformation("Info");
        queue.showOpenFileError("Fehler");
        ASSERT_TRUE(QTest::qWaitFor([&] { return boxes.opened == 2; }, Generous));
    }
    boxes.closeFirst();
    boxes.closeFirst();
    SUCCEED();
}
