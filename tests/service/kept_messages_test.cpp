/*
 * Checks a list of messages that records only while storing is switched on, stamps each line with
 * time and service name, and stays within a byte capacity by dropping its oldest lines. A note in
 * front then tells how many went, and count(), lines() and saveTo() all include it. keep() may be
 * called from several threads at once. The last test covers the mask that blanks out known secrets
 * in a text.
 */
#include "service/core/secret_mask.h"
#include "service/kept_messages.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

TEST(KeptMessages, KeepsOnlyWhileStoringWithTimeAndServiceName)
{
    KeptMessages kept;
    // A new list does not store yet, so this line must be gone, just like the one after storing is
    // switched off.
    kept.keep(QStringLiteral("before"));
    kept.setStoring(true);
    kept.keep(QStringLiteral("during"));
    kept.setStoring(false);
    kept.keep(QStringLiteral("after"));
    ASSERT_EQ(kept.count(), 1);
    const QRegularExpression form(QStringLiteral(
        "^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d\\.\\d{3}, Veridane-Dienst: during$"));
    EXPECT_TRUE(form.match(kept.lines().first()).hasMatch()) << kept.lines().first().toStdString();
}

TEST(KeptMessages, SavesOneLinePerMessageAndKeepsTheListOnFailure)
{
    QTemporaryDir dir;
    KeptMessages kept;
    kept.setStoring(true);
    kept.keep(QStringLiteral("eins"));
    kept.keep(QStringLiteral("zwei"));
    EXPECT_TRUE(kept.saveTo(dir.filePath(QStringLiteral("k.log"))).isEmpty());
    QFile f(dir.filePath(QStringLiteral("k.log")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll().count('\n'), 2);
    // saveTo() returns an error text, empty on success. After a failure the lines must still be
    // there, so that they can be saved elsewhere.
    EXPECT_FALSE(kept.saveTo(dir.filePath(QStringLiteral("missing/k.log"))).isEmpty());
    EXPECT_EQ(kept.count(), 2);
}

TEST(KeptMessages, WholeLinesFromManyThreads)
{
    KeptMessages kept;
    kept.setStoring(true);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&kept] {
            for (int i = 0; i < 1000; ++i)
                kept.keep(QStringLiteral("line"));
        });
    for (auto &t : threads)
        t.join();
    // Exact only after the joins, and because 4000 short lines stay far below the default
    // capacity: a note about dropped lines would count as one more.
    EXPECT_EQ(kept.count(), 4000);
}

namespace {

// The text of a kept line, without its time.
QString textOf(const QString &line)
{
    // section() from field 1 returns everything after the first separator, including any later
    // ones in the text itself.
    return line.section(QStringLiteral(", Veridane-Dienst: "), 1);
}

} // namespace

TEST(KeptMessages, PastItsCapacityTheOldestLinesGoAndAFirstLineSaysHowMany)
{
    const QString sample = QStringLiteral("line 0000");
    // The sample is as long as every line kept below, so the capacity of ten charges holds exactly
    // ten of them.
    const qsizetype perLine = KeptMessages::chargeFor(
        QStringLiteral("01.01.2026 00:00:00.000, Veridane-Dienst: ") + sample);
    KeptMessages kept(10 * perLine);
    kept.setStoring(true);
    for (int i = 0; i < 25; ++i)
        kept.keep(QStringLiteral("line %1").arg(i, 4, 10, QLatin1Char('0')));

    const QStringList lines = kept.lines();
    // 25 kept less 10 that fit makes 15 dropped. The note comes on top of the ten and does not
    // push out another line.
    ASSERT_EQ(lines.size(), 11);
    EXPECT_EQ(kept.count(), 11);
    EXPECT_TRUE(textOf(lines.first()).startsWith(QStringLiteral("15 older lines dropped")))
        << lines.first().toStdString();
    EXPECT_EQ(textOf(lines.at(1)), QStringLiteral("line 0015"));
    EXPECT_EQ(textOf(lines.last()), QStringLiteral("line 0024"));
    EXPECT_TRUE(kept.isStoring()) << "a full list keeps recording";

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("k.log"));
    ASSERT_TRUE(kept.saveTo(file).isEmpty());
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QStringList written = QString::fromUtf8(saved.readAll()).split(u'\n', Qt::SkipEmptyParts);
    // The file holds the same lines as the list, the note included, so a reader of the log sees
    // that something is missing.
    EXPECT_EQ(written, lines);

    // Emptied, the list starts afresh without the note.
    kept.clear();
    // clear() empties the list and resets the dropped count but leaves storing on, so this line is
    // taken without another setStoring().
    kept.keep(QStringLiteral("again"));
    ASSERT_EQ(kept.lines().size(), 1);
    EXPECT_EQ(textOf(kept.lines().first()), QStringLiteral("again"));
}

TEST(KeptMessages, ALineLargerThanTheCapacityIsKeptAlone)
{
    KeptMessages kept(1024);
    kept.setStoring(true);
    kept.keep(QStringLiteral("small"));
    // 2000 characters exceed the capacity of 1024 on their own. The newest line stays
    // nevertheless, and the small one before it goes.
    kept.keep(QString(2000, u'x'));
    const QStringList lines = kept.lines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(textOf(lines.first()).startsWith(QStringLiteral("1 older lines dropped")));
    EXPECT_EQ(textOf(lines.last()), QString(2000, u'x'));
}

TEST(KeptMessages, TenMegabytesHoldTheNewestLinesOfALongRecording)
{
    KeptMessages kept;
    kept.setStoring(true);
    const QString text = QStringLiteral("SendCmdToClient ID:0, Cmd=Update, Data=Value,1,25.125");
    constexpr int lines = 200000; // about 50 MB unbounded
    for (int i = 0; i < lines; ++i)
        kept.keep(text);
    // Less the note. All lines are equally long, so the integer division below gives the number of
    // whole lines that fit.
    const qsizetype held = kept.count() - 1;
    EXPECT_EQ(held,
              KeptMessages::defaultCapacityBytes / KeptMessages::chargeFor(kept.lines().last()));
    EXPECT_TRUE(textOf(kept.lines().first())
                    .startsWith(QStringLiteral("%1 older lines dropped: the kept list holds at "
                                               "most 10 MB")
                                    .arg(lines - held)));
}

TEST(SecretMask, ReplacesKnownSecretsButNotShortOnes)
{
    SecretMask mask;
    mask.add(QStringLiteral("hunter22"));
    // Two characters are too short to be masked: replacing them would garble ordinary words that
    // happen to contain them.
    mask.add(QStringLiteral("ab"));
    EXPECT_EQ(mask.apply(QStringLiteral("pw=hunter22; ab")), QStringLiteral("pw=********; ab"));
}
