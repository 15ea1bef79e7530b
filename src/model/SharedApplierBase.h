#pragma once
// Change items made into one SQL script: every delete first, then every
// insert, then every update, in the order the items come within each group.
// Values go through the literal renderer of the connection the script will
// run on; key values are put into their condition templates the same way,
// and a key value outside quotes must be a number or a list of whole numbers.
//
// Threads: main thread (like the change items it writes).

#include "db/EditSQLBuilder.h"
#include "db/SqlLiteralRenderer.h"
#include "model/ChangesManager.h"

#include <QtCore/QList>
#include <QtCore/QString>

namespace tb {

class TSharedApplierBase {
public:
    // The INSERT and UPDATE statements carry tablePrefix; the DELETE
    // statements the prefix macro "/*PREFIX*/", expanded by the connection.
    TSharedApplierBase(const QString& tablePrefix, const ISqlLiteralRenderer& renderer);

    // The private operator each item is copied into while it is written.
    TDataChangeOperator& dco() { return FDataChangeOperator; }
    // The items of the last script as they were written (kind included).
    const QList<TDataChangeItem>& LastChanges() const { return FLastChanges; }

    QString GetSQL(const QList<TDataChangeItem>& AChanges);
    QString GetSQL(const TChangesManager::TChanges& AChanges);

    // The condition template of AID with the back-quoted field name and the
    // key value in it. Throws ESqlBuilderError for a key value that stands
    // outside quotes and is not a number or a list of whole numbers.
    QString ExpandIdTemplate(const TDataChangeID& AID) const;

private:
    void Begin();
    void AddItemSQL(const TDataChangeItem& AItem);
    void AddDeleteSQL();
    void AddInsertSQL();
    void AddUpdateSQL();
    QString Finish() const;

    const ISqlLiteralRenderer& FRenderer;
    TDataChangeOperator FDataChangeOperator;
    TInsertSQLBuilder FInsertSQLBuilder;
    TUpdateSQLBuilder FUpdateSQLBuilder;
    QList<TDataChangeItem> FLastChanges;
    QString FDeletes;
    QString FInserts;
    QString FUpdates;
};

// The text of a value in a key condition: null as "null", flags and booleans
// as 1 / 0, small integers as their number, floats with ".", dates as
// "yyyy-MM-dd" at midnight and "yyyy-MM-dd hh:mm:ss" else ("0000-00-00
// 00:00:00" for an empty date), everything else as its plain text.
QString VariantToDbString(const QVariant& AValue);

}  // namespace tb
