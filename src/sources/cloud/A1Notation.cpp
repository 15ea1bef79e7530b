/*
 * Builds sheet range texts from their parts, takes such texts apart again, and converts between
 * column letters and zero-based indexes. The builders share the title quoting and leave out parts
 * that are not given, meaning an empty text or a row of 0 or less. The parser cuts off the title
 * first, then splits the rest at the colon into two cells.
 */
#include "sources/cloud/A1Notation.h"

namespace tb {

QString QuoteSheetTitle(const QString& ATitle)
{
    static const QString reserved = QStringLiteral("\\/*:?<>|\"#',%@ ");
    if (ATitle.trimmed().isEmpty())
        return ATitle;
    for (const QChar c : ATitle)
        if (reserved.contains(c))
            return QLatin1Char('\'') + ATitle + QLatin1Char('\'');
    return ATitle;
}

QString RangeToA1(const TRangeRec& ARange)
{
    QString text = QuoteSheetTitle(ARange.FSheetTitle);
    QString start = ARange.FStartCol;
    if (ARange.FStartRow > 0)
        start += QString::number(ARange.FStartRow);
    // Without a start the text names the whole sheet: the end is not looked at and no "!" follows
    // the title.
    if (start.isEmpty())
        return text;
    if (!text.isEmpty())
        text += QLatin1Char('!');
    text += start;
    QString end = ARange.FEndCol;
    if (ARange.FEndRow > 0)
        end += QString::number(ARange.FEndRow);
    if (!end.isEmpty())
        text += QLatin1Char(':') + end;
    return text;
}

QString RangeToA1(const QString& ATitle, const QString& AStartCol, int AStartRow)
{
    TRangeRec range;
    range.FSheetTitle = ATitle;
    range.FStartCol = AStartCol;
    range.FStartRow = AStartRow;
    return RangeToA1(range);
}

QString RangeToRowsA1(const TRangeRec& ARange)
{
    QString text = QuoteSheetTitle(ARange.FSheetTitle);
    if ((ARange.FStartRow > 0 || ARange.FEndRow > 0) && !text.isEmpty())
        text += QLatin1Char('!');
    if (ARange.FStartRow > 0)
        text += QString::number(ARange.FStartRow);
    if (ARange.FEndRow > 0) {
        if (ARange.FStartRow > 0)
            text += QLatin1Char(':');
        text += QString::number(ARange.FEndRow);
    }
    return text;
}

namespace {
// Cuts at the first digit: "D20" gives D and 20, "D" gives D and 0, "501" gives no letters and
// 501.
void a1SplitCell(const QString& APart, QString& ACol, int& ARow)
{
    qsizetype digit = 0;
    while (digit < APart.size() && !(APart.at(digit) >= u'0' && APart.at(digit) <= u'9'))
        ++digit;
    ACol = APart.left(digit);
    bool ok = false;
    const int row = APart.mid(digit).toInt(&ok);
    ARow = ok ? row : 0;
}
}  // namespace

TRangeRec ParseA1Range(const QString& AText)
{
    TRangeRec range;
    QString rest = AText;
    // The title may itself hold "!" inside its quotes.
    qsizetype mark = -1;
    if (AText.startsWith(QLatin1Char('\''))) {
        // In 'a!b'!A1 the closing quote is found at 4, so mark becomes 5, the separating "!", and
        // not the one at 2.
        const qsizetype close = AText.indexOf(QStringLiteral("'!"), 1);
        mark = close < 0 ? -1 : close + 1;
    } else {
        mark = AText.indexOf(QLatin1Char('!'));
    }
    if (mark >= 0) {
        range.FSheetTitle = AText.left(mark);
        rest = AText.mid(mark + 1);
    }
    const qsizetype colon = rest.indexOf(QLatin1Char(':'));
    a1SplitCell(colon < 0 ? rest : rest.left(colon), range.FStartCol, range.FStartRow);
    if (colon >= 0)
        a1SplitCell(rest.mid(colon + 1), range.FEndCol, range.FEndRow);
    return range;
}

int ColumnLettersToIndex(const QString& ALetters)
{
    int n = 0;
    for (const QChar c : ALetters.toUpper())
        n = n * 26 + (c.unicode() - 64);
    // For AA, n is 1, then 1 * 26 + 1 = 27, and the index is 26.
    return n - 1;
}

QString ColumnIndexToLetters(int AIndex)
{
    QString letters;
    // The letters have no zero digit, hence n - 1 in both places: index 26 starts with n = 27,
    // gives A, goes on with n = 1, gives A again and stops. A negative index gives an empty text.
    for (int n = AIndex + 1; n > 0; n = (n - 1) / 26)
        letters.prepend(QChar(u'A' + (n - 1) % 26));
    return letters;
}

}  // namespace tb
