#pragma once
// Placeholders put into the per-record SQL texts of an import: always in
// the bound form ":`name`" the import fills by the connection's escaping,
// and never inside a quoted literal, a quoted name or a comment, where the
// import would refuse them (a value spliced there could end the literal).
// Thread: any.

#include <QtCore/QString>
#include <QtCore/QStringList>

namespace tb {

// ":`[CURRENT_ID]`", then ":`[SOURCE_FIELD(column)]`" for each source column
// by its real caption.
QStringList PerRecordSqlPlaceholders(const QStringList& ASourceRealCaptions);
// True when APosition of ASql (a cursor between characters) lies inside
// '...', "...", `...` or a comment ("-- ", "#", "/* */").
bool SqlPositionIsQuoted(const QString& ASql, qsizetype APosition);
// Inserts APlaceholder at APosition and moves APosition after it; false,
// nothing changed, where SqlPositionIsQuoted.
bool InsertSqlPlaceholder(QString& ASql, qsizetype& APosition, const QString& APlaceholder);

}  // namespace tb
