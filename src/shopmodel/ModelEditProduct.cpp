/*
 * Turns the change records of one product into SQL text for the product tables, and builds the
 * statements that delete products or clear parts of them. GetTableSQL is the switchboard: it picks
 * a builder by table name, and the reward, attribute and related builders here return statement
 * lists just as the inherited ones do. In the row tables a record's Name is a marker: "-1" is a
 * new row, "-2" a removed one whose id sits in NewValue, and other names identify an existing row.
 * The row builders take the product from CurrentID(), so that has to be set before they run. The
 * clearing methods take comma separated id texts instead and pass them through NormalizedIdList
 * before they reach a statement.
 */
#include "shopmodel/ModelEditProduct.h"

#include "db/DataOperator.h"
#include "db/EditSQLBuilder.h"
#include "db/SqlLiteralRenderer.h"
#include "db/SqlText.h"
#include "db/TbConnection.h"
#include "foundation/Exception.h"
#include "foundation/LogFacade.h"
#include "model/OCConnectionInfo.h"
#include "model/ShopHelpers.h"
#include "platform/mysql/MySqlResult.h"
#include "shopmodel/OldModelSupport.h"
#include "shopmodel/ProductImageUploader.h"

#include <QtCore/QDateTime>
#include <QtCore/QLocale>

