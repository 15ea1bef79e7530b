/*
 * Turns a model's field list, filters, sort column and page into SELECT text, runs it and serves
 * the loaded rows through a cursor, typed readers and key lookups. RefreshQuery is the main path:
 * it builds the page and one-row statements, lets the subclass open the data set, then rebuilds
 * the lookups. BuildSQL is the shared core for page, count, refresh and id statements; while it
 * works, FRequest, FBuildType and FInternalDataFields describe the statement being built, and the
 * hooks read them. Local edits change only the loaded rows, and insertions and deletions must keep
 * the lookups in step with the record numbers.
 */
#include "model/SharedModelGetDataBase.h"

#include "model/ChangesManager.h"
#include "model/FilterByTextOnField.h"
#include "model/PagedKeys.h"

#include "db/ConnectionLiteralRenderer.h"
#include "db/DatabaseInfo.h"
#include "db/SelectSQLBuilder.h"
#include "foundation/ScopeGuard.h"
#include "platform/mysql/MySqlConnection.h"
#include "platform/mysql/MySqlResult.h"

#include <algorithm>

namespace tb {

namespace {

// The same alias serves HasSortExpression and BuildSQL, so the expression tested in the one is the
// expression used in the other.
const QString kMainAlias = QStringLiteral("t");

}  // namespace

TSharedModelGetDataBase::TSharedModelGetDataBase(QObject* AOwner)
    : QObject(AOwner), FDataSet(std::make_unique<TTbModelQuery>()),
      FHashFiller(std::make_unique<THashFiller>(&FDataSet->Data()))
{
    // A column the shop keeps escaped reads as typed, a value written raw
    // as it stands; a model that reads the stored form keeps it.
    FDataSet->SetShopTextColumns([this](const QString& AField) {
        // Asked at call time, not at construction: a later change of ReplaceHtmlCodes counts, and
        // IsShopTextField reaches the subclass's override, which it could not do from inside this
        // constructor.
        return FDataSet->ReplaceHtmlCodes() && IsShopTextField(AField);
    });
}

TSharedModelGetDataBase::~TSharedModelGetDataBase()
{
    // The event is made from the same object and method as in SubscribeForChanges. Without this
    // step a later notice would call into a freed model.
    if (!FEntityChanges.IsEmpty())
        PubSubEntityChange()->UnSubscribe(
            TEntityChangeEvent(this, &TSharedModelGetDataBase::OnEntityChanged), FEntityChanges);
}

TFilterBySearch& TSharedModelGetDataBase::FilterBySearch()
{
    // AddFilterConditions tests this pointer, so a model that was never searched adds no search
    // condition, and ClearFilterBySearch brings that state back.
    if (!FFilterBySearch)
        FFilterBySearch = std::make_unique<TFilterBySearch>();
    return *FFilterBySearch;
}

bool TSharedModelGetDataBase::IsMainTableField(const QString& AField) const
{
    const TDatabaseInfo* info = GetDatabaseInfo();
    // Without schema metadata, or without the table in it, the answer is false for every field.
    // The base GetFieldExpression then gives nothing and such fields drop out of the statement.
    const TTableInfos* table = info ? info->GetTableWP(GetMainTableName()) : nullptr;
    return table != nullptr && !AField.isEmpty() && table->FieldExist(AField);
}

QString TSharedModelGetDataBase::GetFieldExpression(
    TSelectSQLBuilder& ABuilder, const QString& AField)
{
    // An empty text means that the model has no expression for the field; callers skip the column
    // or the condition. A subclass overrides this to supply joined or computed columns.
    return IsMainTableField(AField) ? ABuilder.mtf(AField) : QString();
}

void TSharedModelGetDataBase::AddSelectField(TSelectSQLBuilder& ABuilder, const QString& AField)
{
    // Main table columns are settled before GetFieldExpression is asked. An override that changes
    // the expression of such a column therefore affects filters and anchors, but not the select
    // list.
    if (IsMainTableField(AField)) {
        ABuilder.AddSelectField(ABuilder.MainTableAlias(), AField);
        return;
    }
    // A computed column is selected under the field's own name, the name by which GetField finds
    // it and BuildSQL sorts by it.
    const QString expression = GetFieldExpression(ABuilder, AField);
    if (!expression.isEmpty())
        ABuilder.AddSelectFieldExp(expression, AField);
}

void TSharedModelGetDataBase::DoBeforeBuildSQL(
    TSelectSQLBuilder& ABuilder, TBuildSQLType ABuildSQLType)
{
    if (FOnBeforeBuildSQL)
        FOnBeforeBuildSQL(ABuilder, ABuildSQLType);
}

void TSharedModelGetDataBase::AddFilterConditions(TSelectSQLBuilder& ABuilder)
{
    // The two lists run in parallel, one entry for each search field. A field without an
    // expression still appends its empty text, so the positions keep matching.
    if (FFilterBySearch) {
        QStringList expressions;
        QList<bool> shopText;
        for (const QString& field : FFilterBySearch->SearchFields()) {
            expressions.append(GetFieldExpression(ABuilder, field));
            shopText.append(IsShopTextField(field));
        }
        const QString search =
            SearchCondition(expressions, *FFilterBySearch, ABuilder.Renderer(), shopText);
        if (!search.isEmpty())
            ABuilder.AddWhereCondition(search);
    }
    const QString dateField = GetDateFilterFieldName();
    if (!dateField.isEmpty()) {
        const QString expression = GetFieldExpression(ABuilder, dateField);
        // A period may yield several conditions, for example one for each end; each is added on
        // its own. A model without a date column, or without an expression for it, ignores the
        // period.
        if (!expression.isEmpty()) {
            for (const QString& c :
                PeriodConditions(expression, FFilterByPeriod, ABuilder.Renderer()))
                ABuilder.AddWhereCondition(c);
        }
    }
    if (FFilterByIds.CanApply())
        ABuilder.AddWhereCondition(FFilterByIds.Condition(ABuilder.mtf(GetIdFieldName())));
    if (FFilterByExternalIds.CanApply())
        ABuilder.AddWhereCondition(
            FFilterByExternalIds.Condition(ABuilder.mtf(GetExternalIdFieldName())));
    // Two kinds of filter are understood here, text on a field and ids on a field; any other kind
    // is passed over. A text filter that cannot apply falls through to the id test and is dropped
    // there.
    for (const auto& filter : FFilters) {
        const auto* text = dynamic_cast<const TFilterByTextOnField*>(filter.get());
        // Only a column the model fetches is searched; its expression is the model's own.
        if (text && text->CanApply() && FDataFields.contains(text->FieldName())) {
            const QString expression = GetFieldExpression(ABuilder, text->FieldName());
            if (!expression.isEmpty())
                ABuilder.AddWhereCondition(text->Condition(
                    expression, ABuilder.Renderer(), IsShopTextField(text->FieldName())));
            continue;
        }
        const auto* onField = dynamic_cast<const TFilterByIdOnField*>(filter.get());
        if (onField == nullptr || !onField->CanApply() || onField->FieldName().isEmpty())
            continue;
        const QString& name = onField->FieldName();
        // A name such as x.status is used as it stands, while plain status goes through mtf to be
        // tied to the main table. A name that ends with a backtick goes through mtf even when it
        // contains a dot.
        const bool asWritten = name.contains(QLatin1Char('.')) && !name.endsWith(QLatin1Char('`'));
        ABuilder.AddWhereCondition(onField->Condition(asWritten ? name : ABuilder.mtf(name)));
    }
}

bool TSharedModelGetDataBase::CanOrderByField(const QString& AOrderByFieldName) const
{
    // BuildSQL sorts by the name of a selected column, so only a data field qualifies; a field
    // added to the internal list alone does not.
    return !AOrderByFieldName.isEmpty() && FDataFields.contains(AOrderByFieldName);
}

QString TSharedModelGetDataBase::BuildSQL(TBuildSQLType ABuildSQLType)
{
    // The temporary request lives until the call returns, which covers the whole time FRequest
    // points to it.
    return BuildSQL(ABuildSQLType, TSelectRequest());
}

const TSelectRequest& TSharedModelGetDataBase::Request() const
{
    // Static because a reference is returned: outside a build the hooks still get a valid request,
    // the default one.
    static const TSelectRequest kList;
    return FRequest ? *FRequest : kList;
}

bool TSharedModelGetDataBase::SelectsField(const QString& AField) const
{
    if (AField.isEmpty())
        return false;
    // The key is part of every statement, even one reduced to the keys: ReadAllIds, the page join
    // and GetId depend on it.
    if (AField == GetIdFieldName())
        return true;
    switch (Request().columns) {
    case TSelectRequest::TColumns::All:
        // The internal fields are those collected so far for the current statement, so the answer
        // for one of them is settled only after DoBeforeBuildSQL has run.
        return FDataFields.contains(AField) || FInternalDataFields.contains(AField);
    case TSelectRequest::TColumns::KeyAndSort:
        // When the sort field cannot be ordered by, such a statement carries the key alone.
        return AField == FOrderByField && CanOrderByField(AField);
    case TSelectRequest::TColumns::Key:
        break;
    }
    return false;
}

// Asks for the expression on a throwaway builder, since an override may add joins to the builder
// it is given. Nothing is run and the build state stays untouched.
bool TSharedModelGetDataBase::HasSortExpression()
{
    if (!CanOrderByField(FOrderByField))
        return false;
    const TConnectionLiteralRenderer renderer(GetConnection());
    TSelectSQLBuilder builder(GetMainTableName(), GetTablePrefix(), kMainAlias, &renderer);
    return !GetFieldExpression(builder, FOrderByField).isEmpty();
}

void TSharedModelGetDataBase::UsePagedKeys(std::unique_ptr<TPagedKeys> AKeys)
{
    FPagedKeys = std::move(AKeys);
}

QString TSharedModelGetDataBase::BuildSQL(
    TBuildSQLType ABuildSQLType, const TSelectRequest& ARequest)
{
    // Saved by value and put back on return and on an exception alike, so FRequest cannot go on
    // pointing at a request whose call has ended.
    const TSelectRequest* outerRequest = FRequest;
    const TBuildSQLType outerType = FBuildType;
    const TUniqueStringList outerInternal = FInternalDataFields;
    // A statement built while another one is (the keys of its page) puts
    // back what that one builds.
    const TScopeExit restore([&] {
        FRequest = outerRequest;
        FBuildType = outerType;
        FInternalDataFields = outerInternal;
    });
    // The key step needs a full-column page request and a real page, numbered from 1. A request
    // for the keys alone fails the test for all columns, so it cannot start a key step of its own.
    const bool main = ABuildSQLType == bstMainSQL;
    // The page's keys first: the page joins only those rows.
    const bool keyStep = main && FPagedKeys && ARequest.keyStep && ARequest.pageWindow
        && ARequest.columns == TSelectRequest::TColumns::All && FRowsPerPage > 0
        && FPageNumber >= 1;
    // Set before PageKeysSql, because WalkKeysSql and other hooks may consult Request and
    // BuildType while the keys are being worked out.
    FRequest = &ARequest;
    FBuildType = ABuildSQLType;
    const QString pageKeys = keyStep ? FPagedKeys->PageKeysSql() : QString();
    // Set again after the keys, which may have built statements of their own, so that the hooks
    // below see this request.
    FRequest = &ARequest;
    FBuildType = ABuildSQLType;

    const TConnectionLiteralRenderer renderer(GetConnection());
    TSelectSQLBuilder builder(GetMainTableName(), GetTablePrefix(), kMainAlias, &renderer);
    // Emptied before the hook, so that the hook can add the fields this statement needs. The key
    // is added afterwards; Add ignores it if it is there already.
    FInternalDataFields.clear();
    DoBeforeBuildSQL(builder, ABuildSQLType);
    const QString idField = GetIdFieldName();
    FInternalDataFields.Add(idField);
    if (ABuildSQLType == bstRefreshSQL) {
        // RefreshRecord looks for exactly this text, for instance " = :product_id", and puts the
        // value in its place; change both together. The list's filters are left out, so a row that
        // no longer matches them is still re-read.
        builder.AddWhereCondition(builder.mtf(idField) + QStringLiteral(" = :") + idField);
    } else if (!keyStep) {
        // The page's keys were chosen under the conditions: tested again on
        // the joined rows, they would cost their subqueries a second time.
        AddFilterConditions(builder);
        // The statement starts from a known row of the order. Without a usable sort column, or
        // when sorting by the key, the key serves both as sort value and as tie-breaker.
        if (ARequest.from && FPagedKeys) {
            const bool byId = !CanOrderByField(FOrderByField) || FOrderByField == idField;
            const QString id = builder.mtf(idField);
            builder.AddWhereCondition(FPagedKeys->AnchorCondition(
                byId ? id : GetFieldExpression(builder, FOrderByField), id, *ARequest.from));
        }
    }
    // Data fields come first in their own order. Internal fields follow, minus those already
    // listed, so that no column is selected twice.
    for (const QString& field : FDataFields) {
        if (SelectsField(field))
            AddSelectField(builder, field);
    }
    for (const QString& field : FInternalDataFields) {
        if (!FDataFields.contains(field) && SelectsField(field))
            AddSelectField(builder, field);
    }
    if (main) {
        if (keyStep) {
            // The three texts go in through a single arg call, which fills all places at once.
            // Chained calls would also replace something like %2 inside pageKeys, where a LIKE
            // pattern may contain it.
            builder.AddJoin(QStringLiteral("INNER JOIN (%1) AS tb_page ON (tb_page.%2 = %3)")
                                .arg(pageKeys, TMySqlConnection::quoteIdentifier(idField),
                                    builder.mtf(idField)));
            // No LIMIT outside: with one the server would rather walk the
            // key's index in order (to spare the sort of a page) than start
            // from the keys.
        } else if (ARequest.pageWindow) {
            // Page 3 with 20 rows a page skips 20 * (3 - 1) = 40 rows and reads 20. Zero rows per
            // page means the whole list without a limit.
            if (FRowsPerPage > 0)
                builder.SetLimit(FRowsPerPage * (FPageNumber - 1), FRowsPerPage);
        } else if (ARequest.count >= 0) {
            // Outside the page window the request brings its own slice; a negative count means no
            // limit.
            builder.SetLimit(int(ARequest.offset), int(ARequest.count));
        }
        const bool sorted = CanOrderByField(FOrderByField);
        if (ARequest.order == TSelectRequest::TOrder::List && sorted) {
            // A field name may already carry backticks. One is taken off each end before quoting,
            // so that `price` is not quoted twice.
            QString column = FOrderByField;
            if (column.startsWith(QLatin1Char('`')))
                column.remove(0, 1);
            if (column.endsWith(QLatin1Char('`')))
                column.chop(1);
            // Reversal flips the chosen direction: a descending list walked backwards is read
            // ascending, an ascending one descending.
            builder.AddOrderCondition(
                TMySqlConnection::quoteIdentifier(column), FOrderByDescending != ARequest.reversed);
        }
        // A page is a slice of one order: equal sort values are ordered by
        // the key (walked backwards, the key goes down too).
        const bool byKey = ARequest.order == TSelectRequest::TOrder::Key
            || (ARequest.order == TSelectRequest::TOrder::List && FPagedKeys
                && (sorted ? FOrderByField != idField : FRowsPerPage > 0));
        // For a list by price descending the order is price down, key up; reversed it is price up,
        // key down, the exact mirror. Sorting by the key itself needs no second condition, and an
        // unsorted list gets the key only when it is paged by keys.
        if (byKey)
            builder.AddOrderCondition(builder.mtf(idField), ARequest.reversed);
        // An embedded statement becomes part of another one, where a semicolon would end the outer
        // text too early.
        if (ARequest.embedded)
            builder.SetEndWithSemicolon(false);
    }
    // The last chance for a subclass to change the builder, with conditions, columns, order and
    // limit all in place.
    AfterBuildSQL(builder, ABuildSQLType);
    // Limit and order are added for the main statement alone, so the count covers the filtered
    // rows of all pages.
    return ABuildSQLType == bstRecordCountSQL ? builder.ToRecordCountString() : builder.ToString();
}

QString TSharedModelGetDataBase::GetMainSql()
{
    return BuildSQL(bstMainSQL);
}

QList<qint32> TSharedModelGetDataBase::ReadAllIds()
{
    // Keys alone, with no page and no key step, give the whole filtered list. The server is spared
    // the ordering because the ids are sorted here at the end.
    TSelectRequest request;
    request.columns = TSelectRequest::TColumns::Key;
    request.order = TSelectRequest::TOrder::None;
    request.keyStep = false;
    request.pageWindow = false;
    const QString sql = BuildSQL(bstMainSQL, request);
    const std::unique_ptr<TMySqlStream> stream = GetConnection().stream(sql);
    const int column = stream->fields().indexOf(GetIdFieldName());
    if (column < 0)
        throw EProgrammingError(
            QStringLiteral("The list's statement has no column %1").arg(GetIdFieldName()));
    QList<qint32> ids;
    while (stream->next()) {
        bool ok = false;
        // A NULL leaves ok false, as does text that is no number or does not fit 32 bits, so the
        // row is skipped. An id that the statement returns twice stays twice in the list.
        const qint32 id = stream->isNull(column) ? 0 : stream->raw(column).toInt(&ok);
        if (ok)
            ids.append(id);
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

QString TSharedModelGetDataBase::GetPlainPageSql()
{
    TSelectRequest plain;
    plain.keyStep = false;
    return BuildSQL(bstMainSQL, plain);
}

int TSharedModelGetDataBase::KnownRecordCount()
{
    return FPagedKeys ? FPagedKeys->KnownRecordCount() : -1;
}

std::unique_ptr<TMySqlResult> TSharedModelGetDataBase::RunQuery(const QString& ASQL)
{
    // The match is on the full text, so any change of filter or page misses it and the query runs
    // normally. The rows are handed out once: the text is cleared and the pointer moved away, and
    // a repeat goes to the server.
    if (FRowsReadAhead && ASQL == FRowsReadAheadSql) {
        FRowsReadAheadSql.clear();
        return std::move(FRowsReadAhead);
    }
    return GetConnection().query(ASQL);
}

void TSharedModelGetDataBase::SetRowsReadAhead(
    const QString& ASQL, std::unique_ptr<TMySqlResult> ARows)
{
    // The text must be settled before the next line, because the move leaves ARows null.
    FRowsReadAheadSql = ARows ? ASQL : QString();
    FRowsReadAhead = std::move(ARows);
}

void TSharedModelGetDataBase::RefreshQuery()
{
    // Lookups are emptied before their rows go away. If building or opening throws, they stay
    // empty instead of describing old rows.
    CloseQuery();
    FDataSet->SetSQL(BuildSQL(bstMainSQL));
    FDataSet->SetRefreshSQL(BuildSQL(bstRefreshSQL));
    OpenQuery(*FDataSet);
    // Rebuilt before the two hooks, so that a subclass can already search the new rows in them.
    FHashFiller->ReBuild();
    AfterQueryOpened();
    AfterRefreshQuery();
}

void TSharedModelGetDataBase::RefreshQueryWithId(const QVariant& AId)
{
    // The id replaces earlier ones and stays in the filter, so later refreshes keep loading this
    // row alone until the filter is reset. The other filters and the page still apply.
    FFilterByIds.Reset();
    FFilterByIds.IdList().Add(AId);
    RefreshQuery();
}

void TSharedModelGetDataBase::RefreshQueryWithExternalId(const QVariant& AId)
{
    // The filter by ids is not cleared here; if it is set, a row has to pass both.
    FFilterByExternalIds.Reset();
    FFilterByExternalIds.IdList().Add(AId);
    RefreshQuery();
}

void TSharedModelGetDataBase::CloseQuery()
{
    FDataSet->Close();
    FHashFiller->ClearHash();
}

int TSharedModelGetDataBase::AllPagesRecordCount()
{
    // A failed count is reported as -1 and not thrown, so callers must tell it from 0, an empty
    // list. This includes an exception from RecordCountRead.
    try {
        const QString sql = BuildSQL(bstRecordCountSQL);
        const auto result = RunQuery(sql);
        if (result->rowCount() == 0 || result->columnCount() == 0 || result->isNull(0, 0))
            return -1;
        bool ok = false;
        const int count = result->text(0, 0).toInt(&ok);
        if (!ok)
            return -1;
        // The count travels with its statement text, which lets the receiver tell which filters it
        // belongs to.
        RecordCountRead(sql, count);
        return count;
    } catch (const std::exception&) {
        return -1;
    }
}

void TSharedModelGetDataBase::RecordCountRead(const QString& ACountSql, int ACount)
{
    if (FPagedKeys)
        FPagedKeys->RecordCountRead(ACountSql, ACount);
}

QStringList TSharedModelGetDataBase::ReadsAfterCount(const QString& ACountSql, int ACount)
{
    return FPagedKeys ? FPagedKeys->ReadsAfterCount(ACountSql, ACount) : QStringList();
}

void TSharedModelGetDataBase::RowsReadAfterCount(
    const QString& ACountSql, const QString& ASql, const TDataSet* ARows)
{
    if (FPagedKeys)
        FPagedKeys->RowsReadAfterCount(ACountSql, ASql, ARows);
}

void TSharedModelGetDataBase::RefreshRecord()
{
    TDataSet& data = FDataSet->Data();
    if (!data.isOpen() || data.isEmpty())
        return;
    const QString idField = GetIdFieldName();
    const TConnectionLiteralRenderer renderer(GetConnection());
    QString sql = FDataSet->RefreshSQL();
    // With id 42, " = :product_id" becomes " = 42", rendered as a literal for this connection. The
    // statement itself dates from the last RefreshQuery.
    sql.replace(
        QStringLiteral(" = :") + idField, QStringLiteral(" = ") + renderer.Literal(GetId()));
    // Run before the lookups are touched: if it throws, the row and its lookup entries stay as
    // they were.
    const auto result = RunQuery(sql);
    // The row's keys may change: it leaves the lookups and comes back.
    FHashFiller->DeleteCurrentRecord();
    FDataSet->ReplaceCurrentRow(*result);
    FHashFiller->AddCurrentRecord();
    AfterRecordRefreshed();
}

void TSharedModelGetDataBase::First()
{
    FDataSet->Data().first();
}

void TSharedModelGetDataBase::Next()
{
    FDataSet->Data().next();
}

bool TSharedModelGetDataBase::GetEof() const
{
    return FDataSet->Data().eof();
}

int TSharedModelGetDataBase::RecordCount() const
{
    return static_cast<int>(FDataSet->Data().recordCount());
}

bool TSharedModelGetDataBase::GoToRecNo(int ARecNo)
{
    if (ARecNo < 0 || ARecNo > RecordCount())
        return false;
    FDataSet->Data().setRecNo(ARecNo);
    return true;
}

TDataField* TSharedModelGetDataBase::GetField(const QString& AFieldName) const
{
    return AFieldName.isEmpty() ? nullptr : FDataSet->Data().findField(AFieldName);
}

QVariant TSharedModelGetDataBase::GetFieldValue(const QString& AFieldName) const
{
    const TDataField* field = GetField(AFieldName);
    // An unknown column yields an empty variant instead of an error; IsFieldExist tells the two
    // cases apart.
    return field ? field->value() : QVariant();
}

void TSharedModelGetDataBase::SetFieldValue(const QString& AFieldName, const QVariant& AValue)
{
    const TDataField* field = GetField(AFieldName);
    const TDataSet& data = FDataSet->Data();
    // An unknown column, an empty list or a cursor past the last row makes the call a silent
    // no-op.
    if (field == nullptr || data.isEmpty() || data.eof())
        return;
    FDataSet->SetCurrentValue(field->index(), AValue);
}

bool TSharedModelGetDataBase::IdIsActive(const QVariant& AId) const
{
    // Compared as text, so that an id held as a number can match the same id given as a string.
    return ValueText(AId) == ValueText(GetId());
}

QVariant TSharedModelGetDataBase::GetId() const
{
    return GetFieldValue(GetIdFieldName());
}

bool TSharedModelGetDataBase::FieldIsNull(const QString& AFieldName) const
{
    const TDataField* field = GetField(AFieldName);
    // A column that was not loaded counts as null.
    return field == nullptr || field->isNull();
}

QString TSharedModelGetDataBase::FieldAsString(const QString& AFieldName) const
{
    const TDataField* field = GetField(AFieldName);
    return field ? field->asString() : QString();
}

int TSharedModelGetDataBase::FieldAsIntDef(const QString& AFieldName, int ADefault) const
{
    const TDataField* field = GetField(AFieldName);
    return field ? static_cast<int>(field->asInteger(ADefault)) : ADefault;
}

double TSharedModelGetDataBase::FieldAsFloatDef(const QString& AFieldName, double ADefault) const
{
    const TDataField* field = GetField(AFieldName);
    return field ? field->asFloat(ADefault) : ADefault;
}

QDateTime TSharedModelGetDataBase::FieldAsDateTimeDef(
    const QString& AFieldName, const QDateTime& ADefault) const
{
    const TDataField* field = GetField(AFieldName);
    const QDateTime value = field ? field->asDateTime() : QDateTime();
    // The default covers a missing column as well as a value that gives no valid date.
    return value.isValid() ? value : ADefault;
}

// --- local edits -------------------------------------------------------------

void TSharedModelGetDataBase::Append()
{
    FDataSet->Data().append();
}

void TSharedModelGetDataBase::Insert()
{
    FDataSet->Data().insert();
}

void TSharedModelGetDataBase::Edit()
{
    TDataSet& data = FDataSet->Data();
    if (!data.isEditing())
        data.edit();
}

void TSharedModelGetDataBase::Post()
{
    TDataSet& data = FDataSet->Data();
    // Read before post, which ends the insert state. A posted edit returns below without touching
    // the lookups.
    const bool inserting = data.state() == dsInsert;
    data.post();
    if (!inserting)
        return;
    // A row that went in before others moves their record numbers.
    const bool last = data.recNo() == data.recordCount();
    // A row inserted at position 2 of 5 pushes the old rows 2 to 5 on to 3 to 6, so a lookup that
    // holds record numbers is rebuilt. For a row added at the end, or a lookup without record
    // numbers, adding the one entry is enough.
    for (TDataSetNavigationBase* l : OwnLookups()) {
        if (l->HoldsRecordNumbers() && !last)
            l->ReBuild();
        else
            l->AddCurrentRecord();
    }
}

void TSharedModelGetDataBase::Cancel()
{
    FDataSet->Data().cancel();
}

void TSharedModelGetDataBase::Delete()
{
    TDataSet& data = FDataSet->Data();
    if (!data.isOpen() || data.isEmpty())
        return;
    const QList<TDataSetNavigationBase*> lookups = OwnLookups();
    // The entries are removed while the row is still current, since its key values are needed to
    // find them.
    for (TDataSetNavigationBase* l : lookups)
        l->DeleteCurrentRecord();
    // Taken before the deletion, which changes both numbers. Deleting row 2 of 5 moves rows 3 to 5
    // down by one, while deleting the last row moves none.
    const bool last = data.recNo() == data.recordCount();
    data.deleteRecord();
    for (TDataSetNavigationBase* l : lookups)
        if (l->HoldsRecordNumbers() && !last)
            l->ReBuild();
}

// --- lookups ------------------------------------------------------------------

QList<TDataSetNavigationBase*> TSharedModelGetDataBase::OwnLookups() const
{
    // Pointers without ownership, gathered from the slots that are filled. A lookup that a
    // subclass registers in a slot of its own is not among them, so Post and Delete do not update
    // it.
    QList<TDataSetNavigationBase*> r;
    for (TDataSetNavigationBase* l :
        std::initializer_list<TDataSetNavigationBase*>{FInstantLocate.get(),
            FInstantLocateById.get(), FInstantLocateValue.get(), FInstantLocateMultiValue.get()})
        if (l)
            r.append(l);
    return r;
}

void TSharedModelGetDataBase::EnableInstantLocate(const QStringList& AFields)
{
    // The old lookup is freed first, so it has left FHashFiller before its replacement is built
    // and added.
    FInstantLocate.reset();
    Register(FInstantLocate, std::make_unique<TInstantLocate>(&FDataSet->Data(), false, AFields));
}

bool TSharedModelGetDataBase::InstantLocate(const QStringList& AValues, bool AGoToRecord)
{
    return FInstantLocate && FInstantLocate->InstantLocate(AValues, AGoToRecord);
}

bool TSharedModelGetDataBase::InstantLocateEx(const QVariantList& AValues, bool AGoToRecord)
{
    return FInstantLocate && FInstantLocate->InstantLocateEx(AValues, AGoToRecord);
}

void TSharedModelGetDataBase::EnableInstantLocateValue(
    const QStringList& AFields, const QString& AField, const QVariant& ADefValue)
{
    FInstantLocateValue.reset();
    auto lookup = std::make_unique<TInstantLocateValue>(&FDataSet->Data(), AField, AFields, false);
    // Set before Register, which builds the lookup at once.
    lookup->SetDefValue(ADefValue);
    Register(FInstantLocateValue, std::move(lookup));
}

QVariant TSharedModelGetDataBase::InstantLocateValue(const QStringList& AValues) const
{
    return FInstantLocateValue ? FInstantLocateValue->InstantLocateValue(AValues) : QVariant();
}

QVariant TSharedModelGetDataBase::InstantLocateValueEx(const QVariantList& AValues) const
{
    // Turned into texts first, so both forms search with the same kind of key.
    return InstantLocateValue(VarRecToStrings(AValues));
}

bool TSharedModelGetDataBase::AddToInstantLocateValue(
    const QStringList& AIdents, const QVariant& AValue)
{
    return FInstantLocateValue && FInstantLocateValue->AddValueToHash(AIdents, AValue);
}

void TSharedModelGetDataBase::DeleteValueLocateValue(const QStringList& AIdents)
{
    if (FInstantLocateValue)
        FInstantLocateValue->DeleteValueFromHash(AIdents);
}

void TSharedModelGetDataBase::EnableInstantLocateMultiValue(
    const QStringList& AFields, const QString& AIntField)
{
    FInstantLocateMultiValue.reset();
    Register(FInstantLocateMultiValue,
        std::make_unique<TInstantLocateMultiValue>(&FDataSet->Data(), AIntField, AFields, false));
}

QList<qint32> TSharedModelGetDataBase::GetInstantLocateMultiValues(const QStringList& AValues) const
{
    return FInstantLocateMultiValue ? FInstantLocateMultiValue->GetValues(AValues)
                                    : QList<qint32>();
}

QList<qint32> TSharedModelGetDataBase::GetInstantLocateMultiValuesEx(
    const QVariantList& AValues) const
{
    return GetInstantLocateMultiValues(VarRecToStrings(AValues));
}

void TSharedModelGetDataBase::SubscribeForChanges(const TEntityChanges& AEntityChanges)
{
    // The old kinds are dropped before the new ones are taken, so a kind present in both sets is
    // not subscribed twice. FEntityChanges keeps the set for the destructor; an empty set just
    // ends the subscription.
    const TEntityChangeEvent event(this, &TSharedModelGetDataBase::OnEntityChanged);
    if (!FEntityChanges.IsEmpty())
        PubSubEntityChange()->UnSubscribe(event, FEntityChanges);
    FEntityChanges = AEntityChanges;
    if (!FEntityChanges.IsEmpty())
        PubSubEntityChange()->Subscribe(event, FEntityChanges);
}

void TSharedModelGetDataBase::EntityChanged(TEntityChanges&)
{
    // The notice's content is not looked at: the page is reloaded under the current filters and
    // sort. A subclass can override this to react more narrowly.
    RefreshQuery();
}

}  // namespace tb
