/*
 * Pins the file name helpers: cleaning and checking names, the long path prefix, file operations,
 * environment variables and extensions. Only LongPathsStillWorkOnDisk touches files, inside a
 * temporary folder that is removed at its end. ExpandEnvVars changes the environment of the whole
 * process and does not restore it, so the variables it sets remain for later tests.
 */
#include "foundation/FileNames.h"
#include "QtPrinters.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

namespace tb {

TEST(FileNames, MakeValidFileName)
{
    struct Case {
        const char* name;
        const char* expected;
    };
    // A run of forbidden characters and underscores shrinks to one underscore, so "x_/_y" gives
    // "x_y". Dots and blanks are kept: in "Größe: 10%" only the colon and the percent sign change.
    const Case cases[] = {{"a/b:c", "a_b_c"}, {"a//b", "a_b"}, {"plain name.txt", "plain name.txt"},
        {"\\/*:?<>|\"#',%@", "_"}, {"a__b", "a_b"}, {"x_/_y", "x_y"}, {"", ""},
        {"Größe: 10%", "Größe_ 10_"}, {"../../etc/passwd", ".._.._etc_passwd"}};
    for (const Case& c : cases) {
        const QString result = MakeValidFileName(QString::fromUtf8(c.name));
        EXPECT_EQ(result, QString::fromUtf8(c.expected)) << c.name;
        EXPECT_FALSE(result.contains(QLatin1String("__")));
        // An empty name stays empty, so it is exempt from the validity check.
        EXPECT_TRUE(result.isEmpty() || IsValidFileName(result)) << c.name;
    }
}

TEST(FileNames, IsValidFileNameLooksAtTheNamePart)
{
    // Only the text after the last slash counts. It is empty in "/tmp/dir/" and blank in the next
    // case, and both fail, while the @ in a folder name does no harm.
    EXPECT_TRUE(IsValidFileName(QStringLiteral("/tmp/dir/report.csv")));
    EXPECT_FALSE(IsValidFileName(QStringLiteral("/tmp/dir/")));
    EXPECT_FALSE(IsValidFileName(QStringLiteral("/tmp/dir/   ")));
    EXPECT_FALSE(IsValidFileName(QStringLiteral("/tmp/dir/a?b")));
    EXPECT_FALSE(IsValidFileName(QStringLiteral("a@b")));
    EXPECT_TRUE(IsValidFileName(QStringLiteral("/we@ird/ok")));
}

TEST(FileNames, LongPathIsATextRule)
{
    // One slash and 258 letters make 259 characters, the longest path left alone. One more letter
    // makes 260, which gets the prefix.
    const QString p259 = QLatin1Char('/') + QString(258, QLatin1Char('a'));
    const QString p260 = p259 + QLatin1Char('b');
    EXPECT_EQ(TFileName(p259).LongPath(), p259);
    EXPECT_EQ(TFileName(p260).LongPath(), QStringLiteral("\\\\?\\") + p260);
    EXPECT_EQ(LongPathName(p260), QStringLiteral("\\\\?\\") + p260);
    // A path that already has the prefix must not get a second one.
    const QString prefixed = QStringLiteral("\\\\?\\") + p260;
    EXPECT_EQ(TFileName(prefixed).LongPath(), prefixed);
}

TEST(FileNames, LongPathsStillWorkOnDisk)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString path = dir.path();
    // Each round adds 41 characters, so the path ends between 300 and 340, well past the 260
    // limit, while each added folder name stays at 40.
    while (path.size() < 300)
        path += QStringLiteral("/") + QString(40, QLatin1Char('d'));
    ASSERT_TRUE(QDir().mkpath(path));
    const QString file = path + QStringLiteral("/f.txt");
    {
        // The inner scope closes the file, so its byte is written before the checks below.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    const TFileName name(file);
    EXPECT_TRUE(name.Exists());
    EXPECT_TRUE(name.ModifiedWithinDays(1));
    // The last argument allows overwriting: with false, a copy onto an existing file raises
    // EInOutError.
    name.CopyTo(file + QStringLiteral(".copy"), false);
    EXPECT_TRUE(TFileName(file + QStringLiteral(".copy")).Exists());
    EXPECT_THROW(name.CopyTo(file + QStringLiteral(".copy"), false), EInOutError);
    EXPECT_NO_THROW(name.CopyTo(file + QStringLiteral(".copy"), true));
    EXPECT_TRUE(name.Delete());
    EXPECT_FALSE(name.Exists());
    // For a missing file the questions and Delete answer false, but CopyTo raises.
    EXPECT_FALSE(name.ModifiedWithinDays(1000));
    EXPECT_FALSE(name.Delete());
    EXPECT_THROW(name.CopyTo(file + QStringLiteral(".again"), true), EInOutError);
}

TEST(FileNames, ExpandEnvVars)
{
    qputenv("TB_TEST_HOME", "/home/shop");
    // This value looks like a reference itself, to show that expansion makes a single pass.
    qputenv("TB_TEST_PCT", "%TB_TEST_HOME%");
    qunsetenv("TB_TEST_UNSET");
    struct Case {
        const char* text;
        const char* expected;
    };
    // Names match without regard to case, and an unset name stays as written, with both percent
    // signs. Its closing sign does not open the next name, so the variable right after it still
    // expands.
    const Case cases[] = {{"%TB_TEST_HOME%/x", "/home/shop/x"},
        {"%TB_TEST_UNSET%/x", "%TB_TEST_UNSET%/x"}, {"a%%b", "a%%b"},
        {"%TB_TEST_HOME%:%tb_test_home%", "/home/shop:/home/shop"},
        {"%TB_TEST_UNSET%%TB_TEST_HOME%", "%TB_TEST_UNSET%/home/shop"},
        {"100% of %TB_TEST_HOME", "100% of %TB_TEST_HOME"},
        // A value is not expanded again.
        {"%TB_TEST_PCT%!", "%TB_TEST_HOME%!"}, {"", ""}};
    for (const Case& c : cases)
        EXPECT_EQ(ExpandEnvVars(QString::fromLatin1(c.text)), QString::fromLatin1(c.expected))
            << c.text;
    // Expand replaces the variable and also resolves the dots: "/home/shop/a/../b" becomes
    // "/home/shop/b".
    EXPECT_EQ(TFileName(QStringLiteral("%TB_TEST_HOME%/a/../b")).Expand(),
        QStringLiteral("/home/shop/b"));
}

TEST(FileNames, Extensions)
{
    // Normalized trims, lowers the case and adds a missing dot.
    EXPECT_EQ(TFileExtension(QStringLiteral(" XML")).Normalized(), QStringLiteral(".xml"));
    EXPECT_EQ(TFileExtension(QStringLiteral(".Csv ")).Normalized(), QStringLiteral(".csv"));
    EXPECT_EQ(TFileExtension(QStringLiteral(".log")).ToMask(), QStringLiteral("*.log"));
    EXPECT_EQ(TFileExtension(QStringLiteral(".log")).WithoutDot(), QStringLiteral("log"));
    EXPECT_EQ(TFileExtension(QStringLiteral("log")).WithoutDot(), QStringLiteral("log"));
}

}  // namespace tb
