/*
 * Checks how a DebugLog passes lines on to a KeptMessages store. A Hold keeps back what its own
 * thread writes until the outermost one ends, while other threads write straight through. The
 * debug helpers are then checked by the exact text they produce. Storing is switched on before the
 * first write, and the store is read back without the prefix of its lines.
 */
#include "service/debug_log.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <thread>

namespace {

QStringList keptTexts(const KeptMessages &kept)
{
    QStringList texts;
    // Takes everything after the first separator, so whatever stands in front of it does not
    // matter; a line without the separator would give an empty text.
    for (const QString &line : kept.lines())
        texts << line.section(QStringLiteral("Veridane-Dienst: "), 1);
    return texts;
}

} // namespace

TEST(DebugLog, HoldWritesItsThreadsLinesInOrderWhenItEnds)
{
    KeptMessages kept;
    kept.setStoring(true);
    SecretMask mask;
    DebugLog log(kept, mask);
    {
        DebugLog::Hold hold(log);
        log.write(QStringLiteral("eins"));
        {
            DebugLog::Hold inner(log); // an inner hold writes nothing when it ends
            log.write(QStringLiteral("zwei"));
        }
        EXPECT_EQ(kept.count(), 0);
        // Another thread is not held up.
        std::thread([&] { log.write(QStringLiteral("anderer Thread")); }).join();
        EXPECT_EQ(keptTexts(kept), QStringList{QStringLiteral("anderer Thread")});
        log.write([] { return QStringLiteral("drei"); });
    }
    EXPECT_EQ(keptTexts(kept),
              (QStringList{QStringLiteral("anderer Thread"), QStringLiteral("eins"),
                           QStringLiteral("zwei"), QStringLiteral("drei")}));
    log.write(QStringLiteral("vier"));
    EXPECT_EQ(keptTexts(kept).last(), QStringLiteral("vier"));
}

TEST(DebugLog, DebugHelpersWriteTheirLines)
{
    KeptMessages kept;
    kept.setStoring(true);
    SecretMask mask;
    DebugLog log(kept, mask);
    log.WriteDebugInfo(QStringLiteral("SQL"), QStringList{"a", "b"});
    log.WriteDebugInfo(QStringLiteral("SQL"), QStringLiteral("c"));
    // Equal texts give a single False line. Differing ones first give the character codes of both
    // sides, 97 for "a" and 98 for "b", then the True line.
    log.WriteDebugInfoModified(QStringLiteral("P"), QStringLiteral("ab"), QStringLiteral("ab"));
    log.WriteDebugInfoModified(QStringLiteral("Q"), QStringLiteral("a"), QStringLiteral("b"));
    EXPECT_EQ(keptTexts(kept),
              (QStringList{"SQL: 0 a", "SQL: 1 b", "SQL: c", "P: False: ab | ab",
                           "Q: Code A: 97 : ", "Q: Code B: 98 : ", "Q: True: a | b"}));
}
