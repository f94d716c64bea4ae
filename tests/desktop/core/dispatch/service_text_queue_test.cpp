#include "desktop/core/dispatch/service_text_queue.h"

#include <gtest/gtest.h>

using desktop::TServiceTextQueue;

TEST(ServiceTextQueue, TextsComeOutInTheirOrderAndRepeatsAreMergedWithTheirCount)
{
    TServiceTextQueue queue;
    for (const char *text : {"Mail", "Port", "Mail", "Mail"})
        queue.add(QString::fromUtf8(text));
    EXPECT_EQ(queue.texts(), (QStringList{"Mail", "Port"}));
    EXPECT_EQ(queue.takeFirst(), "Mail\n\nDiese Meldung kam 3-mal.");
    EXPECT_EQ(queue.takeFirst(), "Port");
    EXPECT_TRUE(queue.isEmpty());
    EXPECT_EQ(queue.takeFirst(), "");
    // Without the once rule, a text shown before comes again.
    queue.add("Mail");
    EXPECT_EQ(queue.takeFirst(), "Mail");
}

// A flood of different texts: the queue stays bounded and the user learns how many were left out.
TEST(ServiceTextQueue, AFloodIsBoundedAndTheNextBoxCountsWhatWasLeftOut)
{
    TServiceTextQueue queue;
    for (int i = 0; i < 100000; ++i)
        queue.add(QStringLiteral("Fehler %1").arg(i));
    EXPECT_EQ(queue.size(), TServiceTextQueue::MaxWaiting);
    EXPECT_EQ(queue.leftOut(), 100000 - TServiceTextQueue::MaxWaiting);
    EXPECT_EQ(queue.takeFirst(), QStringLiteral("Fehler 0\n\n%1 weitere Meldungen des Dienstes "
                                                "wurden ausgelassen.")
                                     .arg(100000 - TServiceTextQueue::MaxWaiting));
    EXPECT_EQ(queue.leftOut(), 0);
    EXPECT_EQ(queue.takeFirst(), "Fehler 1");
    // A repeat of a waiting text is merged even when the queue is full.
    queue.add("Fehler 2");
    queue.add("Neu");
    EXPECT_EQ(queue.takeFirst(), "Fehler 2\n\nDiese Meldung kam 2-mal.");
    EXPECT_EQ(queue.leftOut(), 0);
}

// The service without a database says why after every connect: the user reads it once, and
// again only after the service worked in between. On the same link a text that comes again
// after it was shown is news.
TEST(ServiceTextQueue, ATextShownOnAnEarlierLinkIsNotShownAgainUntilForgotten)
{
    TServiceTextQueue queue(true);
    const QString why = "Mehrere Datenbankdateien, keine heißt Veridane.FDB";
    queue.add(why);
    EXPECT_EQ(queue.takeFirst(), why);
    queue.add(why);
    EXPECT_EQ(queue.takeFirst(), why);
    queue.linkLost();
    queue.add(why);
    queue.add(why);
    EXPECT_TRUE(queue.isEmpty());
    queue.linkLost();
    queue.add(why);
    EXPECT_TRUE(queue.isEmpty());
    queue.add("Anderer Fehler");
    EXPECT_EQ(queue.takeFirst(), "Anderer Fehler");
    queue.forgetShown();
    queue.add(why);
    EXPECT_EQ(queue.takeFirst(), why);
    // A text of the user's own action comes again whatever was shown.
    queue.linkLost();
    queue.add(why, true);
    EXPECT_EQ(queue.takeFirst(), why);
}

// Texts shown on an earlier link are remembered up to 200: the 201st shown forgets the oldest,
// which then comes again, while the others stay held back.
TEST(ServiceTextQueue, RemembersTwoHundredShownTextsAndForgetsTheOldestBeyond)
{
    TServiceTextQueue queue(true);
    const auto show = [&](int i) {
        queue.add(QStringLiteral("Meldung %1").arg(i));
        return queue.takeFirst();
    };
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(show(i), QStringLiteral("Meldung %1").arg(i));
    queue.linkLost();
    EXPECT_EQ(show(0), ""); // all 200 still held back
    EXPECT_EQ(show(199), "");
    EXPECT_EQ(show(200), "Meldung 200");
    queue.linkLost();
    EXPECT_EQ(show(1), ""); // the second oldest is still remembered
    EXPECT_EQ(show(0), "Meldung 0");
}
