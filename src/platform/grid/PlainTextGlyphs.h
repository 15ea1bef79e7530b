#pragma once
// One line of plain text as the glyphs of its font and their kerned
// advances, found without a text layout: most cells of a grid are short
// Latin, Cyrillic or Greek texts, and a text layout (itemizing, shaping,
// its bounds) costs more than drawing their glyphs. The glyphs, positions,
// widths and eliding are the ones a text layout and the font metrics give,
// so the pixels stay the same. A text that needs more (another script, a
// right-to-left or combining character, a control character such as a
// tab, a glyph the font lacks, a pair of letters the font joins, a font
// with decorations or spacing) is refused, and its caller lays it out.
// Thread: main thread (the per-font facts are cached without a lock).

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtGui/QGlyphRun>
#include <QtGui/QRawFont>

#include <memory>

class QFont;
class QPainter;

namespace tb {

struct TPlainTextFont;

class TPlainTextGlyphs {
public:
    // The text's glyphs in the font; false when the text or the font needs a
    // text layout (this object is then left empty).
    bool Shape(const QFont& AFont, const QString& AText);
    // The width the font metrics give the text (QFontMetrics::horizontalAdvance).
    int Width() const { return static_cast<int>((width_ + 32) >> 6); }
    // The text's natural width as a text layout gives it, in pixels (the
    // last glyph's overhang on the right included).
    qreal NaturalWidth() const { return (width_ + overhang_) / 64.0; }
    // Elides the text on the right into the width, as QFontMetrics::elidedText
    // does (the ellipsis of the font, else three periods); false when the font
    // has neither, and the text needs a text layout.
    bool ElideRight(int AWidth);
    // The height and ascent of the text's line in a text layout.
    qreal LineHeight() const;
    qreal Ascent() const;
    // Draws the line with its left end at ALeft and its line's top at ATop,
    // aligned in a line of AWidth pixels as a text layout aligns it (left,
    // right or centred; the options of a left-to-right line).
    void Draw(QPainter& APainter, qreal ALeft, qreal ATop, int AWidth, Qt::Alignment AAlign) const;
    bool IsEmpty() const { return glyphs_.isEmpty(); }

    // The width of a plain text, or -1 when it needs the font metrics.
    static int PlainWidth(const QFont& AFont, const QString& AText);

private:
    void TakeAdvances(QChar ALastChar);

    std::shared_ptr<const TPlainTextFont> fontFacts_;
    QList<quint32> glyphs_;
    QList<qint64> advances_;  // in 1/64 pixel
    qint64 width_ = 0;  // in 1/64 pixel
    qint64 overhang_ = 0;  // of the last glyph past its advance
};

}  // namespace tb
