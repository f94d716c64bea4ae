/*
 * Checks the parsers for integers, numbers and date times in messages, which return an empty
 * optional for text they cannot read in full.
 */
#include "desktop/core/dispatch/message_fields.h"

#include <QLocale>
#include <gtest/gtest.h>

using namespace desktop;

TEST(MessageFields, Integers)
{
    EXPECT_EQ(ParseMessageInteger(u"42"), 42);
    EXPECT_EQ(ParseMessageInteger(u"-1"), -1);
    EXPECT_EQ(ParseMessageInteger(u"2147483647"), 2147483647);
    // 2147483648 is one more than a 32-bit integer holds; the others are empty, not whole decimal
    // numbers, or have trailing letters.
    for (const char16_t *text : {u"", u"x", u"1.0", u"1e3", u"2147483648", u"0x10", u"12abc"}) {
        EXPECT_EQ(ParseMessageInteger(text), std::nullopt)
            << QStringView(text).toString().toStdString();
    }
}

TEST(MessageFields, NumbersUseThePointWhateverTheLocale)
{
    // Keeps the default locale in force so far. The German one set next uses a decimal comma, yet
    // "7.250" has to parse and "7,25" has to fail.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(ParseMessageNumber(u"7.250"), 7.25);
    EXPECT_EQ(ParseMessageNumber(u"-0.5"), -0.5);
    EXPECT_EQ(ParseMessageNumber(u"12"), 12.0);
    for (const char16_t *text : {u"", u"---", u"7,25", u"nan", u"inf", u"1.2.3"}) {
        EXPECT_EQ(ParseMessageNumber(text), std::nullopt)
            << QStringView(text).toString().toStdString();
    }
    // The default applies to the whole process, so later tests would otherwise inherit it.
    QLocale::setDefault(previous);
}

TEST(MessageFields, DateTimes)
{
    const QDateTime expected(QDate(2024, 2, 1), QTime(10, 11, 12));
    EXPECT_EQ(ParseMessageDateTime(u"01.02.2024 10:11:12"), expected);
    EXPECT_EQ(ParseMessageDateTime(u"1.2.2024 10:11:12"), expected);
    EXPECT_EQ(ParseMessageDateTime(u"01.02.2024 9:05:00"),
              QDateTime(QDate(2024, 2, 1), QTime(9, 5)));
    // The second argument admits a date without a time and reads it as midnight; without it the
    // same text is refused below.
    EXPECT_EQ(ParseMessageDateTime(u"01.02.2024", true), QDateTime(QDate(2024, 2, 1), QTime(0, 0)));
    for (const char16_t *text : {u"01.02.2024", u"31.02.2024 10:11:12", u"01.02.2024 24:00:00",
                                 u"01/02/2024 10:11:12", u"01.02.2024 10:11", u"+-", u""}) {
        EXPECT_EQ(ParseMessageDateTime(text), std::nullopt)
            << QStringView(text).toString().toStdString();
    }
}