namespace tb {

namespace {

// The product tables whose rows name the product in product_id, in the
// order they are cleared; the ones a shop release may lack are asked first.
const QStringList& ProductRowTables()
{
    // GetDeleteSQL puts every name in this list into the same "WHERE product_id IN (...)" and does
    // not ask whether the table exists. A table added here must therefore have a product_id column
    // and be present in each supported shop release; otherwise it belongs in the optional list.
    static const QStringList tables{QStringLiteral("product_attribute"),
        QStringLiteral("product_description"), QStringLiteral("product_discount"),
        QStringLiteral("product_image"), QStringLiteral("product_option"),
        QStringLiteral("product_option_value"), QStringLiteral("product_related"),
        QStringLiteral("product_reward"), QStringLiteral("product_special"),
        QStringLiteral("product_to_layout"), QStringLiteral("product_to_store"),
        QStringLiteral("product_to_category"), QStringLiteral("product_to_download"),
        QStringLiteral("review")};
    return tables;
}
const QStringList& OptionalProductRowTables()
{
    // GetDeleteSQL checks each of these with TableExists first, because a DELETE on a table the
    // shop lacks is an SQL error.
    static const QStringList tables{QStringLiteral("product_filter"),
        QStringLiteral("product_recurring"), QStringLiteral("coupon_product")};
    return tables;
}

const QStringList& DecimalProductFields()
{
    // PrepareChanges matches these names exactly, for the product and product_description tables.
    // The prices of special and discount rows are handled in ConvertFieldValue instead.
    static const QStringList fields{QStringLiteral("price"), QStringLiteral("weight"),
        QStringLiteral("length"), QStringLiteral("height"), QStringLiteral("width")};
    return fields;
}

// A date-time as the shop's columns take it; a text that reads as none is
// kept (the server then says what is wrong with it).
QString ShopDateTime(const QString& AValue)
{
    const QString text = AValue.trimmed();
    // The first format that fits wins, so the fixed year-first forms are tried before the system's
    // short format, whose day and month order depends on the machine. "2024-05-01" carries no time
    // and comes out as "2024-05-01 00:00:00".
    QDateTime value = QDateTime::fromString(text, Qt::ISODate);
    for (const QString& format : {QStringLiteral("yyyy-MM-dd HH:mm:ss"),
             QStringLiteral("yyyy-MM-dd HH:mm"), QStringLiteral("yyyy-MM-dd")})
        if (!value.isValid())
            value = QDateTime::fromString(text, format);
    if (!value.isValid())
        value = QLocale::system().toDateTime(text, QLocale::ShortFormat);
    // The untrimmed input goes back here. An empty text takes this way, and so does "0000-00-00",
    // since Qt has no year 0 and no month 0.
    if (!value.isValid())
        return AValue;
    return value.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// The integer of an id text; throws EInvalidArgument naming what it is.
qint64 ParsedId(const QString& AText, const char* AWhat)
{
    bool ok = false;
    // Surrounding blanks are accepted, so " 12 " gives 12. An empty text, "12a", "1.5" or a number
    // beyond 64 bits clears ok and throws. Zero and negative numbers pass, so callers that need a
    // positive id must check for it themselves.
    const qint64 id = AText.trimmed().toLongLong(&ok);
    if (!ok)
        throw EInvalidArgument(
            QStringLiteral("\"%1\" is no %2.").arg(AText, QString::fromLatin1(AWhat)));
    return id;
}

}  // namespace

TModelEditProduct::TModelEditProduct(QObject* AOwner) : TModelEditBase(AOwner)
{
    // GetRewardSQL compares field names with this one to leave out a product id carried in the
    // record, then writes CurrentID() under the same name.
    SetIDField(QStringLiteral("product_id"));
}

QString TModelEditProduct::NormalizedIdList(const QString& AIDList)
{
    // Each item is parsed and printed again, so nothing but digits, a minus sign and commas can
    // come out: "3, ,007" becomes "3,7". Blank items are dropped and duplicates stay. A list of
    // blanks gives an empty string, which callers must test for, because MySQL rejects "IN ()".
    QStringList ids;
    for (const QString& item : AIDList.split(QLatin1Char(','))) {
        if (item.trimmed().isEmpty())
            continue;
        ids.append(QString::number(ParsedId(item, "id")));
    }
    return ids.join(QLatin1Char(','));
}

bool TModelEditProduct::TableExists(const QString& ATable)
{
    return OldShopTableExists(ci(), SQLProcessor(), ATable);
}

// --- statements of one product ---------------------------------------------------

QStringList TModelEditProduct::GetTableSQL(
    const QString& ATable, const QList<TObjectInfo>& AChanges)
{
    // A table name that matches none of the branches ends in an empty list, so its changes produce
    // no statement and no error. A new product table needs its own branch here.
    if (ATable == GetMainTable())
        return GetMainTableSQL(AChanges);
    if (ATable == QLatin1String("product_description"))
        return GetLanguageRowsSQL(AChanges);
    if (ATable == QLatin1String("product_to_category"))
        return GetStoreAssignmentSQL(AChanges, QStringLiteral("category_id"));
    if (ATable == QLatin1String("product_to_download"))
        return GetStoreAssignmentSQL(AChanges, QStringLiteral("download_id"));
    if (ATable == QLatin1String("product_to_store"))
        return GetStoreAssignmentSQL(AChanges, QStringLiteral("store_id"));
    if (ATable == QLatin1String("product_related"))
        return GetRelatedSQL(AChanges);
    if (ATable == QLatin1String("product_special"))
        return GetArrayRowsSQL(AChanges, QStringLiteral("product_special_id"));
    if (ATable == QLatin1String("product_image"))
        return GetArrayRowsSQL(AChanges, QStringLiteral("product_image_id"));
    if (ATable == QLatin1String("product_discount"))
        return GetArrayRowsSQL(AChanges, QStringLiteral("product_discount_id"));
    if (ATable == QLatin1String("product_option"))
        return GetArrayRowsSQL(WithOptionValueColumn(OldWithoutColumns(
                                   AChanges, {QStringLiteral("name"), QStringLiteral("type")})),
            QStringLiteral("product_option_id"));
    if (ATable == QLatin1String("product_option_value"))
        return GetArrayRowsSQL(AChanges, QStringLiteral("product_option_value_id"));
    if (ATable == QLatin1String("product_reward") || ATable == QLatin1String("product_attribute")) {
        // An id that is no number leaves the table's rows unwritten (noted).
        try {
            // The result is all or nothing for the table: the exception discards the list built so
            // far, so valid rows ahead of the bad id are not written either. Catching it here lets
            // the caller go on with the other tables while the error stays noted.
            return ATable == QLatin1String("product_reward") ? GetRewardSQL(AChanges)
                                                             : GetAttributeSQL(AChanges);
        } catch (const EInvalidArgument& e) {
            LogException(e, QStringLiteral("TModelEditProduct.GetTableSQL"));
            AddError(ExceptionText(e));
            return {};
        }
    }
    if (ATable == QLatin1String("product_to_layout"))
        return GetLayoutAssignmentSQL(AChanges);
    // The prefix forms the query text of a keyword row, such as "product_id=12". GetDeleteSQL
    // looks for the same text, so the two must stay alike.
    if (ATable == QLatin1String("url_alias") || ATable == QLatin1String("seo_url"))
        return GetUrlAliasSQL(AChanges, QStringLiteral("product_id="));
    return {};
}

QList<TObjectInfo> TModelEditProduct::WithOptionValueColumn(QList<TObjectInfo> AChanges) const
{
    // From 2.0 on the product option's own value sits in "value".
    if (ci().StoreVersion() <= 19999)
        return AChanges;
    // The list alternates names and values, so stepping by two looks at names alone. A value that
    // happens to read "option_value" is left as it is, and a last name without a value is not
    // touched.
    const auto rename = [](QString& AList) {
        QStringList items = TObjectInfoOperator::ConvertValueToArray(AList);
        for (qsizetype i = 0; i + 1 < items.size(); i += 2)
            if (items.at(i) == QLatin1String("option_value"))
                items[i] = QStringLiteral("value");
        AList = TObjectInfoOperator::ConvertArrayToValue(items);
    };
    for (TObjectInfo& change : AChanges) {
        // The NewValue of a removed row is its id and not a list of pairs, so there is no field
        // name to rename.
        if (change.Name == QLatin1String("-2"))
            continue;
        // Both sides are renamed so that the old and new values of the field still stand under one
        // name when they are compared. AChanges is a copy, which leaves the caller's records as
        // they were.
        rename(change.NewValue);
        rename(change.OldValue);
    }
    return AChanges;
}

QStringList TModelEditProduct::GetDeletedRowsSQL(const QString& ATable, const QList<int>& AIds)
{
    // Option values hang on their option through product_option_id, so removing an option row has
    // to take its values along or they would be left without a parent. Other tables need no such
    // extra step, and the empty check avoids an "IN ()".
    if (ATable != QLatin1String("product_option") || AIds.isEmpty())
        return {};
    return {QStringLiteral("DELETE FROM %1 WHERE `product_option_id` IN (%2);")
                .arg(FullTable(QStringLiteral("product_option_value")), OldIdList(AIds))};
}

QString TModelEditProduct::ConvertFieldValue(
    const QString& ATable, const QString& AField, const QString& AValue)
{
    // In row tables the fields are packed inside NewValue, where PrepareChanges cannot find them
    // by change.Name. That is why these values are converted one field at a time, as the statement
    // is built. Fields not named here pass through unchanged.
    if ((ATable == QLatin1String("product_special") || ATable == QLatin1String("product_discount"))
        && AField == QLatin1String("price"))
        return LocalDecimalToDot(AValue);
    if (ATable == QLatin1String("product_special")
        && (AField == QLatin1String("date_start") || AField == QLatin1String("date_end")))
        return ShopDateTime(AValue);
    return AValue;
}

void TModelEditProduct::PrepareChanges(QList<TObjectInfo>& AChanges)
{
    // An uploader set by the caller takes precedence, and the OldPrepareImageChanges route serves
    // when there is none. With uploads off, the image values stay as they came. Both routes cover
    // the product's own image and its product_image rows.
    if (NeedUpLoadFiles() && FImageUploader) {
        UploadImageChanges(AChanges, GetMainTable(), *FImageUploader);
        UploadImageChanges(AChanges, QStringLiteral("product_image"), *FImageUploader);
    } else if (NeedUpLoadFiles()) {
        OldPrepareImageChanges(AChanges, GetMainTable(), QStringLiteral("product/"));
        OldPrepareImageChanges(
            AChanges, QStringLiteral("product_image"), QStringLiteral("product/"));
    }
    // The records are edited in place, so the statements built from this list afterwards see the
    // converted numbers.
    for (TObjectInfo& change : AChanges)
        if ((change.Table == GetMainTable() || change.Table == QLatin1String("product_description"))
            && DecimalProductFields().contains(change.Name))
            change.NewValue = LocalDecimalToDot(change.NewValue);
}

void TModelEditProduct::BeforeGetSQL(TBaseEditSQLBuilder& ABuilder, bool AIsNew)
{
    const qint64 second = QDateTime::currentMSecsSinceEpoch() / 1000;
    // FNowSecond starts at -1, so the first call fills FNow. Testing for "different" and not for
    // "later" also refreshes the time when the system clock is set back.
    if (second != FNowSecond) {
        FNowSecond = second;
        // The local wall clock kept as a time without a zone: written as
        // the same text, without a time zone conversion for every literal.
        const QDateTime local = QDateTime::fromSecsSinceEpoch(second);
        // The UTC label changes how the value is treated, not its digits: 14:30 on the local clock
        // is written as 14:30.
        FNow = QDateTime(local.date(), local.time(), Qt::UTC);
    }
    // Only a new product gets date_added, so an update keeps the original creation time. Both
    // columns use the same FNow and are equal on a new row.
    if (AIsNew)
        ABuilder.AddFieldAsValue(QStringLiteral("date_added"), FNow, {}, false);
    ABuilder.AddFieldAsValue(QStringLiteral("date_modified"), FNow, {}, false);
}

QStringList TModelEditProduct::GetRewardSQL(const QList<TObjectInfo>& AChanges)
{
    const QString table = QStringLiteral("product_reward");
    const QString prefix = ci().Prefix().trimmed();
    // Removed rows are gathered over the whole loop and deleted by a single statement at the end,
    // after the inserts and updates.
    QList<int> deleted;
    QStringList result;
    for (const TObjectInfo& change : AChanges) {
        if (change.Name == QLatin1String("-2")) {
            deleted.append(int(ParsedId(change.NewValue, "reward row id")));
            continue;
        }
        TObjectInfoOperator op(change);
        // One reward row per customer group: the group is always written.
        op.AddForceChangedField(QStringLiteral("customer_group_id"));
        // The result is a flat list of name, value, name, value. Fewer than two entries means
        // there is no complete pair, hence nothing to write.
        const QStringList pairs = op.ArrayValueChanges();
        if (pairs.size() < 2)
            continue;
        if (change.Name == QLatin1String("-1")) {
            TInsertSQLBuilder b(table, prefix, Renderer());
            QString group;
            for (qsizetype i = 0; i + 1 < pairs.size(); i += 2) {
                // The product id is added once below from CurrentID(); taking it from the record
                // as well would name the column twice. The row id is left out because this row
                // does not exist yet.
                if (pairs.at(i) == IDField() || pairs.at(i) == QLatin1String("product_reward_id"))
                    continue;
                // The group is parsed for use in the DELETE below, which is plain text and not a
                // builder's literal. A group that is no number throws and stops the whole table.
                if (pairs.at(i) == QLatin1String("customer_group_id"))
                    group = QString::number(ParsedId(pairs.at(i + 1), "customer group id"));
                b.AddFieldAsValue(
                    pairs.at(i), ConvertFieldValue(table, pairs.at(i), pairs.at(i + 1)), {}, false);
            }
            b.AddFieldAsValue(IDField(), CurrentID(), {}, false);
            QString statement = b.ToString();
            // Deleting first makes the insert a replacement, so a product keeps one reward row per
            // group. For product 15 and group 2 the text is a DELETE with customer_group_id=2 and
            // product_id=15, followed by the INSERT. Both sit in one list entry and must stay in
            // this order, or the new row would be deleted again.
            if (!group.isEmpty())
                statement = QStringLiteral("DELETE FROM %1 WHERE ((customer_group_id=%2) AND "
                                           "(product_id=%3)); ")
                                .arg(FullTable(table), group)
                                .arg(CurrentID())
                    + statement;
            result.append(statement);
        } else {
            const qint64 row = ParsedId(change.Name, "reward row id");
            TUpdateSQLBuilder b(table, prefix, Renderer());
            for (qsizetype i = 0; i + 1 < pairs.size(); i += 2)
                if (pairs.at(i) != QLatin1String("product_reward_id"))
                    b.AddFieldAsValue(pairs.at(i),
                        ConvertFieldValue(table, pairs.at(i), pairs.at(i + 1)), {}, false);
            // If product_reward_id was the only pair, no column is left to set and an UPDATE would
            // have no SET part.
            if (!b.CanGetSQL())
                continue;
            b.AddWhereValue(QStringLiteral("product_reward_id"), QVariant(row));
            result.append(b.ToString());
        }
    }
    if (!deleted.isEmpty())
        result.append(
            QStringLiteral("DELETE FROM %1 WHERE (%2 IN (%3));")
                .arg(FullTable(table), QStringLiteral("product_reward_id"), OldIdList(deleted)));
    return result;
}

QStringList TModelEditProduct::GetAttributeSQL(const QList<TObjectInfo>& AChanges)
{
    const QString table = FullTable(QStringLiteral("product_attribute"));
    QStringList result;
    for (const TObjectInfo& change : AChanges) {
        TObjectInfoOperator op(change);
        const auto valueOf = [](const QStringList& APairs, const QString& AName) {
            for (qsizetype i = 0; i + 1 < APairs.size(); i += 2)
                if (APairs.at(i) == AName)
                    return APairs.at(i + 1);
            return QString();
        };
        const QStringList pairs = op.NewValueAsArray();
        QString attributeText;
        // This picks the attribute whose stored row has to go. An existing row is found by its old
        // attribute id, because the user may have chosen another one: when 5 becomes 8, the DELETE
        // must name 5 while the INSERT writes 8.
        if (change.Name == QLatin1String("-2"))
            attributeText = change.NewValue;
        else if (change.Name == QLatin1String("-1"))
            attributeText = valueOf(pairs, QStringLiteral("attribute_id"));
        else
            attributeText = valueOf(op.OldValueAsArray(), QStringLiteral("attribute_id"));
        if (attributeText.trimmed().isEmpty())
            continue;  // no attribute: nothing to replace or write
        // The attribute id enters the statement as an integer, never as text.
        const qint64 attribute = ParsedId(attributeText, "attribute id");
        // An attribute row is replaced and not updated, so a new row clears any earlier one with
        // the same product, attribute and language. The language is part of the condition, which
        // leaves the texts in other languages alone.
        result.append(QStringLiteral(" DELETE FROM %1 WHERE (product_id = %2) AND  "
                                     "(attribute_id = %3) AND  (language_id = %4); ")
                          .arg(table)
                          .arg(CurrentID())
                          .arg(attribute)
                          .arg(change.LanguageID));
        if (change.Name == QLatin1String("-2"))
            continue;
        // When the attribute was cleared on an existing row, the DELETE above stands alone and the
        // row is gone.
        const QString newAttribute = valueOf(pairs, QStringLiteral("attribute_id"));
        if (newAttribute.trimmed().isEmpty())
            continue;
        QStringList columns;
        QStringList values;
        for (qsizetype i = 0; i + 1 < pairs.size(); i += 2) {
            const QString& name = pairs.at(i);
            // The product and language ids are appended after the loop from CurrentID() and the
            // record's LanguageID, and MySQL refuses a column named twice. "name" is left out of
            // the insert too.
            if (name == QLatin1String("name") || name == QLatin1String("product_id")
                || name == QLatin1String("language_id"))
                continue;
            // Column names are quoted as identifiers and other values as string literals, while
            // the attribute id goes in as a parsed integer. Product 15, language 1, attribute 8
            // and text "Red" give the columns `attribute_id`, `text`, `product_id`, `language_id`
            // with the values 8, 'Red', 15, 1.
            columns.append(QuoteMySQLIdentifier(name));
            values.append(name == QLatin1String("attribute_id")
                    ? QString::number(ParsedId(pairs.at(i + 1), "attribute id"))
                    : Renderer().QuotedString(pairs.at(i + 1)));
        }
        columns << QStringLiteral("`product_id`") << QStringLiteral("`language_id`");
        // These two must be added in the same order as the two columns above, since names and
        // values are matched by position alone.
        values << QString::number(CurrentID()) << QString::number(change.LanguageID);
        result.append(
            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3);")
                .arg(table, columns.join(QLatin1Char(',')), values.join(QLatin1Char(','))));
    }
    return result;
}

QStringList TModelEditProduct::GetRelatedSQL(const QList<TObjectInfo>& AChanges)
{
    // The shop links related products both ways: the related product lists
    // this one too, and a link removed goes from both.
    const QString table = FullTable(QStringLiteral("product_related"));
    QStringList removed;
    QStringList added;
    for (const TObjectInfo& change : AChanges) {
        // Here the record's Name is the related product's id and NewValue a flag: "1" links, "0"
        // unlinks. Records with another value, or a Name that is no integer, are passed over
        // without an error.
        if (change.NewValue != QStringLiteral("0") && change.NewValue != QStringLiteral("1"))
            continue;
        bool ok = false;
        const int related = change.Name.trimmed().toInt(&ok);
        if (!ok)
            continue;
        if (change.NewValue == QStringLiteral("0"))
            removed.append(QStringLiteral("((product_id = %1) AND (related_id = %2)) OR "
                                          "((product_id = %2) AND (related_id = %1))")
                               .arg(CurrentID())
                               .arg(related));
        else
            added.append(QStringLiteral("(%1, %2), (%2, %1)").arg(CurrentID()).arg(related));
    }
    QStringList result;
    if (!removed.isEmpty())
        result.append(QStringLiteral("DELETE FROM %1 WHERE %2;")
                          .arg(table, removed.join(QStringLiteral(" OR "))));
    // IGNORE lets the statement carry on past a pair that is already stored, for instance when the
    // other product was linked to this one earlier. Without it one duplicate key would fail the
    // whole insert.
    if (!added.isEmpty())
        result.append(QStringLiteral("INSERT IGNORE INTO %1 (product_id, related_id) VALUES %2 ;")
                          .arg(table, added.join(QStringLiteral(", "))));
    return result;
}

// --- deletes and clearing ------------------------------------------------------------

QStringList TModelEditProduct::GetDeleteSQL(const QList<int>& AIds)
{
    if (AIds.isEmpty())
        return {};
    // The ids are integers already, so they can be joined into the text without quoting. An empty
    // list has returned above, which keeps "IN ()" out of all the statements below.
    const QString ids = OldIdList(AIds);
    QStringList result{QStringLiteral("DELETE FROM %1 WHERE product_id IN (%2)")
                           .arg(FullTable(GetMainTable()), ids)};
    for (const QString& table : ProductRowTables())
        result.append(
            QStringLiteral("DELETE FROM %1 WHERE product_id IN (%2)").arg(FullTable(table), ids));
    for (const QString& table : OptionalProductRowTables())
        if (TableExists(table))
            result.append(QStringLiteral("DELETE FROM %1 WHERE product_id IN (%2)")
                              .arg(FullTable(table), ids));
    // Other products' links to the deleted ones.
    result.append(QStringLiteral("DELETE FROM %1 WHERE related_id IN (%2)")
                      .arg(FullTable(QStringLiteral("product_related")), ids));
    // The keywords: url_alias before 3.0, seo_url (every store and language) from 3.0 on.
    const QString seo = ci().UrlAliasTable();
    // The keyword table has no product column, so its rows are found by their query text. The
    // whole text is compared, so 'product_id=12' does not match the row of product 120. An empty
    // table name skips the step.
    if (!seo.isEmpty()) {
        QStringList queries;
        for (int id : AIds)
            queries.append(QStringLiteral("'product_id=%1'").arg(id));
        result.append(QStringLiteral("DELETE FROM %1 WHERE `query` IN (%2)")
                          .arg(FullTable(seo), queries.join(QLatin1Char(','))));
    }
    return result;
}

QString TModelEditProduct::GetRemoveFromCategoriesSQL(
    const QString& AProductIDList, const QString& ACategoryIDList) const
{
    // A bad id in either list throws EInvalidArgument out of this method; RemoveFromCategories
    // turns that into a noted error.
    const QString products = NormalizedIdList(AProductIDList);
    if (products.isEmpty())
        return {};
    const QString categories = NormalizedIdList(ACategoryIDList);
    // Products "4,5" with categories "7" give "category_id IN (7)", while a blank category list
    // gives "category_id > 0". A caller that has no categories to remove must therefore not call
    // this with an empty text.
    return QStringLiteral("DELETE FROM %1 WHERE ((product_id IN (%2)) AND (category_id %3)); ")
        .arg(FullTable(QStringLiteral("product_to_category")), products,
            categories.isEmpty() ? QStringLiteral("> 0")
                                 : QStringLiteral("IN (%1)").arg(categories));
}

QString TModelEditProduct::GetRemoveOptionsSQL(const QString& AProductIDList) const
{
    const QString products = NormalizedIdList(AProductIDList);
    if (products.isEmpty())
        return {};
    // Two statements come back in one string, sharing the id list through %3. Both tables carry
    // product_id, so the values are found without going through their options and the order does
    // not matter.
    return QStringLiteral("DELETE FROM %1 WHERE (product_id IN (%3)); DELETE FROM %2 WHERE "
                          "(product_id IN (%3)); ")
        .arg(FullTable(QStringLiteral("product_option")),
            FullTable(QStringLiteral("product_option_value")), products);
}

QString TModelEditProduct::GetRemoveProductImages(const QString& AProductIDList) const
{
    const QString products = NormalizedIdList(AProductIDList);
    if (products.isEmpty())
        return {};
    // This clears the additional images alone; the main image is a field of the product row and
    // stays.
    return QStringLiteral("Delete FROM %1 WHERE (product_id IN (%2)); ")
        .arg(FullTable(QStringLiteral("product_image")), products);
}

QString TModelEditProduct::GetRemoveSpecialPriceSQL(const QString& AProductIDList) const
{
    const QString products = NormalizedIdList(AProductIDList);
    if (products.isEmpty())
        return {};
    // Rows of product_discount and the product's regular price are not affected.
    return QStringLiteral("DELETE FROM %1 WHERE (product_id IN (%2)); ")
        .arg(FullTable(QStringLiteral("product_special")), products);
}

bool TModelEditProduct::RemoveFromCategories(
    const QString& AProductIDList, const QString& ACategoryIDList)
{
    // Earlier errors are dropped so that Errors() describes this call.
    ClearErrors();
    try {
        const QString statement = GetRemoveFromCategoriesSQL(AProductIDList, ACategoryIDList);
        // A blank product list counts as success and runs nothing.
        return statement.isEmpty() || Run({statement});
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TModelEditProduct.RemoveFromCategories"));
        AddError(ExceptionText(e));
        return false;
    }
}

bool TModelEditProduct::DeleteAssignedProducts(const QString& ACategoryIDList)
{
    QList<int> ids;
    try {
        const QString categories = NormalizedIdList(ACategoryIDList);
        // A blank list deletes nothing here, unlike in RemoveFromCategories, where blank
        // categories stand for every category.
        if (categories.isEmpty())
            return true;
        TTbConnection* connection = TDataOperator::GetConnection();
        if (connection == nullptr)
            throw EProgrammingError(QStringLiteral("No store connection."));
        // One link to a listed category is enough, so a product that also sits in other categories
        // is selected too. GROUP BY returns a product once even when several of the listed
        // categories hold it.
        const QVariantList column = connection->GetSQLResultColumn(
            QStringLiteral("SELECT product_id FROM %1 WHERE category_id IN (%2)  GROUP BY "
                           "product_id ")
                .arg(FullTable(QStringLiteral("product_to_category")), categories));
        for (const QVariant& id : column)
            ids.append(id.toInt());
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TModelEditProduct.DeleteAssignedProducts"));
        AddError(ExceptionText(e));
        return false;
    }
    // The products are deleted entirely, not just unlinked. Finding none is a success, as there is
    // nothing to delete.
    return ids.isEmpty() || Delete(ids);
}

}  // namespace tb
