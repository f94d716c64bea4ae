/*
 * Pins down how a Variant reports its type, compares and gives out its value. A table of cases
 * runs through one parameterised test that checks type and exchanged text together, and the plain
 * tests after it cover equality and the typed accessors. The rule behind them is that the type is
 * part of the value: apart from an integer read as a number, the accessors do not convert.
 */
#include "shared/variant.h"
#include "shared/variant_printing.h"

#include <QDateTime>
#include <gtest/gtest.h>

namespace {

struct TypeCase
{
    // Becomes the last part of the test's name, so it has to be unique in the table and made of
    // letters, digits and "_".
    const char *name;
    Variant value;
    Variant::Type type;
    QString text;
};

class VariantTypes : public testing::TestWithParam<TypeCase>
{};

TEST_P(VariantTypes, HoldsItsTypeAndExchangedText)
{
    const TypeCase &c = GetParam();
    EXPECT_EQ(c.value.type(), c.type);
    EXPECT_EQ(c.value.toText(), c.text);
}

// Empty, null, empty text and bytes all have the text "", so only the type tells them apart.
// 9007199254740993 is 2^53 + 1, which a double cannot hold: a detour through double would end in
// 992.
INSTANTIATE_TEST_SUITE_P(
    All, VariantTypes,
    testing::Values(
        TypeCase{"empty", Variant(), Variant::Type::Empty, ""},
        TypeCase{"null", Variant::null(), Variant::Type::Null, ""},
        TypeCase{"integer", Variant(-5), Variant::Type::Integer, "-5"},
        TypeCase{"large_integer", Variant(qint64{9007199254740993}), Variant::Type::Integer,
                 "9007199254740993"},
        TypeCase{"whole_float", Variant(25.0), Variant::Type::Float, "25"},
        TypeCase{"float", Variant(0.1), Variant::Type::Float, "0.1"},
        TypeCase{"boolean", Variant(true), Variant::Type::Boolean, "True"},
        TypeCase{"date_time", Variant(QDateTime(QDate(2024, 2, 1), QTime(10, 11, 12))),
                 Variant::Type::DateTime, "01.02.2024 10:11:12"},
        TypeCase{"text", Variant(QStringLiteral("Online")), Variant::Type::Text, "Online"},
        TypeCase{"empty_text", Variant(QString()), Variant::Type::Text, ""},
        TypeCase{"character", Variant('x'), Variant::Type::Text, "x"},
        TypeCase{"picture", Variant(QByteArray("\x89PNG", 4)), Variant::Type::Bytes, ""}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Variant, EqualityNeedsTheSameTypeAndValue)
{
    EXPECT_EQ(Variant(3), Variant(qint64{3}));
    EXPECT_EQ(Variant(QStringLiteral("a")), Variant("a"));
    EXPECT_NE(Variant(), Variant::null());
    EXPECT_NE(Variant(), Variant(QString()));
    // Equal numbers of different types stay unequal: integer 1, float 1.0 and boolean true are
    // three values.
    EXPECT_NE(Variant(1), Variant(1.0));
    EXPECT_NE(Variant(1), Variant(true));
    EXPECT_NE(Variant(2), Variant(3));
}

TEST(Variant, TypedGettersAnswerOnlyForTheirType)
{
    EXPECT_EQ(Variant(7).integer(), 7);
    // The one widening: an integer answers as a number too, but 7.0 does not answer as an integer,
    // although it is whole.
    EXPECT_EQ(Variant(7).number(), 7.0);
    EXPECT_EQ(Variant(7.5).number(), 7.5);
    EXPECT_FALSE(Variant(7.0).integer());
    EXPECT_FALSE(Variant("7").integer());
    EXPECT_FALSE(Variant("7").number());
    EXPECT_FALSE(Variant().integer());
    EXPECT_FALSE(Variant::null().text());
    // Compared with false, since EXPECT_FALSE would also pass for a missing answer.
    EXPECT_EQ(Variant(false).boolean(), false);
    EXPECT_EQ(Variant("x").text(), QStringLiteral("x"));
    EXPECT_EQ(Variant(QByteArray("ab")).bytes(), QByteArray("ab"));
    EXPECT_FALSE(Variant(QByteArray("ab")).text());
}

TEST(Variant, HoldsTextOnlyForAnEqualHeldText)
{
    EXPECT_TRUE(Variant("x").holdsText(u"x"));
    EXPECT_FALSE(Variant("x").holdsText(u"X"));
    EXPECT_FALSE(Variant("x").holdsText(u"xy"));
    EXPECT_TRUE(Variant(QString()).holdsText(u""));
    EXPECT_FALSE(Variant().holdsText(u""));
    EXPECT_FALSE(Variant::null().holdsText(u""));
    EXPECT_FALSE(Variant(1).holdsText(u"1"));
    EXPECT_FALSE(Variant(QByteArray("x")).holdsText(u"x"));
}

TEST(Variant, HeldDateTimeOnlyForADateTime)
{
    const QDateTime at(QDate(2025, 3, 5), QTime(14, 5));
    const Variant date(at);
    // Has to stop the test on null, because the next line dereferences the pointer.
    ASSERT_NE(date.heldDateTime(), nullptr);
    EXPECT_EQ(*date.heldDateTime(), at);
    EXPECT_EQ(Variant("05.03.2025 14:05:00").heldDateTime(), nullptr);
    EXPECT_EQ(Variant().heldDateTime(), nullptr);
}

} // namespace
