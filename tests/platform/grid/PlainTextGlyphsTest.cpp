// Plain texts measured by their glyphs' advances give the widths of the
// font metrics (best fit's column widths stay the same), and the texts a
// text layout must shape are refused.
#include "platform/grid/PlainTextGlyphs.h"

#include <QtGui/QFont>
#include <QtGui/QFontMetrics>
#include <QtGui/QGlyphRun>
#include <QtGui/QTextLayout>
#include <QtWidgets/QApplication>
#include <gtest/gtest.h>

namespace tb::test {
namespace {

// Each variant is a copy of the application font with a single property changed, so a failing
// trace points to weight, size or slant. QApplication must exist before the call.
QList<QFont> Fonts()
{
    QFont bold = QApplication::font();
    bold.setBold(true);
    QFont large = QApplication::font();
    large.setPointSizeF(13.5);
    QFont italic = QApplication::font();
    italic.setItalic(true);
    return {QApplication::font(), bold, large, italic};
}

TEST(PlainTextGlyphsTest, PlainTextsHaveTheWidthsOfTheFontMetrics)
{
    // Letters in each text come from one script: Latin, Cyrillic or Greek. Digits, punctuation and
    // the euro sign belong to no single script, so they may stand beside letters. Accented letters
    // are single code points here, and blanks, even two in a row, stand only inside a text.
    const QString texts[] = {
        QStringLiteral("Row 12345"),
        QStringLiteral("T\u00e4vling p\u00e5 \u00c6r\u00f8, WAVE To"),
        QStringLiteral("AVA Ta To Yo LT"),
        QStringLiteral("0.1429"),
        QStringLiteral("-12,345.50 \u20ac"),
        QStringLiteral("\u041f\u0440\u0438\u0432\u0435\u0442, \u043c\u0438\u0440"),
        QStringLiteral("\u039a\u03b1\u03bb\u03b7\u03bc\u03ad\u03c1\u03b1"),
        QStringLiteral("a\u00a0b  c"),
        QStringLiteral("Bj\u00f6rk ist jung"),
        QStringLiteral("x"),
    };
    for (const QFont& font : Fonts()) {
        const QFontMetrics metrics(font);
        for (const QString& text : texts) {
            // Four fonts by ten texts make 40 comparisons, so the trace names both.
            SCOPED_TRACE((font.toString() + u' ' + text).toStdString());
            // The comparison has no tolerance: a rounding difference of one pixel fails. Fonts
            // often kern pairs such as AV or To, and then the bare sum of the letters' advances
            // would not match the metrics.
            EXPECT_EQ(TPlainTextGlyphs::PlainWidth(font, text), metrics.horizontalAdvance(text));
        }
    }
    // An empty text is measured, not refused: its width is 0, while a refusal is -1.
    EXPECT_EQ(TPlainTextGlyphs::PlainWidth(QApplication::font(), QString()), 0);
}

TEST(PlainTextGlyphsTest, TextsThatNeedShapingAreRefused)
{
    QFont underlined = QApplication::font();
    underlined.setUnderline(true);
    QFont spaced = QApplication::font();
    // Absolute spacing adds a pixel per letter that the glyphs' own advances don't hold. "Row 1"
    // is plain, so only the font can cause the refusal.
    spaced.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    const struct {
        const char* what;
        QFont font;
        QString text;
    } cases[] = {
        {"Arabic", QApplication::font(), QStringLiteral("\u0645\u0631\u062d\u0628\u0627")},
        {"Hebrew", QApplication::font(), QStringLiteral("\u05e9\u05dc\u05d5\u05dd")},
        {"a combining mark", QApplication::font(), QStringLiteral("Cafe\u0301")},
        {"an emoji", QApplication::font(), QStringLiteral("Smile \U0001F600")},
        {"a glyph the font lacks", QApplication::font(), QStringLiteral("Box \uE000")},
        {"Han characters", QApplication::font(), QStringLiteral("\u6f22\u5b57")},
        {"a tab", QApplication::font(), QStringLiteral("tab\there")},
        {"a spacing accent", QApplication::font(), QStringLiteral("i\u02c6")},
        {"a line break", QApplication::font(), QStringLiteral("two\nlines")},
        {"a zero-width joiner", QApplication::font(), QStringLiteral("a\u200db")},
        {"two scripts", QApplication::font(), QStringLiteral("Latin \u0438")},
        {"a trailing blank", QApplication::font(), QStringLiteral("blank ")},
        {"an underlined font", underlined, QStringLiteral("Row 1")},
        {"a spaced font", spaced, QStringLiteral("Row 1")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TPlainTextGlyphs::PlainWidth(c.font, c.text), -1);
        // The caller measures them the metrics' way.
        EXPECT_GE(QFontMetrics(c.font).horizontalAdvance(c.text), 0);
    }
}

// Letters the font joins into one glyph are laid out, the same letters apart are not.
TEST(PlainTextGlyphsTest, LettersTheFontJoinsAreLaidOut)
{
    const QFont font = QApplication::font();
    const QFontMetrics metrics(font);
    // Joined: the text layout gives the two letters one glyph.
    const auto glyphCount = [&font](const QString& AText) {
        // A layout has glyph runs only after its lines are created between beginLayout and
        // endLayout.
        QTextLayout layout(AText, font);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        qsizetype glyphs = 0;
        // One text can be split into several runs, for example when a fallback font supplies some
        // glyphs, so the counts are added up.
        for (const QGlyphRun& run : layout.glyphRuns())
            glyphs += run.glyphIndexes().size();
        return glyphs;
    };
    // Whether letters join depends on the font of the machine running the test, so it is found out
    // here rather than assumed.
    bool joined = false;
    for (const QString& text : {QStringLiteral("fi"), QStringLiteral("fl"), QStringLiteral("ff")})
        joined = joined || glyphCount(text) == 1;
    // The text holds ff, fi and fl, so whichever pair was found to join also occurs in it. With a
    // font that joins none, this expectation is skipped.
    if (joined)
        EXPECT_EQ(TPlainTextGlyphs::PlainWidth(font, QStringLiteral("office fine flow")), -1);
    // Blanks keep the letters from being neighbours, so this holds for either kind of font.
    EXPECT_EQ(TPlainTextGlyphs::PlainWidth(font, QStringLiteral("f i f l")),
        metrics.horizontalAdvance(QStringLiteral("f i f l")));
}

}  // namespace
}  // namespace tb::test
