/*
 * Checks the helpers that keep outside text from disturbing client messages, in which commas
 * separate fields and semicolons end a message: cleaning of texts, cutting of file names and
 * buffering of unfinished input.
 */
#include "qt_printing.h"
#include "service/core/client_text.h"

#include <gtest/gtest.h>

TEST(ClientText, OutsideTextsCannotEndOrSplitAMessage)
{
    EXPECT_EQ(clientSafe(QStringLiteral("V2.7;x,1")), QStringLiteral("V2.7 x 1"));
    EXPECT_EQ(clientSafe(QStringLiteral("pH")), QStringLiteral("pH"));
}

TEST(ClientText, FileNamesKeepOnlyTheirNamePart)
{
    struct Case
    {
        QString name;
        std::optional<QString> expected;
    };
    // Slashes of both kinds and a drive colon end the folder part; nothing left, a dot name or a
    // line break gives nullopt.
    const Case cases[] = {
        {"debug.log", QString("debug.log")},
        {"../../etc/passwd", QString("passwd")},
        {"C:\\Temp\\x.log", QString("x.log")},
        {"D:x.log", QString("x.log")},
        {"/abs/path/", std::nullopt},
        {"..", std::nullopt},
        {"a/.", std::nullopt},
        {"", std::nullopt},
        {QString("bad") + QChar(10) + "name", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(clientFileName(c.name), c.expected);
    }
}

TEST(ClientText, BufferCutsWholeMessagesAndCapsTheRest)
{
    ClientTextBuffer buffer;
    EXPECT_TRUE(buffer.append(QStringLiteral("-1,Clear")));
    EXPECT_FALSE(buffer.takeMessage());
    EXPECT_TRUE(buffer.append(QStringLiteral("Memo;;0,ClearMemory;1,")));
    EXPECT_EQ(buffer.takeMessage(), QStringLiteral("-1,ClearMemo"));
    // An empty message between two semicolons is a value; nullopt means that no semicolon is
    // waiting.
    EXPECT_EQ(buffer.takeMessage(), QString());
    EXPECT_EQ(buffer.takeMessage(), QStringLiteral("0,ClearMemory"));
    EXPECT_FALSE(buffer.takeMessage());
    // With the unfinished 1, still kept, this exceeds the capacity; the refused append also
    // empties the buffer.
    EXPECT_FALSE(buffer.append(QString(ClientTextBuffer::capacity, QLatin1Char('x'))));
    EXPECT_TRUE(buffer.isEmpty());
    EXPECT_TRUE(buffer.append(QStringLiteral("-1,ClearMemo;")));
    EXPECT_EQ(buffer.takeMessage(), QStringLiteral("-1,ClearMemo"));
}
