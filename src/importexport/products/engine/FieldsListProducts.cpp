/*
 * Builds the list of product fields offered for export and import from the tables the connected
 * shop really has. The schema is read once from the database into a plain record, and the field
 * list then works from that record without further queries of its own here. Columns of the product
 * tables are taken as found, so a shop's additional columns show up as fields, while fields from
 * related tables come from the fixed tables below. Fields with a text per language appear once for
 * each shop language.
 */
#include "importexport/products/engine/FieldsListProducts.h"

#include "db/TbConnection.h"
#include "platform/mysql/MySqlConnection.h"
#include "platform/mysql/MySqlResult.h"

namespace tb {

namespace {

// Works only for tables that have a product_id column, since the condition names it.
QStringList ColumnsOf(TTbConnection& AConnection, const QString& ATable)
{
    // A query of no rows gives the columns in the table's order.
    return AConnection.Connection()
        .query(AConnection.NormalizeSQLTableNames(
            QStringLiteral("SELECT * FROM /*PREFIX*/%1 WHERE product_id = - 1").arg(ATable)))
        ->fields()
        .names();
}

// In a LIKE pattern an underscore matches any character, so each one is escaped. With the prefix
// "oc_", the pattern for url_alias becomes "oc\_url\_alias" and no longer matches a table such as
// "ocXurl_alias".
bool TableExists(TTbConnection& AConnection, const QString& ATable)
{
    TMySqlConnection& c = AConnection.Connection();
    return c.query(QStringLiteral("SHOW TABLES LIKE %1")
                       .arg(c.quoteString(QString(AConnection.Prefix() + ATable)
                                              .replace(QLatin1Char('_'), QStringLiteral("\\_")))))
               ->rowCount()
        > 0;
}

// The table must exist, because SHOW COLUMNS on a missing table is an error. The table name is
// quoted as an identifier, the column as a LIKE text with its underscores escaped.
bool ColumnExists(TTbConnection& AConnection, const QString& ATable, const QString& AColumn)
{
    TMySqlConnection& c = AConnection.Connection();
    return c.query(QStringLiteral("SHOW COLUMNS FROM %1 LIKE %2")
                       .arg(TMySqlConnection::quoteIdentifier(AConnection.Prefix() + ATable),
                           c.quoteString(
                               QString(AColumn).replace(QLatin1Char('_'), QStringLiteral("\\_")))))
               ->rowCount()
        > 0;
}

// The product's class look-ups: the column of `product` and the field that
// stands for it.
struct TProductClassField {
    // The id column in `product` that is replaced, so that a file carries a readable name and not
    // a number.
    const char* Column;
    const char* Field;
    const char* Table;
    // The label shown for the field; "name" and "title" occur in several rows and would not tell
    // them apart.
    const char* Caption;
    bool PerLanguage;
};
constexpr TProductClassField kProductClassFields[] = {
    {"stock_status_id", "name", "stock_status", "stock_status", true},
    {"manufacturer_id", "name", "manufacturer", "manufacturer", false},
    {"tax_class_id", "title", "tax_class", "tax_class", false},
    {"weight_class_id", "title", "weight_class_description", "weight_class", true},
    {"length_class_id", "title", "length_class_description", "length_class", true},
};

// A field that does not depend on the columns of `product`. PerLanguage stands before Caption
// here, the reverse of TProductClassField, so rows can't be moved between the tables unchanged.
struct TProductFixedField {
    const char* Field;
    const char* Table;
    bool PerLanguage;
    const char* Caption;
};
// Split from the second table so that the SEO keyword, which not every shop has, can be put
// between them. The order of the rows is the order in which the fields are added.
constexpr TProductFixedField kProductFixedFieldsBeforeSeo[] = {
    {"image", "product_image", false, "extra_images"},
    {"sort_order", "product_image", false, "extra_images_sort_order"},
    {"category_id", "product_to_category", true, "category"},
    {"name", "store", false, "stores"},
};
// The caption tells apart fields that share a column name: "price" is listed for option values as
// options_values_prices and for specials as special_price.
constexpr TProductFixedField kProductFixedFieldsAfterSeo[] = {
    {"name", "product_attribute", true, "attributes_names"},
    {"attribute_group", "product_attribute", true, "attributes_groups"},
    {"text", "product_attribute", true, "attributes_texts"},
    {"type", "product_option_value", false, "options_types"},
    {"option_sort_order", "product_option_value", false, "options_sort_orders"},
    {"option_name", "product_option_value", true, "options_names"},
    {"option_value", "product_option_value", false, "options_values"},
    {"required", "product_option_value", false, "options_required"},
    {"value_name", "product_option_value", true, "options_values_names"},
    {"image", "product_option_value", false, "options_values_images"},
    {"value_sort_order", "product_option_value", false, "options_values_sort_orders"},
    {"quantity", "product_option_value", false, "options_values_quantities"},
    {"subtract", "product_option_value", false, "options_values_subtract"},
    {"price_prefix", "product_option_value", false, "options_values_prices_prefixes"},
    {"price", "product_option_value", false, "options_values_prices"},
    {"points_prefix", "product_option_value", false, "options_values_points_prefixes"},
    {"points", "product_option_value", false, "options_values_points"},
    {"weight_prefix", "product_option_value", false, "options_values_weights_prefixes"},
    {"weight", "product_option_value", false, "options_values_weights"},
    {"price", "product_special", false, "special_price"},
    {"priority", "product_special", false, "special_priority"},
    {"date_start", "product_special", false, "special_date_start"},
    {"date_end", "product_special", false, "special_date_end"},
    {"name", "customer_group_description", false, "special_customer_group"},
};

}  // namespace

TProductShopSchema TProductShopSchema::Read(TTbConnection& AConnection)
{
    TProductShopSchema schema;
    schema.ProductColumns = ColumnsOf(AConnection, QStringLiteral("product"));
    schema.DescriptionColumns = ColumnsOf(AConnection, QStringLiteral("product_description"));
    std::unique_ptr<TMySqlResult> languages =
        AConnection.Connection().query(AConnection.NormalizeSQLTableNames(
            QStringLiteral("SELECT language_id, name, code FROM /*PREFIX*/language")));
    // The text positions 0, 1 and 2 follow the order of the columns in the SELECT; change both
    // together.
    for (qsizetype row = 0; row < languages->rowCount(); ++row)
        schema.Languages.append(TLanguage{
            languages->text(row, 0).toInt(), languages->text(row, 1), languages->text(row, 2)});
    // The table test comes first and stops the evaluation, so the column is never asked of a
    // missing table.
    schema.HasUrlAliasKeyword = TableExists(AConnection, QStringLiteral("url_alias"))
        && ColumnExists(AConnection, QStringLiteral("url_alias"), QStringLiteral("keyword"));
    schema.HasSeoUrl = TableExists(AConnection, QStringLiteral("seo_url"));
    // Shops differ in the name of this column. If "value" is absent, "option_value" is assumed
    // without a further query.
    schema.ProductOptionValueColumn =
        ColumnExists(AConnection, QStringLiteral("product_option"), QStringLiteral("value"))
        ? QStringLiteral("value")
        : QStringLiteral("option_value");
    // The ean column alone decides for all four codes: ean, jan, isbn and mpn.
    schema.HasProductCodes = schema.ProductColumns.contains(QStringLiteral("ean"));
    return schema;
}

TFieldsListProducts::TFieldsListProducts(bool AForExport, TProductShopSchema ASchema)
    : TFieldsListBase(AForExport), FSchema(std::move(ASchema))
{
}

QString TFieldsListProducts::GetLanguagesSQL() const
{
    return QStringLiteral("SELECT language_id AS ID, code AS CODE FROM /*PREFIX*/language");
}

// Adds a field once with language -1, or once per shop language with the code in its label. With
// the languages en-gb and de-de, "name" gives "name_(en-gb)" and "name_(de-de)". A shop without
// languages gets no entry for such a field.
void TFieldsListProducts::AddFieldEntry(
    const QString& AFieldName, const QString& ATable, const QString& ACaption, bool APerLanguage)
{
    const QString label = ACaption.isEmpty() ? AFieldName : ACaption;
    if (!APerLanguage) {
        AddField(AFieldName, ATable, label, -1);
        return;
    }
    for (const TProductShopSchema::TLanguage& language : FSchema.Languages)
        AddField(AFieldName, ATable,
            label + QStringLiteral("_(") + language.Code + QLatin1Char(')'), language.ID);
}

// The fields are added in a fixed sequence: product columns, descriptions, then related tables
// with the SEO keyword in between.
void TFieldsListProducts::FillFields()
{
    for (const QString& column : FSchema.ProductColumns) {
        if (column == QLatin1String("date_added") || column == QLatin1String("date_modified"))
            continue;
        bool classField = false;
        // A look-up column is swapped for its readable field. For instance, stock_status_id is not
        // added itself but becomes "stock_status_(en-gb)" from the table stock_status. A column
        // without a match is added below under its own name.
        for (const TProductClassField& c : kProductClassFields)
            if (column == QLatin1String(c.Column)) {
                AddFieldEntry(QString::fromLatin1(c.Field), QString::fromLatin1(c.Table),
                    QString::fromLatin1(c.Caption), c.PerLanguage);
                classField = true;
                break;
            }
        if (!classField)
            AddFieldEntry(column, QStringLiteral("product"), {}, false);
    }
    // The two key columns are left out: product_id is already there from `product`, and the
    // language is part of each label.
    for (const QString& column : FSchema.DescriptionColumns)
        if (column != QLatin1String("product_id") && column != QLatin1String("language_id"))
            AddFieldEntry(column, QStringLiteral("product_description"), {}, true);
    for (const TProductFixedField& f : kProductFixedFieldsBeforeSeo)
        AddFieldEntry(QString::fromLatin1(f.Field), QString::fromLatin1(f.Table),
            QString::fromLatin1(f.Caption), f.PerLanguage);
    if (FSchema.HasUrlAliasKeyword)
        AddFieldEntry(QStringLiteral("keyword"), QStringLiteral("url_alias"),
            QStringLiteral("SEO_keyword"), false);
    for (const TProductFixedField& f : kProductFixedFieldsAfterSeo)
        AddFieldEntry(QString::fromLatin1(f.Field), QString::fromLatin1(f.Table),
            QString::fromLatin1(f.Caption), f.PerLanguage);
}

// The columns counted as standard; whatever else a shop's product table holds is treated as its
// own addition. Leaving a name out here would make GetImportIDFields offer that column as an
// identifier.
QStringList TFieldsListProducts::StandardProductColumns(bool AWithCodes)
{
    QStringList columns{QStringLiteral("product_id"), QStringLiteral("model"),
        QStringLiteral("sku"), QStringLiteral("upc"), QStringLiteral("location"),
        QStringLiteral("quantity"), QStringLiteral("stock_status_id"), QStringLiteral("image"),
        QStringLiteral("manufacturer_id"), QStringLiteral("shipping"), QStringLiteral("price"),
        QStringLiteral("points"), QStringLiteral("tax_class_id"), QStringLiteral("date_available"),
        QStringLiteral("weight"), QStringLiteral("weight_class_id"), QStringLiteral("length"),
        QStringLiteral("width"), QStringLiteral("height"), QStringLiteral("length_class_id"),
        QStringLiteral("subtract"), QStringLiteral("minimum"), QStringLiteral("sort_order"),
        QStringLiteral("status"), QStringLiteral("date_added"), QStringLiteral("date_modified"),
        QStringLiteral("viewed")};
    if (AWithCodes)
        columns << QStringLiteral("ean") << QStringLiteral("jan") << QStringLiteral("isbn")
                << QStringLiteral("mpn");
    return columns;
}

// Lists, separated by commas, the columns by which an import may find an existing product: the
// four usual ones, the shop's own columns, then the codes. With an additional column
// "supplier_ref" and no codes, the result is "product_id,model,sku,upc,supplier_ref".
QString TFieldsListProducts::GetImportIDFields() const
{
    QStringList fields{QStringLiteral("product_id"), QStringLiteral("model"), QStringLiteral("sku"),
        QStringLiteral("upc")};
    const QStringList standard = StandardProductColumns(FSchema.HasProductCodes);
    // The codes count as standard when the shop has them, so this loop passes over them and they
    // are added just once, at the end.
    for (const QString& column : FSchema.ProductColumns)
        if (!standard.contains(column))
            fields.append(column);
    if (FSchema.HasProductCodes)
        fields << QStringLiteral("ean") << QStringLiteral("jan") << QStringLiteral("isbn")
               << QStringLiteral("mpn");
    return fields.join(QLatin1Char(','));
}

}  // namespace tb
