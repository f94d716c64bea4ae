#include "service/kept_messages.h"
#include "service/secret_mask.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

TEST(KeptMessages, KeepsOnlyWhileStoringWithTimeAndServiceName)
{
    KeptMessages kept;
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
    EXPECT_EQ(kept.count(), 4000);
}

TEST(SecretMask, ReplacesKnownSecretsButNotShortOnes)
{
    SecretMask mask;
    mask.add(QStringLiteral("hunter22"));
    mask.add(QStringLiteral("ab"));
    EXPECT_EQ(mask.apply(QStringLiteral("pw=hunter22; ab")), QStringLiteral("pw=********; ab"));
}
