/*
 * Turns a set of search criteria into one SELECT over the shop's product tables, runs it through a
 * data operator and reads the chosen row back as text. A caller without a dialog first has its
 * field names mapped to indexes; a dialog can fill the criteria directly. Those indexes pick
 * entries from a column list whose order has to stay the same as the field enum, the name list and
 * the captions. Nothing is remembered between calls, so the store version and the escaping rules
 * are asked of the connection each time.
 */
#include "shopmodel/ProductSearch.h"

#include "db/DataOperator.h"
#include "model/OCConnectionInfo.h"
#include "model/ShopText.h"
#include "shopmodel/OldModelSupport.h"

#include <algorithm>

namespace tb {

// The escape character is escaped along with the wildcards, otherwise a typed "!" would swallow
// the character after it. "50%!" becomes "%50!%!!%".
QString ProductSearchLikePattern(const QString& AText)
{
    QString pattern;
    pattern.reserve(AText.size() + 2);
    pattern += u'%';
    for (const QChar c : AText) {
        if (c == kProductSearchLikeEscape || c == u'%' || c == u'_')
            pattern += kProductSearchLikeEscape;
        pattern += c;
    }
    pattern += u'%';
    return pattern;
}

namespace {

// An empty Column marks an expression that is no stored text, here the product id, so no escaping
// is looked up for it.
struct TProductSearchColumn {
    QString Table;  // without the prefix, for the shop's escaping
    QString Expression;
    QString Column;
};

// ProductSearchSql picks entries by position, so their order must follow TProductSearchField. The
// id is cast to text because MySQL would otherwise compare it as a number, and "12abc" would equal
// 12.
QList<TProductSearchColumn> ProductSearchColumns(const TOCConnectionInfo& ACi)
{
    const QString product = ACi.tnProduct();
    const auto p = [&product](const QString& AColumn) {
        return TProductSearchColumn{product, QStringLiteral("p.`%1`").arg(AColumn), AColumn};
    };
    const QString name = ACi.fnProductDescription_Name();
    return {
        {product, QStringLiteral("CAST(p.`%1` AS CHAR)").arg(ACi.fnProduct_ProductId()), QString()},
        {ACi.tnProductDescription(), QStringLiteral("pd.`%1`").arg(name), name},
        p(ACi.fnProduct_Model()), p(ACi.fnProduct_Sku()), p(ACi.fnProduct_Upc()),
        p(ACi.fnProduct_Ean()), p(ACi.fnProduct_Jan()), p(ACi.fnProduct_Isbn()),
        p(ACi.fnProduct_Mpn())};
}

// Relies on the codes that came later standing last in the enum: an older shop gets psfUpc + 1 = 5
// fields, id to UPC.
int ProductSearchFieldsOf(int AStoreVersion)
{
    return AStoreVersion >= kProductSearchCodesVersion ? kProductSearchFieldCount : psfUpc + 1;
}

}  // namespace

int ProductSearchFieldIndex(const QString& AName)
{
    // In enum order, since the position found is the field index; indexOf gives the -1 for an
    // unknown name.
    static const QStringList names = {QStringLiteral("id"), QStringLiteral("name"),
        QStringLiteral("model"), QStringLiteral("sku"), QStringLiteral("upc"),
        QStringLiteral("ean"), QStringLiteral("jan"), QStringLiteral("isbn"),
        QStringLiteral("mpn")};
    return static_cast<int>(names.indexOf(AName.trimmed().toLower()));
}

QStringList ProductSearchFieldCaptions(int AStoreVersion)
{
    const QStringList all = {QStringLiteral("ID"), QStringLiteral("Name"), QStringLiteral("Model"),
        QStringLiteral("SKU"), QStringLiteral("UPC"), QStringLiteral("EAN"), QStringLiteral("JAN"),
        QStringLiteral("ISBN"), QStringLiteral("MPN")};
    return all.mid(0, ProductSearchFieldsOf(AStoreVersion));
}

TProductSearchCriteria ProductSearchCriteria(const TSearchParameters& AParameters)
{
    TProductSearchCriteria criteria;
    criteria.Text = AParameters.SearchString;
    // A name given twice counts once. If no name is known the list stays empty, which the SQL
    // builder takes as every field. Special, IgnoreProdId and CustomerGroupID keep their defaults,
    // so they add nothing to the query.
    for (const QString& name : AParameters.Fields) {
        const int index = ProductSearchFieldIndex(name);
        if (index >= 0 && !criteria.Fields.contains(index))
            criteria.Fields.append(index);
    }
    criteria.ExactMatch = AParameters.ExactMatch;
    criteria.Limit = AParameters.Limit;
    criteria.ShowDisabled = AParameters.ShowDisabled;
    return criteria;
}

// " 12, x,,7" gives 12 and 7: blanks are trimmed, while empty parts, words and numbers too large
// for an int fail toInt and are skipped.
QList<int> ProductSearchIdList(const QString& AList)
{
    QList<int> ids;
    for (const QString& part : AList.split(u',')) {
        bool ok = false;
        const int id = part.trimmed().toInt(&ok);
        if (ok)
            ids.append(id);
    }
    return ids;
}

QString ProductSearchSql(const TOCConnectionInfo& ACi, const TProductSearchCriteria& ACriteria)
{
    const QString text = ACriteria.Text.trimmed().toLower();
    const QString productId = QStringLiteral("p.`%1`").arg(ACi.fnProduct_ProductId());
    const QString haveSpecials =
        QStringLiteral("IF(EXISTS(SELECT 1 FROM `/*PREFIX*/%1` AS ps WHERE ps.`%2` = %3), 1, 0)")
            .arg(ACi.tnProductSpecial(), ACi.fnProductSpecial_ProductId(), productId);

    QStringList conditions;
    const QList<int> ignored = ProductSearchIdList(ACriteria.IgnoreProdId);
    // An empty "NOT IN ()" is a syntax error in MySQL, so without ids the condition is left out.
    if (!ignored.isEmpty()) {
        QStringList ids;
        for (int id : ignored)
            ids.append(QString::number(id));
        conditions.append(QStringLiteral("%1 NOT IN (%2)").arg(productId, ids.join(u',')));
    }
    if (text != QStringLiteral("*")) {
        const QList<TProductSearchColumn> columns = ProductSearchColumns(ACi);
        const int available = ProductSearchFieldsOf(ACi.StoreVersion());
        QStringList matches;
        // Counting only up to the available fields keeps the columns an older shop lacks out of
        // the SQL, even when their indexes are ticked.
        for (int i = 0; i < available; ++i) {
            if (!ACriteria.Fields.isEmpty() && !ACriteria.Fields.contains(i))
                continue;
            const TProductSearchColumn& column = columns.at(i);
            // The order of escaping matters: first the shop's form of the text, then the LIKE
            // wildcards of that result, and the SQL literal last around it all.
            const QString value =
                !column.Column.isEmpty() && ACi.StoresTextEscaped(column.Table, column.Column)
                ? EscapeShopText(text)
                : text;
            // Both branches fill their markers with a single arg() call, which replaces them in
            // one pass. Searching for "1" gives the pattern "%1%", and a further chained arg()
            // would take its "%1" for a marker.
            if (ACriteria.ExactMatch)
                matches.append(
                    QStringLiteral("%1 = %2").arg(column.Expression, OldSqlLiteral(value)));
            else
                matches.append(
                    QStringLiteral("LOWER(%1) LIKE %2 ESCAPE '%3'")
                        .arg(column.Expression, OldSqlLiteral(ProductSearchLikePattern(value)),
                            QString(kProductSearchLikeEscape)));
        }
        if (!matches.isEmpty())
            conditions.append(matches.join(QStringLiteral(" OR ")));
    }
    // Three states: without a value there is no condition, true asks for 1 and false for 0 from
    // the EXISTS expression.
    if (ACriteria.Special.has_value())
        conditions.append(QStringLiteral("%1 = %2").arg(
            haveSpecials, *ACriteria.Special ? QStringLiteral("1") : QStringLiteral("0")));
    if (!ACriteria.ShowDisabled)
        conditions.append(QStringLiteral("p.`%1` = 1").arg(ACi.fnProduct_Status()));

    const auto column = [](const QString& AName) { return QStringLiteral("p.`%1`").arg(AName); };
    QStringList select = {productId, column(ACi.fnProduct_Image()), column(ACi.fnProduct_Sku()),
        column(ACi.fnProduct_Upc()), column(ACi.fnProduct_Model()), column(ACi.fnProduct_Price()),
        column(ACi.fnProduct_Status()), column(ACi.fnProduct_Quantity()),
        column(ACi.fnProduct_StockStatusId()),
        QStringLiteral("pd.`%1`").arg(ACi.fnProductDescription_Name()),
        column(ACi.fnProduct_TaxClassId())};
    // The left join keeps products that have no description in the current language; their name is
    // then NULL. The language id goes in by a second arg(), which fills the one marker left, %6.
    QString from =
        QStringLiteral("`/*PREFIX*/%1` AS p LEFT JOIN `/*PREFIX*/%2` AS pd ON (pd.`%3` = "
                       "%4 AND pd.`%5` = %6)")
            .arg(ACi.tnProduct(), ACi.tnProductDescription(), ACi.fnProductDescription_ProductId(),
                productId, ACi.fnProductDescription_LanguageId())
            .arg(ACi.CurrentLanguageId());
    // Also a left join, so a product without points for the group still appears in the result.
    if (ACriteria.CustomerGroupID >= 0) {
        select.append(QStringLiteral("pr.`%1`").arg(ACi.fnProductReward_Points()));
        from += QStringLiteral(" LEFT JOIN `/*PREFIX*/%1` AS pr ON (pr.`%2` = %3 AND pr.`%4` = %5)")
                    .arg(ACi.tnProductReward(), ACi.fnProductReward_ProductId(), productId,
                        ACi.fnProductReward_CustomerGroupId())
                    .arg(ACriteria.CustomerGroupID);
    }
    select.append(haveSpecials + QStringLiteral(" AS `") + ACi.dfProduct_HaveSpecials() + u'`');

    QString sql = QStringLiteral("SELECT ") + select.join(QStringLiteral(", "))
        + QStringLiteral(" FROM ") + from;
    // Each condition gets its own brackets, so the OR between the fields can't reach past the AND
    // to the other filters. The parts are concatenated rather than passed through arg(), because a
    // search pattern may contain "%1".
    for (qsizetype i = 0; i < conditions.size(); ++i)
        sql += (i == 0 ? QStringLiteral(" WHERE (") : QStringLiteral(" AND (")) + conditions.at(i)
            + u')';
    // A limit of 0 becomes 1 and one of 1000 becomes 500.
    const int limit = std::clamp(ACriteria.Limit, kProductSearchMinLimit, kProductSearchMaxLimit);
    return sql + QStringLiteral(" LIMIT ") + QString::number(limit);
}

bool OpenProductSearch(
    TDataOperator& AOperator, const TOCConnectionInfo& ACi, const TProductSearchCriteria& A)
{
    AOperator.Activate(ProductSearchSql(ACi, A));
    return AOperator.HasDataSet() && AOperator.DataSet().isOpen();
}

TProductRecord ProductSearchRecord(const TOCConnectionInfo& ACi, TDataSet& AResult)
{
    const QStringList pairs = TDataOperator::GetDataSetRecord(AResult, fvgCurrent);
    const QString name = ACi.fnProductDescription_Name();
    TProductRecord record;
    // The list alternates column name and value; the check on i + 1 keeps an unpaired last entry
    // from being read past the end.
    for (qsizetype i = 0; i + 1 < pairs.size(); i += 2) {
        const QString& field = pairs.at(i);
        // Only the name column comes from the description table; every other column is looked up
        // under the product table, including the points and the specials flag.
        const bool escaped = field == name
            ? ACi.StoresTextEscaped(ACi.tnProductDescription(), field)
            : ACi.StoresTextEscaped(ACi.tnProduct(), field);
        record.append({field, escaped ? DecodeShopText(pairs.at(i + 1)) : pairs.at(i + 1)});
    }
    return record;
}

// Names are compared exactly, letter case included, and the first match wins. A missing column and
// an empty value look the same to the caller.
QString ProductRecordValue(const TProductRecord& ARecord, const QString& AName)
{
    for (const TProductRecordField& field : ARecord)
        if (field.Name == AName)
            return field.Value;
    return {};
}

}  // namespace tb
