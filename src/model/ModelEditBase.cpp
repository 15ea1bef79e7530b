/*
 * Turns the change records of one record into SQL and runs it, or returns it as text. A post
 * copies the changes, lets PrepareChanges rewrite the copy, groups it by table and asks
 * GetTableSQL for the statements of each group, which an entity model builds with the generators
 * below. The generators read FCurrentID, FIsNew and FIDField, so these must be set first; for a
 * new record FCurrentID becomes valid once the main-table insert has run. Run collects failures in
 * FErrors, which PostChanges and Delete clear when they start.
 */
#include "model/ModelEditBase.h"

#include "db/ConnectionLiteralRenderer.h"
#include "db/DataOperator.h"
#include "db/EditSQLBuilder.h"
#include "db/SqlText.h"
#include "db/TbConnection.h"
#include "foundation/Exception.h"
#include "foundation/LogFacade.h"
#include "platform/mysql/MySqlConnection.h"

#include <algorithm>
#include <map>

namespace tb {

namespace {

const QString kLanguageId = QStringLiteral("language_id");

// The ids 3 and 7 give "3,7". An empty list gives an empty text, which would make IN () invalid
// SQL, so callers check for empty lists first.
QString IdList(const QList<int>& AIds)
{
    QStringList texts;
    texts.reserve(AIds.size());
    for (int id : AIds)
        texts.append(QString::number(id));
    return texts.join(u',');
}

}  // namespace

TModelEditBase::TModelEditBase(QObject* AOwner) : TOCComponent(AOwner) { }

TModelEditBase::~TModelEditBase() = default;

// For statements written out as templates. The SQL builders take the bare table and the prefix as
// separate arguments instead.
QString TModelEditBase::FullTable(const QString& ATable) const
{
    return QuoteMySQLIdentifier(ci().Prefix().trimmed() + ATable);
}

// Without a live connection the standard renderer is returned, so statements can still be built as
// text.
const ISqlLiteralRenderer& TModelEditBase::Renderer() const
{
    TTbConnection* c = TDataOperator::GetConnection();
    if (c == nullptr || !c->Connection().isConnected())
        return TStandardLiteralRenderer::Instance();
    // Made again only for another connection: builders hold on to it.
    if (!FRenderer || FRendererConnection != &c->Connection()) {
        // This destroys the previous renderer, so a reference obtained for another connection must
        // not be used after this point.
        FRenderer = std::make_unique<TConnectionLiteralRenderer>(c->Connection());
        FRendererConnection = &c->Connection();
    }
    return *FRenderer;
}

// On failure AId is set to 0, not left as it was, so callers must go by the result. Signs are
// accepted, which lets the markers -1 and -2 through.
bool TModelEditBase::ParseId(const QString& AText, int& AId, const char* AWhat)
{
    bool ok = false;
    AId = AText.trimmed().toInt(&ok);
    if (!ok)
        LogStr(QStringLiteral("A change record's %1 is no number and was left out: \"%2\"")
                   .arg(QLatin1String(AWhat), AText),
            QStringLiteral("TModelEditBase.ParseId"));
    return ok;
}

// A failing statement does not stop the ones after it; each error is added to FErrors and the
// result covers the whole list. An empty list succeeds.
bool TModelEditBase::Run(const QStringList& AStatements)
{
    bool ok = true;
    for (const QString& sql : AStatements) {
        if (sql.trimmed().isEmpty())
            continue;
        QString error;
        FSQLProcessor.ExecuteSQL(sql, error);
        if (!error.isEmpty()) {
            FErrors.append(error);
            ok = false;
        }
    }
    return ok;
}

// --- posting -------------------------------------------------------------------------------

TModelEditBase::TTableChanges TModelEditBase::DivideByTables(const QList<TObjectInfo>& AChanges)
{
    // A list searched from the start, not a map, keeps the tables in order of first appearance:
    // changes for a, b, a give the groups a (two changes) and b (one).
    TTableChanges result;
    for (const TObjectInfo& change : AChanges) {
        auto it = std::find_if(result.begin(), result.end(),
            [&](const auto& group) { return group.first == change.Table; });
        if (it == result.end())
            result.append({change.Table, {change}});
        else
            it->second.append(change);
    }
    return result;
}

// Takes over the record's id, new flag and id field before posting. Callers of the list overload
// must have set these three themselves.
bool TModelEditBase::PostChanges(const TPostInfo& APostInfo)
{
    FCurrentID = APostInfo.ID;
    FIsNew = APostInfo.IsNew;
    FIDField = APostInfo.IDFieldName;
    return PostChanges(APostInfo.Changes);
}

bool TModelEditBase::PostChanges(const QList<TObjectInfo>& AChanges)
{
    FErrors.clear();
    if (AChanges.isEmpty())
        return true;
    // The hook rewrites this copy, so the caller's change records stay as they were.
    QList<TObjectInfo> prepared = AChanges;
    try {
        PrepareChanges(prepared);
    } catch (const std::exception& e) {
        FErrors.append(QString::fromUtf8(e.what()));
        return false;
    }
    BeforePostChanges(FIsNew);
    const bool ok = PostTables(DivideByTables(prepared));
    // FErrors is checked as well because a hook can note an error with AddError without affecting
    // the result of PostTables.
    return ok && FErrors.isEmpty();
}

// The id belongs to the session's latest insert, so it has to be read before another statement
// runs on that connection.
int TModelEditBase::LastInsertedId()
{
    TTbConnection* c = TDataOperator::GetConnection();
    return c ? static_cast<int>(c->Connection().lastInsertId()) : 0;
}

bool TModelEditBase::TakeNewRecordId()
{
    const int id = LastInsertedId();
    if (id == 0) {
        FErrors.append(QStringLiteral("The server gave the new record no id"));
        return false;
    }
    FCurrentID = id;
    return true;
}

// Statements are generated table by table as they are run, not all up front, because those of the
// other tables contain FCurrentID, which for a new record is known only after the main insert.
bool TModelEditBase::PostTables(const TTableChanges& ATables)
{
    const QString main = GetMainTable();
    bool ok = true;
    bool hasMain = false;
    for (const auto& [table, changes] : ATables) {
        if (table != main)
            continue;
        hasMain = true;
        const bool mainOk = Run(GetTableSQL(table, changes));
        ok = ok && mainOk;
        // Without its main row a new record has no id for the dependent rows, so the post ends
        // here. An existing record has its id already and goes on with the other tables.
        if (!mainOk && FIsNew)
            return false;
        // The server numbered the row; the other tables need its id.
        if (FIsNew && !TakeNewRecordId())
            return false;
    }
    // A new record without main-table changes got no id, so neither the other tables nor
    // AfterPostChanges are reached.
    if (!hasMain && FIsNew)
        return ok;
    for (const auto& [table, changes] : ATables) {
        if (table == main)
            continue;
        // Run stands before the && so that an earlier failure does not skip this table.
        ok = Run(GetTableSQL(table, changes)) && ok;
    }
    AfterPostChanges(FIsNew);
    return ok;
}

// Since nothing is run, the statements for the other tables contain the FCurrentID held now, even
// for a new record.
QString TModelEditBase::GetSQLString(const QList<TObjectInfo>& AChanges)
{
    QStringList all;
    const auto tables = DivideByTables(AChanges);
    const QString main = GetMainTable();
    for (const auto& [table, changes] : tables)
        if (table == main)
            all += GetTableSQL(table, changes);
    for (const auto& [table, changes] : tables)
        if (table != main)
            all += GetTableSQL(table, changes);
    return all.join(u' ');
}

bool TModelEditBase::Delete(const QList<int>& AIdList)
{
    FErrors.clear();
    bool ok = true;
    try {
        QList<int> chunk;
        for (qsizetype i = 0; i < AIdList.size(); ++i) {
            chunk.append(AIdList.at(i));
            // The second condition flushes the last, shorter chunk: 2500 ids give chunks of 1000,
            // 1000 and 500. An empty list runs nothing and succeeds.
            if (chunk.size() == kDeleteChunkSize || i == AIdList.size() - 1) {
                ok = Run(GetDeleteSQL(chunk)) && ok;
                chunk.clear();
            }
        }
    } catch (const std::exception& e) {
        // An exception, unlike a failed statement, ends the deletion, so the chunks after it are
        // not tried.
        LogException(e, QStringLiteral("TModelEditBase.Delete"));
        FErrors.append(ExceptionText(e));
        return false;
    }
    return ok;
}

// --- generators ----------------------------------------------------------------------------

QStringList TModelEditBase::GetMainTableSQL(const QList<TObjectInfo>& AChanges)
{
    if (AChanges.isEmpty())
        return {};
    const QString table = AChanges.first().Table;
    const QString prefix = ci().Prefix().trimmed();
    const auto addColumns = [&](TBaseEditSQLBuilder& b) {
        for (const TObjectInfo& change : AChanges)
            if (change.Name != FIDField && IsFieldToPost(change))
                b.AddFieldAsValue(change.Name, change.NewValue, {}, false);
        // The hook runs before CanGetSQL is asked, so columns it adds count even when no change
        // supplied one.
        BeforeGetSQL(b, FIsNew);
    };
    if (FIsNew) {
        TInsertSQLBuilder b(table, prefix, Renderer());
        addColumns(b);
        // No id column: the auto-increment counter numbers the row.
        if (!b.CanGetSQL())
            return {QStringLiteral("INSERT INTO %1 () VALUES ();").arg(FullTable(table))};
        return {b.ToString()};
    }
    TUpdateSQLBuilder b(table, prefix, Renderer());
    addColumns(b);
    if (!b.CanGetSQL())
        return {};
    b.AddWhereValue(FIDField, QVariant(FCurrentID));
    return {b.ToString()};
}

QStringList TModelEditBase::GetLanguageRowsSQL(const QList<TObjectInfo>& AChanges)
{
    if (AChanges.isEmpty())
        return {};
    const QString table = AChanges.first().Table;
    std::map<int, QList<TObjectInfo>> byLanguage;
    // The map sorts by language id, so this list keeps the order of first appearance: changes for
    // languages 2, 1, 2 give the row of 2 first, then that of 1.
    QList<int> order;
    for (const TObjectInfo& change : AChanges) {
        if (!byLanguage.count(change.LanguageID))
            order.append(change.LanguageID);
        byLanguage[change.LanguageID].append(change);
    }
    QStringList result;
    for (int language : order) {
        TInsertSQLBuilder b(table, ci().Prefix().trimmed(), Renderer());
        // The same statement inserts a missing language row or updates an existing one, so nothing
        // has to be looked up first.
        b.SetAddOnDuplicateKeySection(true);
        b.AddFieldAsValue(FIDField, FCurrentID);
        b.AddFieldAsValue(kLanguageId, language);
        bool any = false;
        for (const TObjectInfo& change : byLanguage[language])
            if (change.Name != FIDField && change.Name != kLanguageId && IsFieldToPost(change)) {
                b.AddFieldAsValue(change.Name, change.NewValue);
                any = true;
            }
        // A language whose changes were all filtered out would leave a row of bare keys, so it
        // gets no statement.
        if (any)
            result.append(b.ToString());
    }
    return result;
}

QStringList TModelEditBase::RemovedStoresSQL(
    const QString& ATable, const QString& AStoreField, const QList<int>& AStores) const
{
    if (AStores.isEmpty())
        return {};
    return {QStringLiteral("DELETE FROM %1 WHERE ((%2 = %3) AND (%4 IN (%5)));")
                .arg(ATable, QuoteMySQLIdentifier(FIDField))
                .arg(FCurrentID)
                .arg(AStoreField, IdList(AStores))};
}

QStringList TModelEditBase::GetStoreAssignmentSQL(
    const QList<TObjectInfo>& AChanges, const QString& AStoreField)
{
    if (AChanges.isEmpty())
        return {};
    const QString table = FullTable(AChanges.first().Table);
    QList<int> removed;
    QStringList added;
    // Name holds the store and NewValue the tick: for record 7, a change "3" = "1" adds the pair
    // (7, 3), and "3" = "0" puts store 3 on the delete list. Other values are skipped before the
    // store id is parsed.
    for (const TObjectInfo& change : AChanges) {
        int store = 0;
        if (change.NewValue != QStringLiteral("0") && change.NewValue != QStringLiteral("1"))
            continue;
        if (!ParseId(change.Name, store, "store id"))
            continue;
        if (change.NewValue == QStringLiteral("0"))
            removed.append(store);
        else
            added.append(QStringLiteral("(%1, %2)").arg(FCurrentID).arg(store));
    }
    const QString idField = QuoteMySQLIdentifier(FIDField);
    const QString storeField = QuoteMySQLIdentifier(AStoreField);
    QStringList result = RemovedStoresSQL(table, storeField, removed);
    // IGNORE lets a store that is already assigned pass without a duplicate-key error.
    if (!added.isEmpty())
        result.append(QStringLiteral("INSERT IGNORE INTO %1 (%2, %3) VALUES %4 ;")
                          .arg(table, idField, storeField, added.join(QStringLiteral(", "))));
    return result;
}

QStringList TModelEditBase::GetLayoutAssignmentSQL(const QList<TObjectInfo>& AChanges)
{
    if (AChanges.isEmpty())
        return {};
    const QString table = FullTable(AChanges.first().Table);
    QList<int> removed;
    QStringList added;
    // Name holds the store and NewValue the layout: -1 removes the store's row and a positive
    // number sets it. Zero, other negatives and text that is no number leave the row alone.
    for (const TObjectInfo& change : AChanges) {
        int store = 0;
        if (!ParseId(change.Name, store, "store id"))
            continue;
        bool ok = false;
        const int layout = change.NewValue.trimmed().toInt(&ok);
        if (!ok)
            continue;
        if (layout == -1)
            removed.append(store);
        else if (layout > 0)
            added.append(QStringLiteral("(%1, %2, %3)").arg(FCurrentID).arg(store).arg(layout));
    }
    const QString idField = QuoteMySQLIdentifier(FIDField);
    QStringList result = RemovedStoresSQL(table, QStringLiteral("store_id"), removed);
    // A store that already has a layout gets the new one in place, where IGNORE would keep the
    // old.
    if (!added.isEmpty())
        result.append(QStringLiteral("INSERT INTO %1 (%2, store_id, layout_id) VALUES %3 ON "
                                     "DUPLICATE KEY UPDATE layout_id = VALUES(layout_id);")
                          .arg(table, idField, added.join(QStringLiteral(", "))));
    return result;
}

QStringList TModelEditBase::GetUrlAliasSQL(
    const QList<TObjectInfo>& AChanges, const QString& AQueryPrefix)
{
    if (AChanges.isEmpty() || ci().UrlAliasTable().isEmpty())
        return {};
    // The first change alone is used. Its Name holds the id of the keyword row, or -1 when there
    // is none yet, and its NewValue the keyword.
    const TObjectInfo& change = AChanges.first();
    const ISqlLiteralRenderer& lit = Renderer();
    const QString table = FullTable(ci().UrlAliasTable());
    // The query text ties a keyword to its record: the prefix product_id= and the id 42 give
    // product_id=42.
    const QString query = lit.QuotedString(AQueryPrefix + QString::number(FCurrentID));
    const QString keyword = lit.QuotedString(change.NewValue);
    const bool blank = change.NewValue.trimmed().isEmpty();
    int rowId = -1;
    if (!ParseId(change.Name, rowId, "keyword row id"))
        return {};
    if (ci().IsOpenCart3()) {
        // From 3.0 on the keywords are per store and language: the default
        // store's, in the record's language or else the current one.
        int language = change.LanguageID;
        if (language < 0)
            language = ci().sl() ? ci().sl()->GetCurrentLanguage().toInt() : 1;
        const QString where =
            QStringLiteral("`query` = %1 AND `store_id` = 0 AND `language_id` = %2")
                .arg(query)
                .arg(language);
        // Deleting first clears rows left under the same query, so the insert does not add a
        // second one. A blank keyword stops after the delete, which is how a keyword is removed.
        if (rowId == -1 || blank) {
            QStringList result{QStringLiteral("DELETE FROM %1 WHERE (%2);").arg(table, where)};
            if (!blank)
                result.append(QStringLiteral("INSERT INTO %1 (`store_id`, `language_id`, `query`, "
                                             "`keyword`) VALUES (0, %2, %3, %4);")
                                  .arg(table)
                                  .arg(language)
                                  .arg(query, keyword));
            return result;
        }
        return {QStringLiteral("UPDATE %1 SET `keyword` = %2 WHERE `seo_url_id` = %3;")
                    .arg(table, keyword)
                    .arg(rowId)};
    }
    // Here the query alone identifies the record's rows, and the row id just decides between
    // replacing and updating.
    if (rowId == -1 || blank) {
        QStringList result{
            QStringLiteral("DELETE FROM %1 WHERE (`query` = %2);").arg(table, query)};
        if (!blank)
            result.append(QStringLiteral("INSERT INTO %1 (`query`, `keyword`) VALUES (%2, %3);")
                              .arg(table, query, keyword));
        return result;
    }
    return {QStringLiteral("UPDATE %1 SET `keyword` = %2 WHERE `query` = %3;")
                .arg(table, keyword, query)};
}

QStringList TModelEditBase::GetArrayRowsSQL(const QList<TObjectInfo>& AChanges,
    const QString& AKeyField, const QStringList& AForceChangedFields,
    const QStringList& AForceIgnoredFields)
{
    if (AChanges.isEmpty())
        return {};
    const QString table = AChanges.first().Table;
    const QString prefix = ci().Prefix().trimmed();
    QList<int> deleted;
    QStringList result;
    for (const TObjectInfo& change : AChanges) {
        int rowId = 0;
        if (!ParseId(change.Name, rowId, "row id"))
            continue;
        // Name says what happens to the row: -2 deletes the row whose id is in NewValue, -1
        // inserts a new one, and a positive number updates the row of that id. A 0 or another
        // negative gives no statement.
        if (rowId == -2) {
            int id = 0;
            if (ParseId(change.NewValue, id, "deleted row id"))
                deleted.append(id);
            continue;
        }
        TObjectInfoOperator op(change);
        for (const QString& f : AForceChangedFields)
            op.AddForceChangedField(f);
        for (const QString& f : AForceIgnoredFields)
            op.AddForceIgnoredField(f);
        // A flat list of field, value, field, value. The loops below step by two and ignore a last
        // name without a value.
        const QStringList pairs = op.ArrayValueChanges();
        if (pairs.size() < 2)
            continue;
        if (rowId == -1) {
            TInsertSQLBuilder b(table, prefix, Renderer());
            for (qsizetype i = 0; i + 1 < pairs.size(); i += 2)
                if (pairs.at(i) != FIDField && pairs.at(i) != AKeyField)
                    b.AddFieldAsValue(
                        pairs.at(i), ConvertFieldValue(table, pairs.at(i), pairs.at(i + 1)));
            // The owner's id is taken from FCurrentID, not from the pairs, because a new record
            // had no server id when the changes were collected.
            b.AddFieldAsValue(FIDField, FCurrentID);
            result.append(b.ToString());
        } else if (rowId > 0) {
            TUpdateSQLBuilder b(table, prefix, Renderer());
            for (qsizetype i = 0; i + 1 < pairs.size(); i += 2)
                if (pairs.at(i) != AKeyField)
                    b.AddFieldAsValue(
                        pairs.at(i), ConvertFieldValue(table, pairs.at(i), pairs.at(i + 1)));
            if (!b.CanGetSQL())
                continue;
            b.AddWhereValue(AKeyField, QVariant(rowId));
            result.append(b.ToString());
        }
    }
    if (!deleted.isEmpty()) {
        // The deletes are gathered into one statement placed after the inserts and updates,
        // followed by what the entity model adds for rows that depend on the deleted ones.
        result.append(QStringLiteral("DELETE FROM %1 WHERE (%2 IN (%3));")
                          .arg(FullTable(table), QuoteMySQLIdentifier(AKeyField), IdList(deleted)));
        result += GetDeletedRowsSQL(table, deleted);
    }
    return result;
}

}  // namespace tb
