#include "shopmodel/ModelGetDataProduct.h"

#include "db/DatabaseInfo.h"
#include "db/SelectSQLBuilder.h"
#include "db/SqlText.h"
#include "foundation/ScopeGuard.h"
#include "model/EntityChangeKinds.h"
#include "platform/dataset/DataSet.h"
#include "platform/mysql/MySqlConnection.h"
#include "platform/mysql/MySqlResult.h"
#include "shopmodel/ModelGetDataSetting.h"

#include <algorithm>
#include <limits>

namespace tb {

TModelGetDataProduct::TModelGetDataProduct(QObject* AOwner) : TModelGetDataWithUrlAlias(AOwner) { }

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
    // The key step selects the key and the sort column only, the count the
    // key only: the joins of the other columns (all on unique keys, none of
    // them filtering) would not change which rows there are.
    const bool sortColumn = AField == OrderByField() && CanOrderByField(AField);
    const bool keyOnly =
        FBuildType == bstRecordCountSQL || FPass == TPass::Members || FPass == TPass::NullKeys;
    const bool keys = FPass == TPass::Keys || FPass == TPass::ProbeKeys || FPass == TPass::Anchors;
    if (AField != GetIdFieldName() && ((keys && !sortColumn) || keyOnly))
        return;
    TModelGetDataWithUrlAlias::AddSelectField(ABuilder, AField);
}

bool TModelGetDataProduct::NeedsTitle(const QString& AField) const
{
    if (AField.isEmpty() || !const_cast<TModelGetDataProduct*>(this)->DataFields().contains(AField)
        || FBuildType == bstRecordCountSQL || FPass == TPass::Members || FPass == TPass::NullKeys)
        return false;
    return (FPass != TPass::Keys && FPass != TPass::ProbeKeys && FPass != TPass::Anchors)
        || OrderByField() == AField;
}

