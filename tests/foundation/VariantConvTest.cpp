/*
 * Checks how QVariant values turn into integers, floating-point numbers, booleans and text, and
 * how text with either decimal separator is read. An invalid variant is empty and a typed null is
 * null; they are told apart, though the conversions tested with them answer both with the caller's
 * default. Most tests run a table of inputs, with a default that differs from the proper result,
 * so that a fallback can be seen.
 */
#include "foundation/VariantConv.h"
#include "QtPrinters.h"

#include <QtCore/QDateTime>

#include <gtest/gtest.h>

namespace tb {

namespace {
// SQL NULL as the dataset layer hands it out: a typed null.
QVariant sqlNull(QMetaType::Type type)
{
    // A variant built from a type alone is valid but null, unlike QVariant(), which has no type.
    return QVariant(QMetaType(type));
}
}  // namespace

TEST(VariantConv, NullAndEmptyAreTold)
{
    EXPECT_TRUE(VarIsEmpty(QVariant()));
    EXPECT_FALSE(VarIsNull(QVariant()));
    EXPECT_TRUE(VarIsNull(VarNull()));
    EXPECT_TRUE(VarIsNull(sqlNull(QMetaType::Int)));
    EXPECT_TRUE(VarIsNull(sqlNull(QMetaType::QString)));
    // A string without text is still a value. Only a variant that holds no value of its type
    // counts as null.
    EXPECT_FALSE(VarIsNull(QVariant(QString())));
    EXPECT_FALSE(VarIsNull(QVariant(0)));
}

TEST(VariantConv, ToIntegers)
{
    struct Case {
        QVariant value;
        int expected;
    };
    // Only whole numbers within range pass: 12.0 gives 12, while 12.5 is not rounded. Numeric text
    // may have a leading blank but not an inner one. 2^40 falls back to the default instead of
    // being cut to its low 32 bits, which would give 0.
    const Case cases[] = {{12.0, 12}, {12.5, -1}, {QVariant(), -1}, {VarNull(), -1},
        {sqlNull(QMetaType::Int), -1}, {true, -1}, {QStringLiteral("42"), 42},
        {QStringLiteral(" 42"), 42}, {QStringLiteral("4 2"), -1}, {QStringLiteral("abc"), -1},
        {QByteArray("17"), 17}, {qint64(1) << 40, -1}, {-7, -7},
        {QDateTime(QDate(2022, 1, 31), QTime(0, 0)), -1}, {1e20, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(VarToIntDef(c.value, -1), c.expected) << c.value.typeName();
    EXPECT_EQ(VarToInt64Def(qint64(1) << 40, -1), qint64(1) << 40);
    EXPECT_EQ(VarToInt64Def(QStringLiteral("9223372036854775807"), -1), 9223372036854775807LL);
    // One above the largest 64-bit value gives the default and is not clamped.
    EXPECT_EQ(VarToInt64Def(QStringLiteral("9223372036854775808"), -1), -1);
}

TEST(VariantConv, ToFloatsOnlyFromNumbers)
{
    EXPECT_EQ(VarToFloatDef(2.5, -1), 2.5);
    EXPECT_EQ(VarToFloatDef(3, -1), 3.0);
    // True counts as 1.0 here, although the integer conversion refuses it. Text is refused here
    // even when it reads as a number.
    EXPECT_EQ(VarToFloatDef(true, -1), 1.0);
    EXPECT_EQ(VarToFloatDef(QStringLiteral("2.5"), -1), -1.0);
    EXPECT_EQ(VarToFloatDef(VarNull(), -1), -1.0);
    EXPECT_EQ(VarToFloatDef(sqlNull(QMetaType::Double), -1), -1.0);
    EXPECT_EQ(VarToFloatDef(QDate(2022, 1, 1), -1), -1.0);
}

TEST(VariantConv, ToBooleans)
{
    struct Case {
        QVariant value;
        bool def;
        bool expected;
    };
    // Whole numbers are true unless 0, and numeric text follows the same rule. Inputs with no
    // boolean meaning, such as 12.5, "yes" or a date, appear with both defaults to show that the
    // result follows the default.
    const Case cases[] = {{true, false, true}, {false, true, false}, {2, false, true},
        {0, true, false}, {12.5, false, false}, {12.5, true, true},
        {QStringLiteral("TRUE"), false, true}, {QStringLiteral("false"), true, false},
        {QStringLiteral("0"), true, false}, {QStringLiteral("-1"), false, true},
        {QStringLiteral("yes"), false, false}, {QStringLiteral("yes"), true, true},
        {QDateTime(QDate(2022, 1, 31), QTime(0, 0)), true, true},
        {QDateTime(QDate(2022, 1, 31), QTime(0, 0)), false, false}, {VarNull(), true, true},
        {QVariant(), false, false}};
    for (const Case& c : cases)
        EXPECT_EQ(VarToBoolDef(c.value, c.def), c.expected) << c.value.typeName() << " " << c.def;
}

TEST(VariantConv, ToTextAndNulls)
{
    EXPECT_EQ(VarToTextDef(QVariant(), QStringLiteral("d")), QStringLiteral("d"));
    EXPECT_EQ(VarToTextDef(sqlNull(QMetaType::QString), QStringLiteral("d")), QStringLiteral("d"));
    // A string without text is returned as it is; the default replaces only empty and null
    // variants.
    EXPECT_EQ(VarToTextDef(QString(), QStringLiteral("d")), QString());
    EXPECT_EQ(VarToTextDef(1.5, QStringLiteral("d")), QStringLiteral("1.5"));
    EXPECT_EQ(VarToTextDef(true, QString()), QStringLiteral("True"));
    EXPECT_EQ(VarToTextDef(QDateTime(QDate(2022, 1, 31), QTime(10, 5)), QString()),
        QStringLiteral("2022-01-31 10:05:00"));
    // A list has no text form and gives an empty string, not the default.
    EXPECT_EQ(VarToTextDef(QVariantList{1, 2}, QStringLiteral("d")), QString());

    EXPECT_EQ(NullToDefault(VarNull(), 5), QVariant(5));
    EXPECT_EQ(NullToDefault(3, 5), QVariant(3));
    // Only null is replaced. An empty variant passes through and stays invalid.
    EXPECT_FALSE(NullToDefault(QVariant(), 5).isValid());

    EXPECT_EQ(VarArrayToCommaText(QVariantList{1, VarNull(), QStringLiteral("x")}),
        QStringLiteral("1,NULL,x"));
    // A value that is not a list is written like a single element, so null becomes the word NULL
    // here too.
    EXPECT_EQ(VarArrayToCommaText(VarNull()), QStringLiteral("NULL"));
    EXPECT_EQ(VarArrayToCommaText(QVariantList{}), QString());
    EXPECT_EQ(VarArrayToCommaText(7), QStringLiteral("7"));
}

TEST(VariantConv, StrToFloatAnySeparator)
{
    struct Case {
        const char* text;
        QChar user;
        double expected;
    };
    // Comma and point both work as decimal separator whichever one the user has set, and blanks
    // are skipped. "1.234,5" holds both separators, so it is not a number and gives -1.
    const Case cases[] = {{"1 234,5", QLatin1Char('.'), 1234.5},
        {"1 234.5", QLatin1Char('.'), 1234.5}, {"1234,5", QLatin1Char(','), 1234.5},
        {"1234.5", QLatin1Char(','), 1234.5}, {"1.234,5", QLatin1Char(','), -1},
        {"abc", QLatin1Char('.'), -1}, {"", QLatin1Char('.'), -1},
        {" -0,25 ", QLatin1Char('.'), -0.25}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(
            StrToFloatAnySeparator(QString::fromLatin1(c.text), -1, c.user), c.expected)
            << c.text;
}

}  // namespace tb
