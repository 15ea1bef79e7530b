/*
 * Checks four-part version numbers: reading them from text and numbers, comparing them, writing
 * them as text and finding them for a program file. The first three tests work on tables of
 * values, and the text test feeds ToString back into FromString. The last one needs TB_SOURCE_DIR
 * to name the source tree, because it compares the running program with the version declared
 * there.
 */
#include "foundation/Version.h"
#include "QtPrinters.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>

#include <gtest/gtest.h>

namespace tb {

TEST(Version, ParsesText)
{
    struct Case {
        const char* text;
        TVersion expected;
    };
    // Characters other than digits and separators are dropped without ending a part, so "1.2 beta
    // 7" joins 2 and 7 into 27. A missing part is 0, parts after the fourth are ignored, and a
    // number too large for an int is clamped to 2147483647.
    const Case cases[] = {{"", {0, 0, 0, 0}}, {"2", {2, 0, 0, 0}}, {"v2.9b", {2, 9, 0, 0}},
        {"1.2.3.4", {1, 2, 3, 4}}, {"1,2,3,4", {1, 2, 3, 4}}, {"1.2,3", {1, 2, 3, 0}},
        {"1..3", {1, 0, 3, 0}}, {"1.2.3.4.5.6", {1, 2, 3, 4}}, {"1.2 beta 7", {1, 27, 0, 0}},
        {"10.20.30.40", {10, 20, 30, 40}}, {"99999999999.1", {2147483647, 1, 0, 0}}};
    for (const Case& c : cases) {
        const TVersion v = TVersion::FromString(QString::fromLatin1(c.text));
        EXPECT_EQ(v, c.expected) << c.text;
        // Compared directly as well, so that the result does not rest on operator== alone.
        EXPECT_EQ(v.Major, c.expected.Major) << c.text;
        EXPECT_EQ(v.Build, c.expected.Build) << c.text;
    }
    // As a double 2.9 lies slightly below 2.9, so plain truncation of the fraction would give 8
    // instead of 9.
    EXPECT_EQ(TVersion::FromFloat(2.9), TVersion(2, 9, 0, 0));
    EXPECT_EQ(TVersion::FromFloat(3), TVersion(3, 0, 0, 0));
    EXPECT_TRUE(TVersion::FromString(QString()).IsEmpty());
    EXPECT_FALSE(TVersion(0, 0, 0, 1).IsEmpty());
}

TEST(Version, ComparesPartByPart)
{
    struct Case {
        TVersion l, r;
        int expected;
    };
    const Case cases[] = {{{1, 10, 0, 0}, {1, 9, 0, 0}, 1}, {{1, 9, 9, 9}, {2, 0, 0, 0}, -1},
        {{2, 0, 0, 0}, {2, 0, 0, 0}, 0}, {{2, 0, 0, 1}, {2, 0, 0, 0}, 1},
        {{2, 0, 1, 0}, {2, 0, 0, 99}, 1}, {{-1, 0, 0, 0}, {0, 0, 0, 0}, -1}};
    for (const Case& c : cases) {
        EXPECT_EQ(TVersion::Compare(c.l, c.r), c.expected) << c.l.ToString().toStdString();
        // Swapping the sides must flip the sign exactly, so Compare keeps to -1, 0 and 1.
        EXPECT_EQ(TVersion::Compare(c.r, c.l), -c.expected);
        EXPECT_EQ(c.l == c.r, c.expected == 0);
        EXPECT_EQ(c.l != c.r, c.expected != 0);
        EXPECT_EQ(c.l < c.r, c.expected < 0);
        EXPECT_EQ(c.l <= c.r, c.expected <= 0);
        EXPECT_EQ(c.l > c.r, c.expected > 0);
        EXPECT_EQ(c.l >= c.r, c.expected >= 0);
    }
    EXPECT_EQ(TVersion::FromString(QStringLiteral("2")), TVersion(2, 0, 0, 0));
    EXPECT_GT(
        TVersion::FromString(QStringLiteral("1.10")), TVersion::FromString(QStringLiteral("1.9")));
}

TEST(Version, TextForms)
{
    struct Case {
        TVersion v;
        const char* text;
    };
    // Zero parts at the end are left out, but two parts remain at least, as in "0.0". A zero in
    // the middle stays, as in "1.0.3".
    const Case cases[] = {{{1, 0, 0, 5}, "1.0.0.5"}, {{1, 2, 3, 0}, "1.2.3"}, {{1, 2, 0, 0}, "1.2"},
        {{0, 0, 0, 0}, "0.0"}, {{1, 0, 3, 0}, "1.0.3"}, {{-1, 2, 0, 0}, "-1.2"}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.v.ToString(), QString::fromLatin1(c.text));
        // The parser drops the minus sign, so "-1.2" reads back as 1.2 and only the other cases
        // survive the round trip.
        EXPECT_EQ(TVersion::FromString(c.v.ToString()), c.v.Major < 0 ? TVersion(1, 2, 0, 0) : c.v);
    }
}

TEST(Version, OfFileKnowsOnlyOurOwnProgram)
{
    // The project's version as the top CMakeLists.txt declares it.
    QFile lists(qEnvironmentVariable("TB_SOURCE_DIR") + QStringLiteral("/CMakeLists.txt"));
    ASSERT_TRUE(lists.open(QIODevice::ReadOnly)) << "TB_SOURCE_DIR must name the source tree";
    const auto match = QRegularExpression(QStringLiteral(R"(project\(\w+\s+VERSION\s+([0-9.]+))"))
                           .match(QString::fromUtf8(lists.readAll()));
    ASSERT_TRUE(match.hasMatch());
    const TVersion declared = TVersion::FromString(match.captured(1));
    // Unknown files give an empty version, so an empty declaration could match a failed lookup
    // below.
    ASSERT_FALSE(declared.IsEmpty());

    EXPECT_EQ(TVersion::OfApp(), declared);
    EXPECT_EQ(TVersion::OfFile(QCoreApplication::applicationFilePath()), declared);
    EXPECT_TRUE(TVersion::OfFile(QStringLiteral("/bin/sh")).IsEmpty());
    EXPECT_TRUE(TVersion::OfFile(QStringLiteral("/no/such/file")).IsEmpty());
    EXPECT_TRUE(TVersion::OfFile(QString()).IsEmpty());
}

}  // namespace tb