void TModelGetDataProduct::DoBeforeBuildSQL(
    TSelectSQLBuilder& ABuilder, TBuildSQLType ABuildSQLType)
{
    FBuildType = ABuildSQLType;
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

bool TModelGetDataProduct::JoinsPageKeys() const
{
    return FBuildType == bstMainSQL && FPass == TPass::Whole && RowsPerPage() > 0
        && PageNumber() >= 1;
}

void TModelGetDataProduct::AddFilterConditions(TSelectSQLBuilder& ABuilder)
{
    // The page's keys were chosen under the conditions: tested again on the
    // joined rows, they would cost their subqueries (the category links of
    // 100k products) a second time.
    if (JoinsPageKeys())
        return;
    TModelGetDataWithUrlAlias::AddFilterConditions(ABuilder);
    if (FPass == TPass::NullKeys) {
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
    const QString order = OrderByField();
    const bool byId = !CanOrderByField(order) || order == GetIdFieldName();
    if (FPass == TPass::Anchors)
        FAnchorValueFound = byId || !GetFieldExpression(ABuilder, order).isEmpty();
    if ((FPass == TPass::Keys || FPass == TPass::ProbeKeys) && FWalkAnchor) {
        // BuildAnchorsSql made sure there is an expression.
        const QString id = ABuilder.mtf(GetIdFieldName());
        ABuilder.AddWhereCondition(
            AnchorCondition(byId ? id : GetFieldExpression(ABuilder, order), id, *FWalkAnchor));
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
    if (FPass == TPass::ProbeKeys) {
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

void TModelGetDataProduct::AfterBuildSQL(TSelectSQLBuilder& ABuilder, TBuildSQLType ABuildSQLType)
{
    TModelGetDataWithUrlAlias::AfterBuildSQL(ABuilder, ABuildSQLType);
    if (ABuildSQLType != bstMainSQL)
        return;
    const QString id = GetIdFieldName();
    // A page is a slice of one order: equal sort values are ordered by the
    // id (walked backwards, the id goes down too).
    if (CanOrderByField(OrderByField())) {
        if (OrderByField() != id)
            ABuilder.AddOrderCondition(ABuilder.mtf(id), FReversed);
    } else if (RowsPerPage() > 0 || FPass == TPass::NullKeys) {
        ABuilder.AddOrderCondition(ABuilder.mtf(id), FReversed);
    }
    if (FPass == TPass::Members || FPass == TPass::NullKeys) {
        ABuilder.SetLimit(0, FPass == TPass::NullKeys ? int(FPassLimit) : -1);
        ABuilder.SetEndWithSemicolon(false);
        return;
    }
    if (FPass == TPass::Keys || FPass == TPass::ProbeKeys) {
        if (FReversed || FWalkAnchor)
            ABuilder.SetLimit(int(FWalkOffset), int(FWalkCount));
        ABuilder.SetEndWithSemicolon(false);
        return;
    }
    if (FPass == TPass::Anchors) {
        ABuilder.SetLimit(0, -1);
        ABuilder.SetEndWithSemicolon(false);
        return;
    }
    // The first page too: sorted by a column other than the id, the plain
    // statement would compute every column (subqueries included) of every
    // row before it sorts them.
    if (!JoinsPageKeys())
        return;
    const QString keys = BuildKeysSql();
    ABuilder.AddJoin(QStringLiteral("INNER JOIN (%1) AS tb_page ON (tb_page.%2 = %3)")
                         .arg(keys, QuoteMySQLIdentifier(id), ABuilder.mtf(id)));
    // No LIMIT outside: with one the server would rather walk the product
    // index in order (to spare the sort of 50 rows) than start from the keys.
    ABuilder.SetLimit(0, -1);
}

QString TModelGetDataProduct::BuildKeysSql()
{
    const qint64 rows = RowsPerPage();
    const qint64 offset = rows * (PageNumber() - 1);
    const qint64 known = KnownRecordCount();
    const TScopeExit restore([this, descending = OrderByDescending()] {
        FPass = TPass::Whole;
        FReversed = false;
        FWalkAnchor.reset();
        SetOrderByDescending(descending);
    });
    const std::optional<TPageAnchor> anchor = NearestAnchor(offset);
    // From the end when that is the shorter walk: the rows offset ..
    // offset + rows - 1 are, counted from the last, the window that ends
    // known - offset - 1 rows before it.
    const qint64 end = std::min(offset + rows, known);
    const bool fromEnd = known >= 0 && offset < known
        && (anchor ? known - end < offset - anchor->position : offset * 2 > known);
    if (fromEnd) {
        FReversed = true;
        FWalkOffset = known - end;
        FWalkCount = end - offset;
        SetOrderByDescending(!OrderByDescending());
    } else if (anchor) {
        FWalkAnchor = anchor;
        FWalkOffset = offset - anchor->position;
        FWalkCount = rows;
    }
    const bool ownWindow = FReversed || FWalkAnchor;
    const qint64 walkOffset = ownWindow ? FWalkOffset : offset;
    const qint64 walkCount = ownWindow ? FWalkCount : rows;
    const QString indexed = IndexedDescriptionKeys(walkOffset, walkCount, OrderByDescending());
    if (!indexed.isEmpty())
        return indexed;
    const QString probed = ProbedCategoryKeys(walkOffset, walkCount);
    if (!probed.isEmpty())
        return probed;
    FPass = TPass::Keys;
    return BuildSQL(bstMainSQL);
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

QString TModelGetDataProduct::BuildPassSql(TPass APass, qint64 ALimit, const QString& AField)
{
    const QString order = OrderByField();
    const TScopeExit restore([this, order] {
        FPass = TPass::Whole;
        SetOrderByField(order);
    });
    FNullKeysField = AField;
    FPassLimit = ALimit;
    QString column;
    int language = 1;
    IsIndexedDescription(AField, column, language);
    FNullKeysLanguage = language;
    FPass = APass;
    // Unsorted (NullKeys: by the id alone, the rows' sort values all NULL).
    SetOrderByField({});
    return BuildSQL(bstMainSQL);
}

QStringList TModelGetDataProduct::KeyColumn(const QString& ASQL)
{
    QStringList keys;
    const auto rows = RunQuery(ASQL);
    for (qsizetype r = 0; r < rows->rowCount(); ++r)
        keys.append(QString::number(rows->text(r, 0).toLongLong()));
    return keys;
}

QString TModelGetDataProduct::ProbedCategoryKeys(qint64 AOffset, qint64 ACount)
{
    const QString order = OrderByField();
    const QString id = GetIdFieldName();
    const bool byId = !CanOrderByField(order) || order == id;
    // A category holding a tenth of the shop finds a page in 10 times its
    // rows; past 20 times the links are read whole (a small category).
    // (A walk from an anchor starts at most a step before the page.)
    const qint64 walk = 20 * (AOffset + ACount);
    if (!FCategoryFilter || !FCategoryPositive || FCategoryIds.isEmpty() || !byId || ACount <= 0
        || AOffset > 1000)
        return {};
    FProbeDescending = CanOrderByField(order) ? OrderByDescending() : FReversed;
    const QString table = QuoteMySQLIdentifier(GetTablePrefix() + GetMainTableName());
    const QString quotedId = QuoteMySQLIdentifier(id);
    const QString from = FWalkAnchor
        ? QStringLiteral(" WHERE ") + AnchorCondition(quotedId, quotedId, *FWalkAnchor)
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
    const TPass pass = FPass;
    const TScopeExit restore([this, pass] { FPass = pass; });
    FPass = TPass::ProbeKeys;
    const QStringList keys = KeyColumn(BuildSQL(bstMainSQL));
    // Short of the page within the bound, the rest lies beyond it.
    if (bounded && keys.size() < ACount)
        return {};
    return QStringLiteral("SELECT %1 FROM %2 WHERE %1 IN (%3)")
        .arg(quotedId, table, keys.isEmpty() ? QStringLiteral("Null") : keys.join(u','));
}

QString TModelGetDataProduct::IndexedDescriptionKeys(
    qint64 AOffset, qint64 ACount, bool ADescending)
{
    QString column;
    int language = 1;
    if (ACount <= 0 || !SortedByIndexedDescription(column, language))
        return {};
    const TOCConnectionInfo& c = ci();
    const QString productId = QuoteMySQLIdentifier(c.fnProduct_ProductId());
    const auto keysStatement = [&](const QStringList& AKeys) {
        return QStringLiteral("SELECT %1 FROM %2 WHERE %1 IN (%3)")
            .arg(productId, QuoteMySQLIdentifier(GetTablePrefix() + GetMainTableName()),
                AKeys.isEmpty() ? QStringLiteral("Null") : AKeys.join(u','));
    };
    // The walk's order: the column, then the id (backwards when reversed).
    const QString idOrder = FReversed ? QStringLiteral(" DESC") : QString();
    const QString columnOrder = ADescending ? QStringLiteral(" DESC") : QString();
    const TPass pass = FPass;
    const bool reversed = FReversed;
    const TScopeExit restore([this, pass, reversed] {
        FPass = pass;
        FReversed = reversed;
    });
    // From an anchor without a value (descending, every row after it has
    // none) the walk lies among the rows without one.
    const std::optional<TPageAnchor> anchor = FWalkAnchor;
    const bool anchorNull = anchor && anchor->value.isNull();
    if (ADescending && anchorNull)
        return keysStatement(NullKeys(AOffset + ACount, anchor->id).mid(AOffset, ACount));
    // Ascending, the rows without a value come first (after an anchor with
    // a value, none of them is left).
    QStringList keys;
    qint64 nulls = 0;
    if (!ADescending && !(anchor && !anchorNull)) {
        const QStringList nullKeys = NullKeys(AOffset + ACount, anchorNull ? anchor->id : -1);
        FReversed = reversed;
        nulls = nullKeys.size();
        keys = nullKeys.mid(AOffset, ACount);
    }
    const qint64 namedFrom = std::max<qint64>(0, AOffset - nulls);
    const qint64 namedTo = AOffset + ACount - nulls;
    if (namedTo > namedFrom) {
        const QString members = BuildPassSql(TPass::Members, 0, OrderByField());
        FReversed = reversed;
        const QString d = QStringLiteral("tb_d");
        const QString value = TSelectSQLBuilder::tf(d, column);
        const QString id = TSelectSQLBuilder::tf(d, c.fnProductDescription_ProductId());
        QString described =
            QStringLiteral(" FROM %1 AS %2 WHERE %3 = %4 AND %5 IN (%6)")
                .arg(QuoteMySQLIdentifier(GetTablePrefix() + c.tnProductDescription()), d,
                    TSelectSQLBuilder::tf(d, c.fnProductDescription_LanguageId()),
                    QString::number(language), id, members);
        if (anchor && !anchorNull)
            described += QStringLiteral(" AND ") + AnchorCondition(value, id, *anchor);
        // The value of the window's last row: every row up to it sorts at or
        // before it, so the rows on its side of it hold the whole window.
        const auto last = RunQuery(QStringLiteral("SELECT %1%2 ORDER BY %1%3 LIMIT %4, 1")
                                       .arg(value, described, columnOrder)
                                       .arg(namedTo - 1));
        if (last->rowCount() == 0)
            return {};
        keys +=
            KeyColumn(QStringLiteral("SELECT %1%2 AND %3 %4 %5 ORDER BY %3%6, %1%7 LIMIT %8, %9")
                          .arg(id, described, value,
                              ADescending ? QStringLiteral(">=") : QStringLiteral("<="),
                              GetConnection().quoteString(last->text(0, 0)), columnOrder, idOrder)
                          .arg(namedFrom)
                          .arg(namedTo - namedFrom));
    }
    return keysStatement(keys);
}

QStringList TModelGetDataProduct::NullKeys(qint64 ALimit, qint64 AFromId)
{
    // The kept keys are the first by id: they tell the first ones from any
    // id on, and all of them (a walk from the end takes the last) when no
    // product without a name was left out.
    if (!FUnnamedSql.isEmpty() && FUnnamedSql == BuildUnnamedSql(OrderByField())
        && !(FReversed && FUnnamedMore)) {
        QStringList keys;
        for (const QString& key : FUnnamedKeys) {
            if (AFromId < 0 || key.toLongLong() >= AFromId)
                keys.append(key);
        }
        if (FReversed)
            std::reverse(keys.begin(), keys.end());
        keys = keys.mid(0, ALimit);
        // One that got a name meanwhile would be listed twice: then they are
        // read again.
        if ((!FUnnamedMore || keys.size() >= ALimit) && !NamedMeanwhile(keys))
            return keys;
    }
    const TScopeExit restore([this] { FNullKeysFromId = -1; });
    FNullKeysFromId = AFromId;
    return KeyColumn(BuildPassSql(TPass::NullKeys, ALimit, OrderByField()));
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

bool TModelGetDataProduct::ServerNumbersRows() const
{
    const TMySqlConnection& connection = GetConnection();
    const unsigned long version = connection.serverVersionNumber();
    if (connection.serverVersion().contains(QStringLiteral("MariaDB"), Qt::CaseInsensitive))
        return version >= 100200;
    return version >= 80000;
}

QString TModelGetDataProduct::BuildAnchorsSql()
{
    if (FBeside.anchorStep < 1 || !ServerNumbersRows())
        return {};
    const TBuildState keep(*this);
    FPass = TPass::Anchors;
    FReversed = false;
    FAnchorValueFound = false;
    const QString keys = BuildSQL(bstMainSQL);
    const QString order = OrderByField();
    const bool byId = !CanOrderByField(order) || order == GetIdFieldName();
    if (!FAnchorValueFound)
        return {};
    const QString id = QStringLiteral("tb_k.") + QuoteMySQLIdentifier(GetIdFieldName());
    const QString descending = OrderByDescending() ? QStringLiteral(" DESC") : QString();
    QString sortColumn = order;
    if (sortColumn.startsWith(u'`'))
        sortColumn.remove(0, 1);
    if (sortColumn.endsWith(u'`'))
        sortColumn.chop(1);
    const QString sort = QStringLiteral("tb_k.") + QuoteMySQLIdentifier(sortColumn);
    // The order of the list (ties by the id); the value as text, the way a
    // literal gives it back.
    const QString numbering = byId ? id + (CanOrderByField(order) ? descending : QString())
                                   : sort + descending + QStringLiteral(", ") + id;
    return QStringLiteral("SELECT tb_a.%1, tb_a.tb_value, tb_a.tb_row FROM (SELECT %2 AS %1, %3 "
                          "AS tb_value, ROW_NUMBER() OVER (ORDER BY %4) AS tb_row FROM (%5) AS "
                          "tb_k) AS tb_a WHERE MOD(tb_a.tb_row - 1, %6) = 0 ORDER BY tb_a.tb_row")
        .arg(QuoteMySQLIdentifier(GetIdFieldName()), id,
            byId ? QStringLiteral("NULL") : QStringLiteral("CAST(%1 AS CHAR)").arg(sort), numbering,
            keys, QString::number(FBeside.anchorStep));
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
    if (FBeside.unnamedKept < 0 || !DataFields().contains(field)
        || !IsIndexedDescription(field, column, language))
        return {};
    const TBuildState keep(*this);
    FReversed = false;
    FNullKeysFromId = -1;
    return BuildPassSql(TPass::NullKeys, FBeside.unnamedKept + 1, field);
}

QString TModelGetDataProduct::AnchorCondition(
    const QString& AValueExpression, const QString& AIdExpression, const TPageAnchor& AAnchor)
{
    const QString order = OrderByField();
    const bool descending = OrderByDescending();
    const QString id = QString::number(AAnchor.id);
    if (!CanOrderByField(order) || order == GetIdFieldName())
        return AIdExpression
            + (CanOrderByField(order) && descending ? QStringLiteral(" <= ")
                                                    : QStringLiteral(" >= "))
            + id;
    // The id breaks ties upwards in both directions; the rows without a value
    // come first ascending, last descending.
    const QString fromAnchorsId = QStringLiteral("%1 >= %2").arg(AIdExpression, id);
    if (AAnchor.value.isNull())
        return (descending ? QStringLiteral("(%1 IS NULL AND %2)")
                           : QStringLiteral("(%1 IS NOT NULL OR %2)"))
            .arg(AValueExpression, fromAnchorsId);
    const QString value = GetConnection().quoteString(AAnchor.value.toString());
    return (descending ? QStringLiteral("(%1 < %2 OR (%1 = %2 AND %3) OR %1 IS NULL)")
                       : QStringLiteral("(%1 > %2 OR (%1 = %2 AND %3))"))
        .arg(AValueExpression, value, fromAnchorsId);
}

std::optional<TModelGetDataProduct::TPageAnchor> TModelGetDataProduct::NearestAnchor(qint64 AOffset)
{
    if (FAnchors.isEmpty() || AOffset <= 0 || KnownRecordCount() < 0
        || FAnchorsCountSql != FKnownCountSql || FAnchorsSql != BuildAnchorsSql())
        return {};
    // The last anchor at or before the row (the first is the first row).
    const auto after = std::upper_bound(FAnchors.begin(), FAnchors.end(), AOffset,
        [](qint64 AOffset, const TPageAnchor& AAnchor) { return AOffset < AAnchor.position; });
    if (after == FAnchors.begin() || (after - 1)->position <= 0)
        return {};
    return *(after - 1);
}

int TModelGetDataProduct::KnownPageAnchors()
{
    return NearestAnchor(std::numeric_limits<qint64>::max()) ? int(FAnchors.size()) : 0;
}

int TModelGetDataProduct::KnownUnnamedCount()
{
    if (FUnnamedSql.isEmpty() || FUnnamedSql != BuildUnnamedSql({}))
        return -1;
    return FUnnamedMore ? FBeside.unnamedKept + 1 : int(FUnnamedKeys.size());
}

QStringList TModelGetDataProduct::ReadsAfterCount(const QString& ACountSql, int ACount)
{
    if (ACount < FBeside.anchorsFrom)
        return {};
    FPass = TPass::Whole;
    if (BuildSQL(bstRecordCountSQL) != ACountSql)
        return {};
    // What was read by the same statement for the same count within the
    // last minute stays (a page change of a list sorted by name would sort
    // every name again).
    const auto stays = [&](const QString& ASql, const QString& AKeptSql, int AKeptCount,
                           const QElapsedTimer& AAge) {
        return ASql == AKeptSql && AKeptCount == ACount && AAge.isValid() && AAge.elapsed() < 60000;
    };
    QStringList reads;
    const QString anchors = BuildAnchorsSql();
    if (!anchors.isEmpty()
        && !(FAnchorsCountSql == ACountSql
            && stays(anchors, FAnchorsSql, FAnchorsCount, FAnchorsAge)))
        reads.append(anchors);
    const QString unnamed = BuildUnnamedSql({});
    if (!unnamed.isEmpty() && !stays(unnamed, FUnnamedSql, FUnnamedCount, FUnnamedAge))
        reads.append(unnamed);
    return reads;
}

void TModelGetDataProduct::RowsReadAfterCount(
    const QString& ACountSql, const QString& ASql, const TDataSet* ARows)
{
    if (ASql.isEmpty())
        return;
    FPass = TPass::Whole;
    if (ASql == BuildAnchorsSql()) {
        FAnchors.clear();
        FAnchorsSql.clear();
        FAnchorsCountSql.clear();
        if (ARows == nullptr)
            return;
        for (qsizetype r = 0; r < ARows->recordCount(); ++r) {
            const QVariant value = ARows->value(r, 1);
            FAnchors.append({ARows->value(r, 2).toLongLong() - 1, ARows->value(r, 0).toLongLong(),
                value.isNull() ? QVariant() : QVariant(value.toString())});
        }
        FAnchorsSql = ASql;
        FAnchorsCountSql = ACountSql;
        FAnchorsCount = FKnownCount;
        FAnchorsAge.start();
        return;
    }
    if (ASql == BuildUnnamedSql({})) {
        FUnnamedSql.clear();
        FUnnamedKeys.clear();
        if (ARows == nullptr)
            return;
        for (qsizetype r = 0; r < ARows->recordCount(); ++r)
            FUnnamedKeys.append(QString::number(ARows->value(r, 0).toLongLong()));
        FUnnamedMore = FUnnamedKeys.size() > FBeside.unnamedKept;
        FUnnamedKeys.resize(std::min<qsizetype>(FUnnamedKeys.size(), FBeside.unnamedKept));
        FUnnamedSql = ASql;
        FUnnamedCount = FKnownCount;
        FUnnamedAge.start();
    }
}

void TModelGetDataProduct::RecordCountRead(const QString& ACountSql, int ACount)
{
    FKnownCountSql = ACountSql;
    FKnownCount = ACount;
}

int TModelGetDataProduct::KnownRecordCount()
{
    if (FKnownCount < 0 || FKnownCountSql.isEmpty())
        return -1;
    const TBuildState keep(*this);
    FPass = TPass::Whole;
    return BuildSQL(bstRecordCountSQL) == FKnownCountSql ? FKnownCount : -1;
}

QString TModelGetDataProduct::GetPlainPageSql()
{
    const TScopeExit restore([this] { FPass = TPass::Whole; });
    FPass = TPass::Plain;
    return BuildSQL(bstMainSQL);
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
