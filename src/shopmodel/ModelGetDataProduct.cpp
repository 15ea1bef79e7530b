#include "shopmodel/ModelGetDataProduct.h"

#include "db/DatabaseInfo.h"
#include "db/SelectSQLBuilder.h"
#include "db/SqlText.h"
#include "foundation/ScopeGuard.h"
#include "model/EntityChangeKinds.h"
#include "model/PagedKeys.h"
#include "platform/dataset/DataSet.h"
#include "platform/mysql/MySqlConnection.h"
#include "platform/mysql/MySqlResult.h"
#include "shopmodel/ModelGetDataSetting.h"

#include <algorithm>
#include <limits>

namespace tb {

TModelGetDataProduct::TModelGetDataProduct(QObject* AOwner) : TModelGetDataWithUrlAlias(AOwner)
{
    UsePagedKeys(std::make_unique<TPagedKeys>(*this));
}

QString TModelGetDataProduct::GetMainTableName() const
{
    return ci().tnProduct();
}

QString TModelGetDataProduct::GetIdFieldName() const
{
    return ci().fnProduct_ProductId();
}

void TModelGetDataProduct::SetCategoryFilter(const TIntList& ACategoryIds, bool APositive)
{
    FCategoryFilter = true;
    FCategoryPositive = APositive;
    FCategoryIds = ACategoryIds;
}

QString TModelGetDataProduct::SpecialPriceExpression(
    TSelectSQLBuilder& ABuilder, bool ADefaultGroup)
{
    const TOCConnectionInfo& c = ci();
    QString sql = QStringLiteral("(SELECT ps.%1 FROM %2 AS ps WHERE (ps.%3 = %4) AND (CURDATE() "
                                 "BETWEEN ps.%5 AND IF(ps.%6=0, CURDATE(), ps.%6))")
                      .arg(QuoteMySQLIdentifier(c.fnProductSpecial_Price()),
                          QuoteMySQLIdentifier(ABuilder.TablePrefix() + c.tnProductSpecial()),
                          QuoteMySQLIdentifier(c.fnProductSpecial_ProductId()),
                          ABuilder.mtf(c.fnProduct_ProductId()),
                          QuoteMySQLIdentifier(c.fnProductSpecial_DateStart()),
                          QuoteMySQLIdentifier(c.fnProductSpecial_DateEnd()));
    if (ADefaultGroup) {
        const int group = TOCCartSettings::GetInstance(this).DefaultCustomerGroupID();
        sql += QStringLiteral(" AND (ps.%1 = %2) ")
                   .arg(QuoteMySQLIdentifier(c.fnProductSpecial_CustomerGroupId()))
                   .arg(group);
    }
    // The lowest priority value wins, then the lowest price.
    return sql
        + QStringLiteral("ORDER BY ps.%1, ps.%2 LIMIT 1)")
              .arg(QuoteMySQLIdentifier(c.fnProductSpecial_Priority()),
                  QuoteMySQLIdentifier(c.fnProductSpecial_Price()));
}

QString TModelGetDataProduct::GetFieldExpression(TSelectSQLBuilder& ABuilder, const QString& AField)
{
    const TOCConnectionInfo& c = ci();
    if (AField.isEmpty() || IsMainTableField(AField))
        return TOCModelGetDataBase::GetFieldExpression(ABuilder, AField);
    if (AField == KeywordField())
        return KeywordExpression(ABuilder);
    const QString description =
        AddLanguageFieldJoin(ABuilder, AField, c.tnProductDescription(), QStringLiteral("pd"),
            c.fnProductDescription_ProductId(), c.fnProductDescription_LanguageId());
    if (!description.isEmpty())
        return description;
    if (AField == c.fnDFThumbImagePreview())
        return ABuilder.mtf(c.fnProduct_Image());
    if (AField == c.dfProduct_HaveSpecials())
        return QStringLiteral("IF(EXISTS(SELECT ps.%1 FROM %2 AS ps WHERE ps.%1 = %3),1,0)")
            .arg(QuoteMySQLIdentifier(c.fnProductSpecial_ProductId()),
                QuoteMySQLIdentifier(ABuilder.TablePrefix() + c.tnProductSpecial()),
                ABuilder.mtf(c.fnProduct_ProductId()));
    if (AField == c.dfProduct_SpecialPrice())
        return SpecialPriceExpression(ABuilder, false);
    if (AField == c.dfProduct_SpecialPriceDef())
        return SpecialPriceExpression(ABuilder, true);
    const QString attributePrefix = QStringLiteral("attribute_");
    if (AField.startsWith(attributePrefix)) {
        // The attribute id comes from a stored column choice: only a whole
        // number reaches the statement.
        bool ok = false;
        const int attribute = AField.mid(attributePrefix.size()).toInt(&ok);
        if (!ok || attribute <= 0
            || QString::number(attribute) != AField.mid(attributePrefix.size()))
            return {};
        return QStringLiteral("(SELECT atr.%1 FROM %2 AS atr WHERE atr.%3=%4 AND atr.%5 = %6 AND "
                              "atr.%7=%8)")
            .arg(QuoteMySQLIdentifier(c.fnProductAttribute_Text()),
                QuoteMySQLIdentifier(ABuilder.TablePrefix() + c.tnProductAttribute()),
                QuoteMySQLIdentifier(c.fnProductAttribute_ProductId()),
                ABuilder.mtf(c.fnProduct_ProductId()),
                QuoteMySQLIdentifier(c.fnProductAttribute_AttributeId()),
                QString::number(attribute), QuoteMySQLIdentifier(c.fnProductAttribute_LanguageId()),
                QString::number(c.CurrentLanguageId()));
    }
    return TModelGetDataWithUrlAlias::GetFieldExpression(ABuilder, AField);
}

QString TModelGetDataProduct::KeywordExpression(TSelectSQLBuilder& ABuilder)
{
    const TOCConnectionInfo& c = ci();
    const QString& table = c.UrlAliasTable();
    if (table.isEmpty() || c.dbi() == nullptr || c.dbi()->GetTableWP(table) == nullptr)
        return {};
    // One keyword per product, as a subquery rather than a join: a shop
    // holding two keyword rows for a product still lists it once, and the
    // key step of a deep page (which leaves this column out) counts the
    // same rows as the page itself.
    const bool seoUrl = c.IsOpenCart3();
    QString sql =
        QStringLiteral("(SELECT ua.%1 FROM %2 AS ua WHERE ua.%3 = CONCAT('%4=', %5)")
            .arg(QuoteMySQLIdentifier(seoUrl ? c.fnSeoUrl_Keyword() : c.fnUrlAlias_Keyword()),
                QuoteMySQLIdentifier(ABuilder.TablePrefix() + table),
                QuoteMySQLIdentifier(seoUrl ? c.fnSeoUrl_Query() : c.fnUrlAlias_Query()),
                c.fnProduct_ProductId(), ABuilder.mtf(c.fnProduct_ProductId()));
    if (seoUrl) {
        // The active store's keyword (the default store's when none is
        // chosen) in the current language.
        sql += QStringLiteral(" AND ua.%1 = %2 AND ua.%3 = %4")
                   .arg(QuoteMySQLIdentifier(c.fnSeoUrl_StoreId()))
                   .arg(std::max(0, c.ActiveStoreId()))
                   .arg(QuoteMySQLIdentifier(c.fnSeoUrl_LanguageId()),
                       QString::number(c.CurrentLanguageId()));
    }
    return sql
        + QStringLiteral(" ORDER BY ua.%1 LIMIT 1)")
              .arg(
                  QuoteMySQLIdentifier(seoUrl ? c.fnSeoUrl_SeoUrlId() : c.fnUrlAlias_UrlAliasId()));
}

void TModelGetDataProduct::AddSelectField(TSelectSQLBuilder& ABuilder, const QString& AField)
{
    // The count selects the key only: the joins of the other columns (all
    // on unique keys, none of them filtering) would not change which rows
    // there are.
    if (BuildType() == bstRecordCountSQL && AField != GetIdFieldName())
        return;
    TModelGetDataWithUrlAlias::AddSelectField(ABuilder, AField);
}

bool TModelGetDataProduct::NeedsTitle(const QString& AField) const
{
    return !AField.isEmpty() && BuildType() != bstRecordCountSQL
        && const_cast<TModelGetDataProduct*>(this)->DataFields().contains(AField)
        && SelectsField(AField);
}

void TModelGetDataProduct::DoBeforeBuildSQL(
    TSelectSQLBuilder& ABuilder, TBuildSQLType ABuildSQLType)
{
    const TOCConnectionInfo& c = ci();
    if (NeedsTitle(c.fnTaxClass_TitleDF())) {
        ABuilder.AddSelectField(QStringLiteral("T2"), c.fnTaxClass_Title(), c.fnTaxClass_TitleDF());
        ABuilder.AddLeftJoin(c.tnTaxClass(), QStringLiteral("T2"),
            QStringLiteral("(%1 = %2)")
                .arg(TSelectSQLBuilder::tf(QStringLiteral("T2"), c.fnTaxClass_TaxClassId()),
                    ABuilder.mtf(c.fnProduct_TaxClassId())));
    }
    // The language condition of the class titles stands in the join: a
    // product whose class has no title in the current language is listed
    // with an empty title, not left out.
    const struct {
        QString titleField, table, alias, classId, descClassId, descLanguage, descTitle;
    } titles[] = {
        {c.fnWeightClass_TitleDF(), c.tnWeightClassDescription(), QStringLiteral("T3"),
            c.fnProduct_WeightClassId(), c.fnWeightClassDescription_WeightClassId(),
            c.fnWeightClassDescription_LanguageId(), c.fnWeightClassDescription_Title()},
        {c.fnLengthClass_TitleDF(), c.tnLengthClassDescription(), QStringLiteral("T4"),
            c.fnProduct_LengthClassId(), c.fnLengthClassDescription_LengthClassId(),
            c.fnLengthClassDescription_LanguageId(), c.fnLengthClassDescription_Title()},
    };
    for (const auto& title : titles) {
        if (!NeedsTitle(title.titleField))
            continue;
        ABuilder.AddSelectField(title.alias, title.descTitle, title.titleField);
        ABuilder.AddLeftJoin(title.table, title.alias,
            QStringLiteral("(%1 = %2) AND (%3 = %4)")
                .arg(TSelectSQLBuilder::tf(title.alias, title.descClassId),
                    ABuilder.mtf(title.classId),
                    TSelectSQLBuilder::tf(title.alias, title.descLanguage),
                    QString::number(c.CurrentLanguageId())));
    }
    if (FFilterByActiveStore && c.ActiveStoreId() >= 0)
        ABuilder.AddInnerJoin(c.tnProductToStore(), QStringLiteral("PTS"),
            QStringLiteral("(%1 = %2) AND (%3 = %4)")
                .arg(TSelectSQLBuilder::tf(QStringLiteral("PTS"), c.fnProductToStore_ProductId()),
                    ABuilder.mtf(c.fnProduct_ProductId()),
                    TSelectSQLBuilder::tf(QStringLiteral("PTS"), c.fnProductToStore_StoreId()),
                    QString::number(c.ActiveStoreId())));
    TModelGetDataWithUrlAlias::DoBeforeBuildSQL(ABuilder, ABuildSQLType);
}

void TModelGetDataProduct::AddFilterConditions(TSelectSQLBuilder& ABuilder)
{
    TModelGetDataWithUrlAlias::AddFilterConditions(ABuilder);
    const int kind = Request().kind;
    if (kind == kNullKeys) {
        // The column is NOT NULL: it is NULL only where the product has no
        // description in that language, which the description key tells
        // without reading the row.
        GetFieldExpression(ABuilder, FNullKeysField);
        ABuilder.AddWhereCondition(
            TSelectSQLBuilder::tf(QStringLiteral("pd") + QString::number(FNullKeysLanguage),
                ci().fnProductDescription_ProductId())
            + QStringLiteral(" IS NULL"));
        if (FNullKeysFromId >= 0)
            ABuilder.AddWhereCondition(ABuilder.mtf(GetIdFieldName()) + QStringLiteral(" >= ")
                + QString::number(FNullKeysFromId));
    }
    if (!FCategoryFilter)
        return;
    const TOCConnectionInfo& c = ci();
    QString links = QStringLiteral("SELECT ptc.%1 FROM %2 AS ptc")
                        .arg(QuoteMySQLIdentifier(c.fnProductToCategory_ProductId()),
                            QuoteMySQLIdentifier(ABuilder.TablePrefix() + c.tnProductToCategory()));
    if (FCategoryPositive)
        links += QStringLiteral(" WHERE ptc.%1 IN (%2)")
                     .arg(QuoteMySQLIdentifier(c.fnProductToCategory_CategoryId()),
                         FCategoryIds.ToStringUnsorded());
    if (kind == kProbeKeys) {
        // Each product in id order asks for its own links (the key of the
        // links starts with the product), up to the bound: the walk stops
        // at the page, where the IN form would read every link first.
        ABuilder.AddWhereCondition(
            QStringLiteral("(SELECT 1 FROM %1 AS ptc WHERE ptc.%2 = %3 AND ptc.%4 IN (%5) LIMIT 1) "
                           "IS NOT NULL")
                .arg(QuoteMySQLIdentifier(ABuilder.TablePrefix() + c.tnProductToCategory()),
                    QuoteMySQLIdentifier(c.fnProductToCategory_ProductId()),
                    ABuilder.mtf(c.fnProduct_ProductId()),
                    QuoteMySQLIdentifier(c.fnProductToCategory_CategoryId()),
                    FCategoryIds.ToStringUnsorded()));
        ABuilder.AddWhereCondition(ABuilder.mtf(c.fnProduct_ProductId())
            + (FProbeDescending ? QStringLiteral(" >= ") : QStringLiteral(" <= "))
            + QString::number(FProbeBound));
        return;
    }
    ABuilder.AddWhereCondition(ABuilder.mtf(c.fnProduct_ProductId())
        + (FCategoryPositive ? QStringLiteral(" IN (") : QStringLiteral(" NOT IN (")) + links
        + u')');
}

QString TModelGetDataProduct::WalkKeysSql(const TPageWalk& AWalk)
{
    const QString indexed = IndexedDescriptionKeys(AWalk);
    if (!indexed.isEmpty())
        return indexed;
    return ProbedCategoryKeys(AWalk);
}

bool TModelGetDataProduct::SortedByIndexedDescription(QString& AColumn, int& ALanguage) const
{
    ALanguage = 1;
    return CanOrderByField(OrderByField())
        && IsIndexedDescription(OrderByField(), AColumn, ALanguage);
}

bool TModelGetDataProduct::IsIndexedDescription(
    const QString& AField, QString& AColumn, int& ALanguage) const
{
    const TOCConnectionInfo& c = ci();
    QString column = AField;
    if (column.isEmpty() || IsMainTableField(column))
        return false;
    QVariant language;
    const IStoreLanguages* languages = c.sl();
    if (languages)
        languages->ExtractFieldName(column, language);
    if (language.isNull() && languages)
        language = languages->GetCurrentLanguage();
    bool ok = false;
    ALanguage = language.isNull() ? 1 : language.toInt(&ok);
    if (!language.isNull() && (!ok || ALanguage < 0))
        return false;
    // The shop's schema indexes the product name (KEY `name`, NOT NULL);
    // the other description columns are sorted whole.
    const TTableInfos* table = c.dbi() ? c.dbi()->GetTableWP(c.tnProductDescription()) : nullptr;
    const TFieldInfos* field = table ? table->GetField(column) : nullptr;
    if (column != c.fnProductDescription_Name() || field == nullptr || field->Null()
        || field->FColumnKey.isEmpty())
        return false;
    AColumn = column;
    return true;
}

QString TModelGetDataProduct::BuildPassSql(
    TKind AKind, qint64 ALimit, const QString& AField, bool AReversed)
{
    QString column;
    int language = 1;
    IsIndexedDescription(AField, column, language);
    FNullKeysField = AField;
    FNullKeysLanguage = language;
    TSelectRequest request;
    request.columns = TSelectRequest::TColumns::Key;
    // NullKeys by the id alone: the rows' sort values are all NULL.
    request.order = AKind == kNullKeys ? TSelectRequest::TOrder::Key : TSelectRequest::TOrder::None;
    request.pageWindow = false;
    request.keyStep = false;
    request.count = AKind == kNullKeys ? ALimit : -1;
    request.reversed = AReversed;
    request.kind = AKind;
    request.embedded = true;
    return BuildSQL(bstMainSQL, request);
}

QStringList TModelGetDataProduct::KeyColumn(const QString& ASQL)
{
    QStringList keys;
    const auto rows = RunQuery(ASQL);
    for (qsizetype r = 0; r < rows->rowCount(); ++r)
        keys.append(QString::number(rows->text(r, 0).toLongLong()));
    return keys;
}

QString TModelGetDataProduct::ProbedCategoryKeys(const TPageWalk& AWalk)
{
    const QString order = OrderByField();
    const QString id = GetIdFieldName();
    const bool byId = !CanOrderByField(order) || order == id;
    // A category holding a tenth of the shop finds a page in 10 times its
    // rows; past 20 times the links are read whole (a small category).
    // (A walk from an anchor starts at most a step before the page.)
    const qint64 walk = 20 * (AWalk.offset + AWalk.count);
    if (!FCategoryFilter || !FCategoryPositive || FCategoryIds.isEmpty() || !byId
        || AWalk.count <= 0 || AWalk.offset > 1000)
        return {};
    FProbeDescending =
        CanOrderByField(order) ? OrderByDescending() != AWalk.reversed : AWalk.reversed;
    const QString table = QuoteMySQLIdentifier(GetTablePrefix() + GetMainTableName());
    const QString quotedId = QuoteMySQLIdentifier(id);
    const QString from = AWalk.from
        ? QStringLiteral(" WHERE ") + PagedKeys()->AnchorCondition(quotedId, quotedId, *AWalk.from)
        : QString();
    const auto bound = RunQuery(
        QStringLiteral("SELECT %1 FROM %2%3 ORDER BY %1%4 LIMIT %5, 1")
            .arg(quotedId, table, from, FProbeDescending ? QStringLiteral(" DESC") : QString())
            .arg(walk - 1));
    // Fewer products than the walk: the bound holds them all.
    const bool bounded = bound->rowCount() > 0;
    FProbeBound = bounded  ? bound->text(0, 0).toLongLong()
        : FProbeDescending ? std::numeric_limits<qint64>::min()
                           : std::numeric_limits<qint64>::max();
    TSelectRequest request = TSelectRequest::Keys(AWalk);
    request.kind = kProbeKeys;
    const QStringList keys = KeyColumn(BuildSQL(bstMainSQL, request));
    // Short of the page within the bound, the rest lies beyond it.
    if (bounded && keys.size() < AWalk.count)
        return {};
    return QStringLiteral("SELECT %1 FROM %2 WHERE %1 IN (%3)")
        .arg(quotedId, table, keys.isEmpty() ? QStringLiteral("Null") : keys.join(u','));
}

QString TModelGetDataProduct::IndexedDescriptionKeys(const TPageWalk& AWalk)
{
    QString column;
    int language = 1;
    if (AWalk.count <= 0 || !SortedByIndexedDescription(column, language))
        return {};
    const TOCConnectionInfo& c = ci();
    const QString productId = QuoteMySQLIdentifier(c.fnProduct_ProductId());
    const auto keysStatement = [&](const QStringList& AKeys) {
        return QStringLiteral("SELECT %1 FROM %2 WHERE %1 IN (%3)")
            .arg(productId, QuoteMySQLIdentifier(GetTablePrefix() + GetMainTableName()),
                AKeys.isEmpty() ? QStringLiteral("Null") : AKeys.join(u','));
    };
    const qint64 offset = AWalk.offset;
    const qint64 count = AWalk.count;
    const bool reversed = AWalk.reversed;
    const bool descending = OrderByDescending() != reversed;
    // The walk's order: the column, then the id (backwards when reversed).
    const QString idOrder = reversed ? QStringLiteral(" DESC") : QString();
    const QString columnOrder = descending ? QStringLiteral(" DESC") : QString();
    // From an anchor without a value (descending, every row after it has
    // none) the walk lies among the rows without one.
    const std::optional<TPageAnchor>& anchor = AWalk.from;
    const bool anchorNull = anchor && anchor->value.isNull();
    if (descending && anchorNull)
        return keysStatement(NullKeys(offset + count, anchor->id, reversed).mid(offset, count));
    // Ascending, the rows without a value come first (after an anchor with
    // a value, none of them is left).
    QStringList keys;
    qint64 nulls = 0;
    if (!descending && !(anchor && !anchorNull)) {
        const QStringList nullKeys =
            NullKeys(offset + count, anchorNull ? anchor->id : -1, reversed);
        nulls = nullKeys.size();
        keys = nullKeys.mid(offset, count);
    }
    const qint64 namedFrom = std::max<qint64>(0, offset - nulls);
    const qint64 namedTo = offset + count - nulls;
    if (namedTo > namedFrom) {
        const QString members = BuildPassSql(kMembers, 0, OrderByField(), false);
        const QString d = QStringLiteral("tb_d");
        const QString value = TSelectSQLBuilder::tf(d, column);
        const QString id = TSelectSQLBuilder::tf(d, c.fnProductDescription_ProductId());
        QString described =
            QStringLiteral(" FROM %1 AS %2 WHERE %3 = %4 AND %5 IN (%6)")
                .arg(QuoteMySQLIdentifier(GetTablePrefix() + c.tnProductDescription()), d,
                    TSelectSQLBuilder::tf(d, c.fnProductDescription_LanguageId()),
                    QString::number(language), id, members);
        if (anchor && !anchorNull)
            described += QStringLiteral(" AND ") + PagedKeys()->AnchorCondition(value, id, *anchor);
        // The value of the window's last row: every row up to it sorts at or
        // before it, so the rows on its side of it hold the whole window.
        const auto last = RunQuery(QStringLiteral("SELECT %1%2 ORDER BY %1%3 LIMIT %4, 1")
                                       .arg(value, described, columnOrder)
                                       .arg(namedTo - 1));
        if (last->rowCount() == 0)
            return {};
        keys += KeyColumn(
            QStringLiteral("SELECT %1%2 AND %3 %4 %5 ORDER BY %3%6, %1%7 LIMIT %8, %9")
                .arg(id, described, value, descending ? QStringLiteral(">=") : QStringLiteral("<="),
                    GetConnection().quoteString(last->text(0, 0)), columnOrder, idOrder)
                .arg(namedFrom)
                .arg(namedTo - namedFrom));
    }
    return keysStatement(keys);
}

QStringList TModelGetDataProduct::NullKeys(qint64 ALimit, qint64 AFromId, bool AReversed)
{
    // The kept keys are the first by id: they tell the first ones from any
    // id on, and all of them (a walk from the end takes the last) when no
    // product without a name was left out.
    if (!FUnnamedSql.isEmpty() && FUnnamedSql == BuildUnnamedSql(OrderByField())
        && !(AReversed && FUnnamedMore)) {
        QStringList keys;
        for (const QString& key : FUnnamedKeys) {
            if (AFromId < 0 || key.toLongLong() >= AFromId)
                keys.append(key);
        }
        if (AReversed)
            std::reverse(keys.begin(), keys.end());
        keys = keys.mid(0, ALimit);
        // One that got a name meanwhile would be listed twice: then they are
        // read again.
        if ((!FUnnamedMore || keys.size() >= ALimit) && !NamedMeanwhile(keys))
            return keys;
    }
    // The first ones: read as many as are kept, so that the list's counter
    // need not read them again.
    if (!AReversed && AFromId < 0 && ALimit <= qint64(FUnnamedKept) + 1) {
        const QString unnamed = BuildUnnamedSql(OrderByField());
        if (!unnamed.isEmpty()) {
            const QStringList keys = KeyColumn(unnamed);
            KeepUnnamed(unnamed, keys);
            return keys.mid(0, ALimit);
        }
    }
    const qint64 fromId = FNullKeysFromId;
    const TScopeExit restore([this, fromId] { FNullKeysFromId = fromId; });
    FNullKeysFromId = AFromId;
    return KeyColumn(BuildPassSql(kNullKeys, ALimit, OrderByField(), AReversed));
}

bool TModelGetDataProduct::NamedMeanwhile(const QStringList& AKeys)
{
    QString column;
    int language = 1;
    if (AKeys.isEmpty() || !IsIndexedDescription(OrderByField(), column, language))
        return false;
    const TOCConnectionInfo& c = ci();
    return RunQuery(
               QStringLiteral("SELECT 1 FROM %1 WHERE %2 = %3 AND %4 IN (%5) LIMIT 1")
                   .arg(QuoteMySQLIdentifier(GetTablePrefix() + c.tnProductDescription()),
                       QuoteMySQLIdentifier(c.fnProductDescription_LanguageId()),
                       QString::number(language),
                       QuoteMySQLIdentifier(c.fnProductDescription_ProductId()), AKeys.join(u',')))
               ->rowCount()
        > 0;
}

QString TModelGetDataProduct::BuildUnnamedSql(const QString& AField)
{
    QString field = AField;
    QString column;
    int language = 1;
    if (field.isEmpty()) {
        // The list's name column of the current language, however it is named.
        for (const QString& candidate : DataFields()) {
            if (IsIndexedDescription(candidate, column, language)
                && language == ci().CurrentLanguageId()) {
                field = candidate;
                break;
            }
        }
    }
    if (FUnnamedKept < 0 || !DataFields().contains(field)
        || !IsIndexedDescription(field, column, language))
        return {};
    const qint64 fromId = FNullKeysFromId;
    const TScopeExit restore([this, fromId] { FNullKeysFromId = fromId; });
    FNullKeysFromId = -1;
    return BuildPassSql(kNullKeys, qint64(FUnnamedKept) + 1, field, false);
}

void TModelGetDataProduct::KeepUnnamed(const QString& AUnnamedSql, QStringList AKeys)
{
    FUnnamedMore = AKeys.size() > FUnnamedKept;
    AKeys.resize(std::min<qsizetype>(AKeys.size(), FUnnamedKept));
    FUnnamedKeys = AKeys;
    FUnnamedSql = AUnnamedSql;
    FUnnamedCountSql = BuildSQL(bstRecordCountSQL);
    FUnnamedCount = KnownRecordCount();
}

void TModelGetDataProduct::SetReadsBesideCount(const TReadsBesideCount& A)
{
    PagedKeys()->SetOptions({A.anchorStep, A.anchorsFrom});
    FUnnamedKept = A.unnamedKept;
}

int TModelGetDataProduct::KnownPageAnchors()
{
    return PagedKeys()->KnownPageAnchors();
}

int TModelGetDataProduct::KnownUnnamedCount()
{
    if (FUnnamedSql.isEmpty() || FUnnamedSql != BuildUnnamedSql({}))
        return -1;
    return FUnnamedMore ? FUnnamedKept + 1 : int(FUnnamedKeys.size());
}

QStringList TModelGetDataProduct::ReadsAfterCount(const QString& ACountSql, int ACount)
{
    QStringList reads = TModelGetDataWithUrlAlias::ReadsAfterCount(ACountSql, ACount);
    // The products without a name serve a sort by name alone: read once
    // the list is sorted so, and kept while a count finds as many rows.
    QString column;
    int language = 1;
    if (ACount < PagedKeys()->Options().anchorsFrom || !SortedByIndexedDescription(column, language)
        || BuildSQL(bstRecordCountSQL) != ACountSql)
        return reads;
    const QString unnamed = BuildUnnamedSql({});
    if (!unnamed.isEmpty()
        && !(unnamed == FUnnamedSql && ACountSql == FUnnamedCountSql && ACount == FUnnamedCount))
        reads.append(unnamed);
    return reads;
}

void TModelGetDataProduct::RowsReadAfterCount(
    const QString& ACountSql, const QString& ASql, const TDataSet* ARows)
{
    if (ASql.isEmpty() || PagedKeys()->RowsReadAfterCount(ACountSql, ASql, ARows)
        || ASql != BuildUnnamedSql({}))
        return;
    FUnnamedSql.clear();
    FUnnamedKeys.clear();
    if (ARows == nullptr)
        return;
    QStringList keys;
    for (qsizetype r = 0; r < ARows->recordCount(); ++r)
        keys.append(QString::number(ARows->value(r, 0).toLongLong()));
    KeepUnnamed(ASql, keys);
}

void TModelGetDataProduct::RecordCountRead(const QString& ACountSql, int ACount)
{
    TModelGetDataWithUrlAlias::RecordCountRead(ACountSql, ACount);
    if (ACountSql != FUnnamedCountSql || FUnnamedSql.isEmpty())
        return;
    // Read before the count came: theirs. Another number of rows: a product
    // may have lost its name meanwhile.
    if (FUnnamedCount < 0) {
        FUnnamedCount = ACount;
    } else if (FUnnamedCount != ACount) {
        FUnnamedSql.clear();
        FUnnamedKeys.clear();
    }
}

// --- Category links --------------------------------------------------------------------

TModelGetDataProductToCategory::TModelGetDataProductToCategory(QObject* AOwner)
    : TOCModelGetDataBase(AOwner), FWhereIdFieldName(ci().fnProductToCategory_CategoryId())
{
    DataFields().Add(ci().fnProductToCategory_CategoryId());
}

QString TModelGetDataProductToCategory::GetMainTableName() const
{
    return ci().tnProductToCategory();
}

QString TModelGetDataProductToCategory::GetIdFieldName() const
{
    return ci().fnProductToCategory_ProductId();
}

void TModelGetDataProductToCategory::DoBeforeBuildSQL(
    TSelectSQLBuilder& ABuilder, TBuildSQLType ABuildSQLType)
{
    const TOCConnectionInfo& c = ci();
    if (DataFields().contains(c.fnCategoryDescription_Name())) {
        const QString alias = QStringLiteral("T2");
        ABuilder.AddLeftJoin(c.tnCategoryDescription(), alias,
            QStringLiteral("(%1 = %2)")
                .arg(TSelectSQLBuilder::tf(alias, c.fnCategoryDescription_CategoryId()),
                    ABuilder.mtf(c.fnProductToCategory_CategoryId())));
        ABuilder.AddSelectField(
            alias, c.fnCategoryDescription_Name(), c.fnCategoryDescription_NameDF());
        ABuilder.AddSelectField(alias, c.fnCategoryDescription_LanguageId());
    }
    TOCModelGetDataBase::DoBeforeBuildSQL(ABuilder, ABuildSQLType);
}

TModelGetDataProductListCategories::TModelGetDataProductListCategories(QObject* AOwner)
    : TOCModelGetDataBase(AOwner)
{
    DataFields().Add(ci().fnCategory_CategoryId());
    DataFields().Add(ci().fnCategory_ParentId());
    SubscribeForChanges({kEntityChangeCategory, kEntityChangeCategoriesBulk});
}

}  // namespace tb
