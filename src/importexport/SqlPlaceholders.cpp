/*
 * Builds the placeholders for per-record SQL texts and inserts them at a cursor where that is
 * allowed. InsertSqlPlaceholder asks SqlPositionIsQuoted first, which scans the text from its
 * start, since only what comes before a position tells whether it is quoted.
 */
#include "importexport/SqlPlaceholders.h"

#include "importexport/SharedModelImportDataBase.h"

namespace tb {

namespace {

QString boundForm(const QString& AName)
{
    return QStringLiteral(":`") + AName + u'`';
}

}  // namespace

QStringList PerRecordSqlPlaceholders(const QStringList& ASourceRealCaptions)
{
    QStringList placeholders{boundForm(TSharedModelImportDataBase::CustomSqlIdParamName())};
    for (const QString& caption : ASourceRealCaptions)
        placeholders.append(boundForm(TSharedModelImportDataBase::ExpressionMacroNamePrefix()
            + caption + TSharedModelImportDataBase::ExpressionMacroNameSufix()));
    return placeholders;
}

bool SqlPositionIsQuoted(const QString& ASql, qsizetype APosition)
{
    enum { Plain, Quoted, LineComment, BlockComment } state = Plain;
    QChar quote;
    const qsizetype end = std::min(APosition, ASql.size());
    for (qsizetype i = 0; i < end; ++i) {
        const QChar c = ASql.at(i);
        const QChar next = i + 1 < ASql.size() ? ASql.at(i + 1) : QChar();
        switch (state) {
        case Plain:
            if (c == u'\'' || c == u'"' || c == u'`') {
                state = Quoted;
                quote = c;
            } else if (c == u'#' || (c == u'-' && next == u'-')) {
                state = LineComment;
            } else if (c == u'/' && next == u'*') {
                state = BlockComment;
                ++i;
            }
            break;
        // A cursor between the halves of a doubled quote is inside: in 'a''b' position 3 gives
        // true, while position 6, after the closing quote, gives false. A backslash escapes in
        // both string forms but not in a backquoted name.
        case Quoted:
            if (c == u'\\' && quote != u'`') {
                ++i;  // the escaped character
            } else if (c == quote) {
                // A doubled quote stands for one and keeps the literal open.
                if (next == quote && i + 1 < end)
                    ++i;
                else if (next == quote && i + 1 == end)
                    return true;
                else
                    state = Plain;
            }
            break;
        case LineComment:
            if (c == u'\n')
                state = Plain;
            break;
        case BlockComment:
            if (c == u'*' && next == u'/') {
                state = Plain;
                ++i;
            }
            break;
        }
    }
    return state != Plain;
}

bool InsertSqlPlaceholder(QString& ASql, qsizetype& APosition, const QString& APlaceholder)
{
    // Brought into range first, because QString::insert past the end would pad the text with
    // blanks.
    APosition = std::clamp<qsizetype>(APosition, 0, ASql.size());
    if (SqlPositionIsQuoted(ASql, APosition))
        return false;
    ASql.insert(APosition, APlaceholder);
    // Leaves the cursor behind the new text, so repeated insertions follow one another in order.
    APosition += APlaceholder.size();
    return true;
}

}  // namespace tb
