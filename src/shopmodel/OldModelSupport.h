#pragma once
// What the models of the older entity windows share: the store language
// their lists show, the shop's tables by name, the per-language rows of a
// record, the ids of a delete, the image values the shop stores, and
// publishing a change while the inspector pauses. No widgets.
// Thread: main thread.

#include "foundation/PubSubEntityChange.h"
#include "model/ObjectInfo.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QVariant>

namespace tb {

class TBaseEditSQLBuilder;
class TBaseModel;
class TChangesInspector;
class TDataOperator;
class TOCConnectionInfo;
class TSimpleSQLProcessor;

// The new values of the table's image changes as the shop stores them: a
// picture of this computer is uploaded (under "catalog/" + APrefix) and
// named as the shop names it; a value that is neither is refused with an
// exception, so that no local path reaches the shop.
void OldPrepareImageChanges(
    QList<TObjectInfo>& AChanges, const QString& ATable, const QString& APrefix);
// The ids as "1,2,3".
QString OldIdList(const QList<int>& AIds);
// A text as a quoted SQL literal of the operators' current connection.
QString OldSqlLiteral(const QString& AText);
// Whether the shop table (named without the connection's prefix) exists
// now: asked of the server, since a table may be added while the program
// runs.
bool OldShopTableExists(
    const TOCConnectionInfo& ACi, TSimpleSQLProcessor& AProcessor, const QString& ATable);

// The records with the named columns taken out of their row lists (a
// deleted row's record, whose new value is the row's id, stays as it is).
QList<TObjectInfo> OldWithoutColumns(QList<TObjectInfo> AChanges, const QStringList& AColumns);
// Gives every column of the shop table (named without the prefix) that must
// have a value and has none by default, and is not in AWritten, the value
// the shop's own forms leave there: 0 for a number, ANow for a date, ''
// for a text. So a new row is accepted in a strict session too.
void OldFillRequiredColumns(TBaseEditSQLBuilder& ABuilder, const TOCConnectionInfo& ACi,
    TSimpleSQLProcessor& AProcessor, const QString& ATable, const QStringList& AWritten,
    const QString& ANow);

// The store language the lists show (the setting "CurrentLanguage", else 1).
int OldCurrentLanguage(const TOCConnectionInfo& ACi);
// A shop table (named without its prefix), back-quoted with the prefix.
QString OldShopTable(const TOCConnectionInfo& ACi, const QString& ATable);
// Publishes the kinds now, with the inspector (when there is one) paused:
// what the listeners reload is no edit.
void OldPublishNow(TChangesInspector* AInspector, const TEntityChanges& AKinds);

// Opens a per-language data operator's row of the record AId: ASelect has
// %1 for the id and %2 for the operator's language; a record without a row
// in that language gets an empty local one.
void OldLoadLanguageRow(TDataOperator& AOperator, const QString& ASelect, int AId);

// Reloads the per-language rows of the model's current record.
void OldRefreshLanguageRows(TBaseModel& AModel);
// Sets a column of every per-language row (a new record's first values).
void OldSetLanguageRows(TBaseModel& AModel, const QString& AField, const QVariant& AValue);

}  // namespace tb
