#pragma once
// The A1 notation of sheet ranges the Sheets service speaks: a sheet title
// (quoted when it holds a character the notation reserves), then "!" and
// cells ("A1:D20") or rows alone ("501:1000"). Pure functions; any thread.

#include <QtCore/QString>

namespace tb {

struct TRangeRec {
    QString FSheetTitle;  // as given; quoted when the text is built
    QString FStartCol;  // letters, empty when not given
    int FStartRow = 0;  // 0: not given
    QString FEndCol;
    int FEndRow = 0;
};

// The title between single quotes when it holds a blank or one of
// \ / * : ? < > | " # ' , % @; otherwise as it is.
QString QuoteSheetTitle(const QString& ATitle);
// Title!A1 or Title!A1:D20 (the columns and rows that are given).
QString RangeToA1(const TRangeRec& ARange);
QString RangeToA1(const QString& ATitle, const QString& AStartCol, int AStartRow);
// Title!501:1000, the rows alone.
QString RangeToRowsA1(const TRangeRec& ARange);
// The parts of an A1 text; a title keeps its quotes; a row that is no
// number gives 0.
TRangeRec ParseA1Range(const QString& AText);
// A gives 0, Z 25, AA 26; an empty text -1.
int ColumnLettersToIndex(const QString& ALetters);
// The letters of a column index (0: A); the inverse of the above.
QString ColumnIndexToLetters(int AIndex);

}  // namespace tb
