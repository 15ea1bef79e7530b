/*
 * Turns rows of an import file into the SQL statements that create or update products.
 * GetRecordSQL resets the row's state and calls RowStatements, whose Convert methods translate the
 * cells table by table into change records; TImportProductWriter renders these as SQL, while
 * options are written as statements directly. Attributes, options and option values the shop lacks
 * are inserted at once, because their ids are needed, and are remembered by row so that
 * RowRejected can take them out again. Look-up maps are loaded on first use and kept for later
 * rows. BeforeImport must run before the first row: it loads the new-row defaults and the master
 * language.
 */
#include "importexport/products/engine/ModelProductsImport.h"

#include "db/DataOperator.h"
#include "db/EditSQLBuilder.h"
#include "db/SqlLiteralRenderer.h"
#include "db/SqlText.h"
#include "db/TbConnection.h"
#include "foundation/Exception.h"
#include "foundation/LogFacade.h"
#include "importexport/products/engine/ImportImageUploader.h"
#include "importexport/products/engine/ModelAgentOfCategories.h"
#include "importexport/products/engine/ModelAgentOfManufacturers.h"
#include "model/OCConnectionInfo.h"
#include "model/ShopHelpers.h"
#include "model/ShopText.h"
#include "model/StoreConnection.h"
#include "platform/mysql/MySqlConnection.h"
#include "platform/mysql/MySqlError.h"
#include "platform/mysql/MySqlResult.h"
#include "settings/CustomManagerSettings.h"
#include "settings/ManagerSettings.h"
#include "shopmodel/ModelEditProduct.h"

#include <QtCore/QDate>

#include <algorithm>
#include <cmath>
#include <optional>

namespace tb {

namespace {

const QString kProduct = QStringLiteral("product");
const QString kDescription = QStringLiteral("product_description");
const QString kImage = QStringLiteral("image");

// ConvertOptionValueData compares the file's type with this list after trimming and lower-casing
// it, so new entries have to be in lower case.
const QStringList& KnownOptionTypes()
{
    static const QStringList types{QStringLiteral("select"), QStringLiteral("radio"),
        QStringLiteral("checkbox"), QStringLiteral("image"), QStringLiteral("text"),
        QStringLiteral("textarea"), QStringLiteral("file"), QStringLiteral("date"),
        QStringLiteral("time"), QStringLiteral("datetime")};
    return types;
}

// The columns of `product` whose values the import parses as numbers or dates.
const QHash<QString, TFieldType>& ProductFieldTypes()
{
    // Keyed by column name; the constructor carries the types over to the field labels. A product
    // column not listed here is treated as text, so a blank cell of it is written rather than
    // skipped.
    static const QHash<QString, TFieldType> types{{QStringLiteral("product_id"), ftInteger},
        {QStringLiteral("quantity"), ftInteger}, {QStringLiteral("points"), ftInteger},
        {QStringLiteral("minimum"), ftInteger}, {QStringLiteral("sort_order"), ftInteger},
        {QStringLiteral("shipping"), ftSmallint}, {QStringLiteral("subtract"), ftSmallint},
        {QStringLiteral("status"), ftSmallint}, {QStringLiteral("price"), ftFloat},
        {QStringLiteral("weight"), ftFloat}, {QStringLiteral("length"), ftFloat},
        {QStringLiteral("width"), ftFloat}, {QStringLiteral("height"), ftFloat},
        {QStringLiteral("date_available"), ftDateTime}};
    return types;
}

// The statements of one text: split at the ";" outside quotes, blank ones left out.
QStringList SplitStatements(const QString& AText)
{
    // Most texts are one statement ending in its ";": no need to walk it.
    const qsizetype semicolon = AText.indexOf(QLatin1Char(';'));
    // True when there is no ";" at all, or when only blanks follow the first one. In both cases
    // the text is a single statement whatever its quotes hold, so a plain cut is enough.
    if (semicolon < 0
        || (semicolon == AText.size() - 1
            || (AText.indexOf(QLatin1Char(';'), semicolon + 1) < 0
                && QStringView(AText).mid(semicolon + 1).trimmed().isEmpty()))) {
        const QString text = (semicolon < 0 ? AText : AText.left(semicolon)).trimmed();
        return text.isEmpty() ? QStringList{} : QStringList{text};
    }
    // The slow path walks the text once. A null quote means the position is outside quotes;
    // otherwise it holds the character that has to close them. For "A 'x;y'; B" the ";" between x
    // and y is kept and the result is "A 'x;y'" and "B".
    QStringList result;
    QString current;
    QChar quote;
    for (qsizetype i = 0; i < AText.size(); ++i) {
        const QChar c = AText.at(i);
        if (!quote.isNull()) {
            current.append(c);
            // A backslash takes the next character with it, so the quote in 'it\'s; ok' does not
            // end the text. Within backticks MySQL gives the backslash no such meaning, hence the
            // exception. A doubled quote needs no case of its own: it closes and at once reopens.
            if (c == QLatin1Char('\\') && quote != QLatin1Char('`') && i + 1 < AText.size())
                current.append(AText.at(++i));
            else if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`'))
            quote = c;
        if (c == QLatin1Char(';')) {
            if (!current.trimmed().isEmpty())
                result.append(current.trimmed());
            current.clear();
            continue;
        }
        current.append(c);
    }
    // The last statement may come without a closing ";".
    if (!current.trimmed().isEmpty())
        result.append(current.trimmed());
    return result;
}

// Entry i of a cell's entries: the last one when there are fewer, empty
// when there are none.
QString EntryAt(const QStringList& AEntries, int AIndex)
{
    // Repeating the last entry lets a cell give one value for a whole list: with the entries
    // "Size" and index 2 the result is "Size". An index is never negative here, as the callers
    // count up from 0.
    if (AEntries.isEmpty())
        return {};
    return AIndex < AEntries.size() ? AEntries.at(AIndex) : AEntries.last();
}

// The sign stored beside an option value's price, points or weight. Anything but a lone "+" or
// "-", a blank cell included, becomes "+", so the column gets one of the two signs.
QString PrefixOf(const QString& AText)
{
    const QString prefix = AText.trimmed();
    return prefix == QLatin1String("+") || prefix == QLatin1String("-") ? prefix
                                                                        : QStringLiteral("+");
}

// The SQL number of a cell ("0" when blank); none when it is no finite number.
std::optional<QString> DecimalOf(const QString& AText)
{
    // The checked text itself is returned, not the double, so no digits are lost to rounding.
    // Spaces inside go first, which makes "1 250" read as "1250". The result is put into SQL
    // without quotes; the check for a finite number is what makes that possible.
    QString text = AText.trimmed();
    text.remove(QLatin1Char(' '));
    if (text.isEmpty())
        return QStringLiteral("0");
    text = LocalDecimalToDot(text);
    bool ok = false;
    const double number = text.toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return std::nullopt;
    return text;
}

// Whole numbers only: " 7 " gives 7, while "7.5", "abc" and a blank text give ADefault, as does a
// number too large for an int.
int IntegerOf(const QString& AText, int ADefault = 0)
{
    bool ok = false;
    const int value = AText.trimmed().toInt(&ok);
    return ok ? value : ADefault;
}

}  // namespace

// --- the product writer --------------------------------------------------------

// The product edit model as the import uses it: the statements of one
// product's change records, a new product's row with the id the engine gave
// it and the shop's defaults for the columns the file leaves out.
class TImportProductWriter : public TModelEditProduct {
public:
    // Both point at hashes of the import model, which LoadNewRowDefaults fills in place later. The
    // hashes must outlive this writer; with a null pointer no defaults are added.
    QHash<QString, QString>* ProductDefaults = nullptr;
    QHash<QString, QString>* DescriptionDefaults = nullptr;

    // Groups the changes by table and renders the product row first, then the other tables in the
    // order in which they first appear. SetIDField, SetIsNew and SetCurrentID have to be called
    // before, since the rendering reads them. The result has one statement per entry for the
    // related tables.
    QStringList Statements(QList<TObjectInfo> AChanges)
    {
        PrepareChanges(AChanges);
        // A list rather than a hash, so that the order of the tables and of the changes within
        // each stays that of AChanges.
        QList<QPair<QString, QList<TObjectInfo>>> tables;
        for (const TObjectInfo& change : AChanges) {
            auto it = std::find_if(tables.begin(), tables.end(),
                [&](const auto& APair) { return APair.first == change.Table; });
            if (it == tables.end())
                tables.append({change.Table, {change}});
            else
                it->second.append(change);
        }
        QStringList result;
        bool hasMain = false;
        for (const auto& [table, changes] : tables)
            if (table == kProduct) {
                // An existing product without a change to its own row leaves hasMain false and
                // still gets the statements of its other tables; a new one gets none.
                hasMain = true;
                result += IsNew() ? NewProductSQL(changes) : GetTableSQL(table, changes);
            }
        // A new product without a row of its own is not created.
        if (IsNew() && !hasMain)
            return {};
        for (const auto& [table, changes] : tables) {
            if (table == kProduct)
                continue;
            // A copy, because a new product's description rows are extended with the columns the
            // file leaves out.
            QList<TObjectInfo> rows = changes;
            if (table == kDescription && IsNew())
                rows = WithDescriptionDefaults(rows);
            // GetTableSQL may return several statements in one text; splitting them keeps to one
            // statement per list entry.
            for (const QString& text : GetTableSQL(table, rows))
                result += SplitStatements(text);
        }
        return result;
    }

    const ISqlLiteralRenderer& Literals() const { return Renderer(); }
    QString Table(const QString& ATable) const { return FullTable(ATable); }

private:
    // Builds the INSERT of a new product in two steps: the builder takes the id and the values of
    // the file, then the shop's defaults are spliced into the finished text for the columns not
    // yet named. The id is CurrentID(), not one the server picks, so the related rows can name it
    // at once.
    QStringList NewProductSQL(const QList<TObjectInfo>& AChanges)
    {
        TInsertSQLBuilder b(kProduct, ci().Prefix().trimmed(), Renderer());
        b.AddFieldAsValue(IDField(), CurrentID());
        QSet<QString> given;
        for (const TObjectInfo& change : AChanges) {
            // A column may be named once in an INSERT. The first change of a column wins and later
            // ones are passed over; the id is already set above.
            if (change.Name == IDField() || given.contains(change.Name))
                continue;
            given.insert(change.Name);
            b.AddFieldAsValue(change.Name, change.NewValue);
        }
        BeforeGetSQL(b, true);
        // The two dates count as given from here on, so that no default can name them a second
        // time.
        given << QStringLiteral("date_added") << QStringLiteral("date_modified");
        QString statement = b.ToString();
        if (ProductDefaults == nullptr)
            return {statement};
        // The builder takes typed values only; the defaults are literals.
        QStringList columns;
        QStringList values;
        for (auto it = ProductDefaults->cbegin(); it != ProductDefaults->cend(); ++it)
            if (!given.contains(it.key()) && it.key() != IDField()) {
                // Columns and values are collected in the same pass, so entry i of one list
                // belongs to entry i of the other.
                columns.append(QuoteMySQLIdentifier(it.key()));
                values.append(it.value());
            }
        if (columns.isEmpty())
            return {statement};
        // Finds the opening bracket of the column list and the one after VALUES. The search for
        // VALUES starts behind the first bracket, so a table name cannot be taken for it.
        const qsizetype open = statement.indexOf(QLatin1Char('('));
        const qsizetype values_at = statement.indexOf(QStringLiteral("VALUES"), open);
        const qsizetype valuesOpen = statement.indexOf(QLatin1Char('('), values_at);
        if (open < 0 || values_at < 0 || valuesOpen < 0)
            return {statement};
        // The later position is filled first; the other way round, the longer column list would
        // shift valuesOpen. With the default status = 1, "(product_id) VALUES (7)" becomes
        // "(product_id) VALUES (1,7)" and then "(status,product_id) VALUES (1,7)". Both lists go
        // to the front, which keeps the pairs matched.
        statement.insert(valuesOpen + 1, values.join(QLatin1Char(',')) + QLatin1Char(','));
        statement.insert(open + 1, columns.join(QLatin1Char(',')) + QLatin1Char(','));
        return {statement};
    }

    // Adds, for each language that already has a description row, the columns a row must name and
    // the file does not give. Languages without a row get nothing here; RowStatements has added
    // them with an empty name before.
    QList<TObjectInfo> WithDescriptionDefaults(QList<TObjectInfo> ARows) const
    {
        if (DescriptionDefaults == nullptr)
            return ARows;
        // Language id to the columns given for it. Collected before ARows grows, so the added
        // records do not count as given.
        QHash<int, QSet<QString>> given;
        for (const TObjectInfo& row : ARows)
            given[row.LanguageID].insert(row.Name);
        // The added records have an empty value; of DescriptionDefaults only the column names are
        // used here.
        for (auto language = given.cbegin(); language != given.cend(); ++language)
            for (auto it = DescriptionDefaults->cbegin(); it != DescriptionDefaults->cend(); ++it)
                if (!language.value().contains(it.key()))
                    ARows.append(TObjectInfo{it.key(), {}, {}, kDescription, language.key()});
        return ARows;
    }
};

// --- construction ------------------------------------------------------------------

const QString& TModelProductsImport::ImportedAttributesGroupName()
{
    // AttributeGroupId looks the group up by this name, so a group made by an earlier import is
    // found again. With another text the next import would create a second group.
    static const QString name = QStringLiteral("Imported attributes");
    return name;
}

// Sets up the field list, the links from look-up tables to the table they belong to, the typed
// columns and the product writer. The related tables must be known so that their cells reach the
// Convert method of the main table: a stock status, for one, arrives in ConvertProductData.
TModelProductsImport::TModelProductsImport()
{
    // The shop's schema is read when the first field list is made and kept for the later ones.
    // ShopLanguages and ConvertOptionValueData rely on this: they ask for the field list when
    // FSchema has not been read yet.
    FFieldsListClass = [this](bool AForExport) {
        if (!FSchemaRead) {
            FSchema = TProductShopSchema::Read(Connection());
            FSchemaRead = true;
        }
        return std::make_unique<TFieldsListProducts>(AForExport, FSchema);
    };
    InitFields();
    AddRelatedTable(QStringLiteral("stock_status"), kProduct);
    AddRelatedTable(QStringLiteral("weight_class_description"), kProduct);
    AddRelatedTable(QStringLiteral("length_class_description"), kProduct);
    AddRelatedTable(QStringLiteral("manufacturer"), kProduct);
    AddRelatedTable(QStringLiteral("tax_class"), kProduct);
    AddRelatedTable(
        QStringLiteral("customer_group_description"), QStringLiteral("product_special"));
    // Only the main table's own columns are typed: an image or option column
    // of the same name stays a text.
    for (const QString& label : Fields().Labels()) {
        // The type list is keyed by label while ProductFieldTypes is keyed by column name, so each
        // label is resolved to its field first.
        const TImportFieldInfo* info = Fields().Find(label);
        if (info != nullptr && info->Table == kProduct
            && ProductFieldTypes().contains(info->FieldName))
            FFieldTypeList.insert(label, ProductFieldTypes().value(info->FieldName));
    }
    FOptions.MultiValueSeparator = QStringLiteral("|");
    FOptions.IDFields = QStringLiteral("product_id");
    // The writer reads the defaults through these pointers at the time it renders a row, so
    // filling the hashes later in BeforeImport is enough.
    FModelProductEdit = std::make_unique<TImportProductWriter>();
    FModelProductEdit->ProductDefaults = &FProductDefaults;
    FModelProductEdit->DescriptionDefaults = &FDescriptionDefaults;
}

// Defined here, where TImportProductWriter is a complete type; deleting the writer through its
// smart pointer needs that.
TModelProductsImport::~TModelProductsImport() = default;

void TModelProductsImport::Register()
{
    SetProductImportModelMaker([] { return std::make_unique<TModelProductsImport>(); });
}

// Prepares a run: the highest product id, the image uploader, the defaults of new rows and the
// language that leads for categories. The id, the uploader and the defaults are taken once per
// object, whereas the escaped-column cache and the master language are renewed on each call.
void TModelProductsImport::BeforeImport()
{
    // The highest id is read once only. Reading it again on a second call would replace the
    // starting point with one that already counts products written since.
    if (!FSeeded) {
        FMaxMainID = GetMaxMainID();
        FSeeded = true;
    }
    // Images go to the image server of the profile of the connection the
    // import writes to (a scheduled run's need not be the current one); the
    // current profile only serves a connection without one. Without uploads
    // the names are stored as the file gives them.
    if (FProductOptions.UploadImages && !FImageUploader) {
        TConfigItem* current = ManagerSettings().CurrentConfigItem();
        TConfigItem* own =
            FModelProductEdit->ci().smc() ? FModelProductEdit->ci().smc()->Profile() : nullptr;
        if (TConfigItem* profile = own ? own : current)
            FImageUploader = TImportImageUploader::ForProfile(
                *profile, FProductOptions.DefaultImagesPath, current);
    }
    // The writer gets a null uploader when uploads are off, even if one was made by an earlier
    // call. The flag below needs both the option and an uploader, as no profile may have been
    // found to make one.
    FModelProductEdit->SetImageUploader(
        FProductOptions.UploadImages ? FImageUploader.get() : nullptr);
    FModelProductEdit->SetNeedUpLoadFiles(FProductOptions.UploadImages && FImageUploader);
    FModelProductEdit->SetDefaultFilePath(FProductOptions.DefaultImagesPath);
    LoadNewRowDefaults();
    // Forgets which columns are stored escaped, so StoredText asks the connection again.
    FEscapedColumns.clear();
    FMasterLanguage = GetCurrentLanguageId();
}

// COALESCE turns the NULL that MAX gives for an empty table into 0, so there is always one row
// with a number to read.
qint64 TModelProductsImport::GetMaxMainID()
{
    return Connection()
        .Connection()
        .query(
            QStringLiteral("SELECT COALESCE(MAX(product_id), 0) FROM %1").arg(TableName(kProduct)))
        ->text(0, 0)
        .toLongLong();
}

// A count that fails is logged and shown as 0, so a problem with one table does not stop the text
// from being made.
QString TModelProductsImport::GetEntityInfo()
{
    const auto count = [this](const QString& AColumn, const QString& ATable) -> qint64 {
        try {
            return Connection()
                .Connection()
                .query(QStringLiteral("SELECT COUNT(%1) FROM %2").arg(AColumn, TableName(ATable)))
                ->text(0, 0)
                .toLongLong();
        } catch (const std::exception& e) {
            LogException(e, QStringLiteral("TModelProductsImport.GetEntityInfo"));
            return 0;
        }
    };
    return QStringLiteral("  |  Number of Products   : %1\r\n  |  Number of Categories : %2")
        .arg(count(QStringLiteral("product_id"), kProduct))
        .arg(count(QStringLiteral("category_id"), QStringLiteral("category")));
}

// The url_alias table is named only if the schema found its keyword column, since not every shop
// has it.
QStringList TModelProductsImport::GetWrittenTables() const
{
    QStringList tables{kProduct, kDescription, QStringLiteral("product_to_category"),
        QStringLiteral("product_to_store"), QStringLiteral("product_image"),
        QStringLiteral("product_special"), QStringLiteral("product_attribute"),
        QStringLiteral("product_option"), QStringLiteral("product_option_value")};
    if (FSchema.HasUrlAliasKeyword)
        tables.append(QStringLiteral("url_alias"));
    return tables;
}

// Brings a stored value into the form a file has, so the two can be compared: a column the shop
// keeps escaped is decoded. For such a column a stored "A &amp; B" is compared as "A & B". AField
// may be a label or a column name.
QString TModelProductsImport::IdentificationValue(
    const QString& AField, const QString& ADBValue) const
{
    const TImportFieldInfo* info = Fields().Find(AField);
    const QString column = info != nullptr && info->Table == kProduct ? info->FieldName : AField;
    return FModelProductEdit->ci().StoresTextEscaped(kProduct, column) ? DecodeShopText(ADBValue)
                                                                       : ADBValue;
}

// Gives an invalid QVariant for every field. The values of this import go through the Convert
// methods, which know the table and language of a cell.
QVariant TModelProductsImport::FieldValueToSQLValue(const QString& ALabel, const QString& AText)
{
    (void)ALabel;
    (void)AText;
    return {};
}

// Builds the SELECT that reads the identifying columns of the products. Each column is returned
// under its label, so the caller finds it by the name it asked for. A label that belongs to
// another table throws, as the query reads the product table alone.
QString TModelProductsImport::GetIDAssignmentSQL(const QString& AFieldList)
{
    QStringList columns;
    for (const QString& item : AFieldList.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString label = item.trimmed();
        const TImportFieldInfo* info = Fields().Find(label);
        // The id field stands for itself; another label is replaced by its column, and a blank
        // column marks a label that cannot be read here.
        const QString column = label == MainIDField()      ? label
            : (info != nullptr && info->Table == kProduct) ? info->FieldName
                                                           : QString();
        if (column.isEmpty())
            throw EInvalidArgument(
                QStringLiteral("\"%1\" is no field of the product row.").arg(label));
        columns.append(SQLName(column) + QStringLiteral(" AS ") + SQLName(label));
    }
    return QStringLiteral("SELECT %1 FROM %2")
        .arg(columns.join(QLatin1Char(',')), TableName(kProduct));
}

// Finds products created above a given id by their identifying values. AValues.at(i) holds the
// values of AIDFields.at(i). The conditions of different fields are joined with AND, so the result
// can hold combinations no single row had. It is empty when a field is not on the product row.
QString TModelProductsImport::GetCreatedIDLookupSQL(const QString& AFieldList,
    const QStringList& AIDFields, const QList<QStringList>& AValues, qint64 AAboveID)
{
    QStringList conditions{QStringLiteral("product_id > %1").arg(AAboveID)};
    for (qsizetype i = 0; i < AIDFields.size() && i < AValues.size(); ++i) {
        const QString& label = AIDFields.at(i);
        const TImportFieldInfo* info = Fields().Find(label);
        if (label != MainIDField() && (info == nullptr || info->Table != kProduct))
            return {};
        const QString column = label == MainIDField() ? label : info->FieldName;
        // The text as the file gives it and as the import stores it.
        QSet<QString> forms;
        // The set drops duplicates, so a value without characters to escape is listed once
        // although both of its forms are added.
        for (const QString& value : AValues.at(i)) {
            forms.insert(value);
            forms.insert(StoredText(kProduct, column, value));
        }
        // IN lists of fewer than 1000 texts: the server turns one of 1000 or
        // more into a joined table, which it then probes with a scan of the
        // products each.
        QStringList lists;
        QStringList literals;
        // Closes the list collected so far and starts the next. With no literals it does nothing,
        // which covers the call after the loop when the count was an exact multiple of 999 or
        // zero.
        const auto addList = [&] {
            if (!literals.isEmpty())
                lists.append(QStringLiteral("%1 IN (%2)")
                                 .arg(SQLName(column), literals.join(QLatin1Char(','))));
            literals.clear();
        };
        for (const QString& form : forms) {
            literals.append(SQLText(form));
            // 2500 forms give lists of 999, 999 and 502 texts, joined with OR.
            if (literals.size() == 999)
                addList();
        }
        addList();
        // The brackets keep the ORs together, because AND binds tighter. A field without values
        // adds no condition.
        if (!lists.isEmpty())
            conditions.append(u'(' + lists.join(QStringLiteral(" OR ")) + u')');
    }
    return GetIDAssignmentSQL(AFieldList) + QStringLiteral(" WHERE ")
        + conditions.join(QStringLiteral(" AND ")) + QStringLiteral(" ORDER BY product_id");
}

// Reads columns of the product or the description table. Unknown tables and columns throw, so the
// names put into the statement come from the shop's schema. An item of AFields may be a label or a
// column name.
QString TModelProductsImport::GetFieldValuesSQL(
    const QString& ATableName, const QString& AFields, int ALangId)
{
    static const QStringList tables{kProduct, kDescription};
    if (!tables.contains(ATableName))
        throw EInvalidArgument(QStringLiteral("\"%1\" is no product table.").arg(ATableName));
    QStringList columns;
    for (const QString& item : AFields.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString name = item.trimmed();
        const TImportFieldInfo* info = Fields().Find(name);
        const QString column = info != nullptr ? info->FieldName : name;
        if (!FSchema.ProductColumns.contains(column)
            && !FSchema.DescriptionColumns.contains(column))
            throw EInvalidArgument(QStringLiteral("\"%1\" is no product column.").arg(name));
        columns.append(SQLName(column));
    }
    QString sql = QStringLiteral("SELECT %1 FROM %2")
                      .arg(columns.join(QLatin1Char(',')), TableName(ATableName));
    // An ALangId below 1 leaves the filter out, which a table without a language_id column needs.
    if (ALangId >= 1)
        sql += QStringLiteral("\r\nWHERE language_id = %1").arg(ALangId);
    return sql + QLatin1Char(';');
}

QStringList TModelProductsImport::GetDeleteSQL(qint64 AID)
{
    return FModelProductEdit->DeleteStatements({int(AID)});
}

// --- helpers -----------------------------------------------------------------------

QString TModelProductsImport::Key(const QStringList& AParts)
{
    // Makes the key of the look-up maps: parts are trimmed and lower-cased, so "1" and " In Stock
    // " give "1|in stock". Filling and searching a map must both go through here with the parts in
    // the same order, or nothing is found.
    QStringList parts;
    parts.reserve(AParts.size());
    for (const QString& part : AParts)
        parts.append(part.trimmed().toLower());
    return parts.join(QLatin1Char('|'));
}

// Runs a query and maps the key made of AKeyColumns to the id in AIdColumn. The numbers in
// ADecodedColumns are result columns, not places in the key; they name the texts the shop may keep
// escaped, decoded so that they match the file's text.
QHash<QString, int> TModelProductsImport::LoadMap(const QString& ASQL, int AIdColumn,
    const QList<int>& AKeyColumns, const QList<int>& ADecodedColumns)
{
    QHash<QString, int> map;
    const auto result = Connection().Connection().query(Connection().NormalizeSQLTableNames(ASQL));
    for (qsizetype row = 0; row < result->rowCount(); ++row) {
        QStringList parts;
        for (int column : AKeyColumns) {
            const QString text = result->text(row, column);
            parts.append(ADecodedColumns.contains(column) ? DecodeShopText(text) : text);
        }
        const QString key = Key(parts);
        // The first row of a key wins. Queries ordered by id therefore map a repeated name to its
        // lowest id.
        if (!map.contains(key))
            map.insert(key, result->text(row, AIdColumn).toInt());
    }
    return map;
}

// Names the row for messages. The row of the source file comes first, with its line where known;
// without one the record number is used, and without a data set a general wording.
QString TModelProductsImport::CurrentRow() const
{
    const TImportDataSet* data = ImportDataSet();
    if (data == nullptr)
        return QStringLiteral("A row");
    if (data->SourceRow() > 0)
        return data->SourceLine() > 0
            ? QStringLiteral("Row %1 (line %2)").arg(data->SourceRow()).arg(data->SourceLine())
            : QStringLiteral("Row %1").arg(data->SourceRow());
    return QStringLiteral("Record %1").arg(data->RecNo());
}

// Puts the text both in the import's error list and in the log. The row is not refused by it.
void TModelProductsImport::AddWarning(const QString& AText)
{
    AddImportError(AText);
    LogStr(AText, QStringLiteral("TModelProductsImport"));
}

// Finds the id of a name in a shop list, loading the list on first use. ASQL must return the id,
// the language id and the name in this order, and AKey must be made of language id and name.
// Nothing is returned, after a warning, when the shop lacks the name; the caller then leaves the
// column out.
std::optional<int> TModelProductsImport::LookUpClass(QHash<QString, int>& AMap, bool& ALoaded,
    const QString& ASQL, const QString& AKey, const QString& AWhat, const QString& ATitle)
{
    // A flag of its own, since the map of an empty list stays empty and would be queried again for
    // each row.
    if (!ALoaded) {
        AMap = LoadMap(ASQL, 0, {1, 2}, {2});
        ALoaded = true;
    }
    auto found = AMap.constFind(AKey);
    if (found != AMap.constEnd())
        return found.value();
    AddWarning(QStringLiteral("%1: the %2 \"%3\" is not in the shop; the product keeps its %2 "
                              "(a new one gets the shop's default).")
                   .arg(CurrentRow(), AWhat, ATitle));
    return std::nullopt;
}

// Gives a text the form in which the shop keeps that column. The answer is cached per table and
// column, as it is asked for each cell of each row.
QString TModelProductsImport::StoredText(
    const QString& ATable, const QString& AColumn, const QString& AText)
{
    // The control character between the names keeps two different pairs of table and column from
    // making the same key.
    const QString key = ATable + QChar(0x1F) + AColumn;
    auto found = FEscapedColumns.constFind(key);
    if (found == FEscapedColumns.constEnd())
        found =
            FEscapedColumns.insert(key, FModelProductEdit->ci().StoresTextEscaped(ATable, AColumn));
    return found.value() ? EscapeShopText(AText) : AText;
}

// Reads a setting of the default store (store_id 0); empty when the shop has no such key.
QString TModelProductsImport::SettingValue(const QString& AKey)
{
    const auto result = Connection().Connection().query(
        QStringLiteral("SELECT `value` FROM %1 WHERE store_id = 0 AND `key` = %2")
            .arg(TableName(QStringLiteral("setting")), SQLText(AKey)));
    return result->rowCount() > 0 ? result->text(0, 0) : QString();
}

// Collects SQL literals for the columns a new product or description needs and the file may not
// give. It goes from general to specific, each step replacing earlier entries: first a neutral
// value by type, then the shop's lists, then fixed starting values. A status column without a
// default gets 0 first and ends as 1.
void TModelProductsImport::LoadNewRowDefaults()
{
    if (FDefaultsLoaded)
        return;
    FDefaultsLoaded = true;
    FProductDefaults.clear();
    // Asks the server for columns that allow no NULL and have no default. An auto-increment column
    // is left out, because the server fills it itself.
    FDescriptionDefaults.clear();
    // Every column that a row must name: an empty text or 0 of its kind.
    const auto result =
        Connection().Connection().query(QStringLiteral(
            "SELECT TABLE_NAME, COLUMN_NAME, DATA_TYPE FROM information_schema.COLUMNS WHERE "
            "TABLE_SCHEMA = DATABASE() AND TABLE_NAME IN (%1, %2) AND IS_NULLABLE = 'NO' AND "
            "COLUMN_DEFAULT IS NULL AND EXTRA NOT LIKE '%auto_increment%'")
                                            .arg(SQLText(Connection().Prefix() + kProduct),
                                                SQLText(Connection().Prefix() + kDescription)));
    static const QStringList numeric{QStringLiteral("int"), QStringLiteral("tinyint"),
        QStringLiteral("smallint"), QStringLiteral("mediumint"), QStringLiteral("bigint"),
        QStringLiteral("decimal"), QStringLiteral("float"), QStringLiteral("double")};
    for (qsizetype row = 0; row < result->rowCount(); ++row) {
        const QString table = result->text(row, 0);
        const QString column = result->text(row, 1);
        const QString type = result->text(row, 2).toLower();
        // The literals go into the INSERT as they stand, so texts carry their quotes and dates are
        // an SQL expression.
        QString literal = QStringLiteral("''");
        if (numeric.contains(type))
            literal = QStringLiteral("0");
        else if (type == QLatin1String("date") || type == QLatin1String("datetime"))
            literal = QStringLiteral("CURDATE()");
        (table == Connection().Prefix() + kProduct ? FProductDefaults : FDescriptionDefaults)
            .insert(column, literal);
    }
    // The values the shop's form starts a new product with.
    // The store's setting, else the first entry of the list in the current
    // language (what the shop's form preselects).
    const auto setting = [this](const QString& AKey, const QString& ATable, const QString& AId,
                             const QString& AOrder) {
        // A missing or unreadable setting reads as 0 and leads to the first entry of the list; "0"
        // is what remains when that list is empty too.
        const int id = SettingValue(AKey).trimmed().toInt();
        if (id > 0)
            return QString::number(id);
        const auto first = Connection().Connection().query(
            QStringLiteral("SELECT %1 FROM %2 WHERE language_id = %3 ORDER BY %4 LIMIT 1")
                .arg(AId, TableName(ATable), QString::number(GetCurrentLanguageId()), AOrder));
        return first->rowCount() > 0 ? first->text(0, 0) : QStringLiteral("0");
    };
    const struct {
        const char* Column;
        const char* Setting;
        const char* Table;
        const char* Order;
    } lists[] = {
        {"stock_status_id", "config_stock_status_id", "stock_status", "name"},
        {"weight_class_id", "config_weight_class_id", "weight_class_description", "title"},
        {"length_class_id", "config_length_class_id", "length_class_description", "title"},
    };
    // The column name serves twice: as the column of the product and as the id column of the list
    // it is looked up in. Shops without the column are passed over.
    for (const auto& list : lists) {
        const QString column = QString::fromLatin1(list.Column);
        if (FSchema.ProductColumns.contains(column))
            FProductDefaults.insert(column,
                setting(QString::fromLatin1(list.Setting), QString::fromLatin1(list.Table), column,
                    QString::fromLatin1(list.Order)));
    }
    // Inserted last, so these replace the neutral values found by type. The check against the
    // schema keeps a column the shop lacks out of the INSERT.
    const QList<QPair<QString, QString>> form{{QStringLiteral("quantity"), QStringLiteral("1")},
        {QStringLiteral("minimum"), QStringLiteral("1")},
        {QStringLiteral("subtract"), QStringLiteral("1")},
        {QStringLiteral("shipping"), QStringLiteral("1")},
        {QStringLiteral("status"), QStringLiteral("1")},
        {QStringLiteral("date_available"), QStringLiteral("CURDATE()")}};
    for (const auto& [column, literal] : form)
        if (FSchema.ProductColumns.contains(column))
            FProductDefaults.insert(column, literal);
    // NewProductSQL counts the two dates as given, and WithDescriptionDefaults must not add
    // records for the keys of a description row; these columns therefore never count as defaults.
    FProductDefaults.remove(QStringLiteral("date_added"));
    FProductDefaults.remove(QStringLiteral("date_modified"));
    FDescriptionDefaults.remove(QStringLiteral("product_id"));
    FDescriptionDefaults.remove(QStringLiteral("language_id"));
}

// Made on first use with the options as they are then; options changed afterwards do not reach the
// resolver.
TModelAgentOfCategories& TModelProductsImport::Categories()
{
    if (!FAgentOfCategories) {
        FAgentOfCategories = std::make_unique<TModelAgentOfCategories>(Connection(),
            FModelProductEdit->ci().StoreVersion(), FProductOptions.CategoryImportMethod,
            FOptions.MultiValueSeparator, FProductOptions.CreateCategoryIfNeed, ShopLanguages());
        // GetRecordSQL announces a row only to resolvers that exist. One made in the middle of a
        // row is told here, so that entries it creates are booked on the right row and can be
        // dropped with it.
        FAgentOfCategories->BeginRow(int(FRowKey));
    }
    return *FAgentOfCategories;
}

// Made on first use like the category resolver, and told the current row for the same reason.
TModelAgentOfManufacturers& TModelProductsImport::Manufacturers()
{
    if (!FManufacturerMap) {
        FManufacturerMap = std::make_unique<TModelAgentOfManufacturers>(Connection());
        FManufacturerMap->SetNeedCreate(FProductOptions.CreateManufacturerIfNeed);
        FManufacturerMap->BeginRow(int(FRowKey));
    }
    return *FManufacturerMap;
}

// Collects the lines the resolvers and the uploader have gathered and passes them on as warnings.
// It runs at the end of each row, while CurrentRow() still names the row the lines belong to.
void TModelProductsImport::TakeHelperWarnings()
{
    QStringList lines;
    if (FAgentOfCategories)
        for (const QString& line : FAgentOfCategories->TakeWarnings())
            lines.append(QStringLiteral("%1: %2").arg(CurrentRow(), line));
    if (FManufacturerMap)
        for (const QString& line : FManufacturerMap->TakeWarnings())
            lines.append(QStringLiteral("%1: %2").arg(CurrentRow(), line));
    // The uploader's lines go in as they are: it was given the row's name in BeginRow.
    if (FImageUploader)
        lines += FImageUploader->TakeLog();
    for (const QString& line : lines)
        AddWarning(line);
}

// Books an entry made in the shop on the current row, so that RowRejected can find it.
void TModelProductsImport::NoteCreated(TCreatedKind AKind, int AID)
{
    FCreatedForRow.insert({int(AKind), AID}, FRowKey);
}

// Ends the tie between an entry and the row that made it once another row uses it. If row 5 made
// option 12 and row 9 uses it, refusing row 5 later leaves the option in the shop. Use by the
// creating row itself changes nothing.
void TModelProductsImport::NoteUsed(TCreatedKind AKind, int AID)
{
    auto found = FCreatedForRow.find({int(AKind), AID});
    if (found != FCreatedForRow.end() && found.value() != FRowKey)
        FCreatedForRow.erase(found);
}

// Takes out what a refused row added to the shop outside its own statements. ARow must be the key
// GetRecordSQL uses: the source row, or the record number where there is none. An entry is deleted
// only if it is still booked on that row and no referring table holds its id.
void TModelProductsImport::RowRejected(qint64 ARow)
{
    if (FAgentOfCategories)
        FAgentOfCategories->DropRowEntries(int(ARow));
    if (FManufacturerMap)
        FManufacturerMap->DropRowEntries(int(ARow));
    // Values before their options, attributes before their groups.
    // Each is taken out only while nothing else in the shop refers to it.
    static const struct {
        // The order of the entries matters for the reference check. If a row made option 12 with
        // value 40, the value goes first and option_value then holds nothing for option 12, so the
        // option can go as well. The other way round, the option would count as referred to and
        // stay.
        TCreatedKind Kind;
        const char* Tables[2];
        const char* IdColumn;
        // Tables searched for the id before deletion; they use the same column name for it. A null
        // pointer fills the unused place.
        const char* Referrers[2];
    } kinds[] = {
        {ckOptionValue, {"option_value", "option_value_description"}, "option_value_id",
            {"product_option_value", nullptr}},
        {ckOption, {"option", "option_description"}, "option_id",
            {"product_option", "option_value"}},
        {ckAttribute, {"attribute", "attribute_description"}, "attribute_id",
            {"product_attribute", nullptr}},
        {ckAttributeGroup, {"attribute_group", "attribute_group_description"}, "attribute_group_id",
            {"attribute", nullptr}},
    };
    // Removes all keys of an id, as one entry is filed under its name in each shop language.
    const auto forget = [](QHash<QString, int>& AMap, int AID) {
        for (auto it = AMap.begin(); it != AMap.end();)
            it = it.value() == AID ? AMap.erase(it) : std::next(it);
    };
    for (const auto& kind : kinds) {
        // The ids are gathered first because the loop below removes entries from FCreatedForRow.
        QList<int> ids;
        for (auto it = FCreatedForRow.cbegin(); it != FCreatedForRow.cend(); ++it)
            if (it.key().first == int(kind.Kind) && it.value() == ARow)
                ids.append(it.key().second);
        for (int id : ids) {
            // The booking ends in either case: an entry that is still referred to stays in the
            // shop and in the maps, and is not tried again.
            FCreatedForRow.remove({int(kind.Kind), id});
            const QString idColumn = QString::fromLatin1(kind.IdColumn);
            bool referred = false;
            for (const char* referrer : kind.Referrers)
                if (referrer != nullptr && !referred)
                    referred = Connection()
                                   .Connection()
                                   .query(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = %3 LIMIT 1")
                                              .arg(TableName(QString::fromLatin1(referrer)),
                                                  idColumn, QString::number(id)))
                                   ->rowCount()
                        > 0;
            if (referred)
                continue;
            for (const char* table : kind.Tables)
                Connection().Connection().execute(
                    QStringLiteral("DELETE FROM %1 WHERE %2 = %3")
                        .arg(TableName(QString::fromLatin1(table)),
                            QString::fromLatin1(kind.IdColumn), QString::number(id)));
            // The maps must lose the id along with the rows. Otherwise a later row of the same
            // name would be linked to an id that no longer exists instead of creating the entry
            // anew.
            switch (kind.Kind) {
            case ckOptionValue:
                forget(FOptionValueMap, id);
                break;
            case ckOption:
                forget(FOptionMap, id);
                FOptionInfo.remove(id);
                break;
            case ckAttribute:
                forget(FAttributesMap, id);
                forget(FAttributeByName, id);
                break;
            case ckAttributeGroup:
                forget(FAttributeGroupMap, id);
                if (FImportedAttributesGroup == id)
                    FImportedAttributesGroup = 0;
                break;
            }
        }
    }
}

// --- one row -----------------------------------------------------------------------

QStringList TModelProductsImport::GetRecordSQL(const TImportRecordIdentity& AIdentity)
{
    // Nothing of the previous row may remain, or its flags would decide about this row's default
    // category, manufacturer and store.
    FRow = TRowState{};
    // The key under which created entries are booked. RowRejected is compared with the same
    // number.
    FRowKey =
        ImportDataSet()->SourceRow() > 0 ? ImportDataSet()->SourceRow() : ImportDataSet()->RecNo();
    if (FAgentOfCategories)
        FAgentOfCategories->BeginRow(int(FRowKey));
    if (FManufacturerMap)
        FManufacturerMap->BeginRow(int(FRowKey));
    if (FImageUploader)
        FImageUploader->BeginRow(CurrentRow());
    // The resolvers' and the uploader's lines name this row.
    struct TTakeWarnings {
        // A destructor does this so that the lines are taken on each way out: the normal return, a
        // refused row and an exception that is passed on.
        TModelProductsImport* Model;
        ~TTakeWarnings() { Model->TakeHelperWarnings(); }
    } takeWarnings{this};
    try {
        return RowStatements(AIdentity);
    } catch (const TMySqlError& e) {
        // A statement run at once for this row (a new attribute, option...)
        // was refused: the row is left out, the others go on.
        if (e.isConnectionLost())
            throw;
        // The server's message is reported with the row. A lost connection is passed on above
        // instead, because the rows after it could not be written either.
        AddImportError(QStringLiteral("%1: %2").arg(CurrentRow(), e.message()));
        RefuseRow();
        return {};
    }
}

// Builds the statements of one row. Removals the options ask for come first, since run later they
// would delete what this row adds. The cells are then converted table by table, defaults are added
// where the row named nothing usable, and the writer renders the changes.
QStringList TModelProductsImport::RowStatements(const TImportRecordIdentity& AIdentity)
{
    QStringList statements;
    const QString id = QString::number(AIdentity.ID);
    // A new product has nothing to clear.
    if (!AIdentity.IsNew) {
        if (FProductOptions.DeleteCurrentCategories)
            statements += SplitStatements(FModelProductEdit->GetRemoveFromCategoriesSQL(id, {}));
        if (FProductOptions.DeleteCurrentOptions)
            statements += SplitStatements(FModelProductEdit->GetRemoveOptionsSQL(id));
        if (FProductOptions.DeleteProductImages)
            statements += SplitStatements(FModelProductEdit->GetRemoveProductImages(id));
        if (FProductOptions.DeleteCurrentSpecialPrice)
            statements += SplitStatements(FModelProductEdit->GetRemoveSpecialPriceSQL(id));
    }
    QList<TObjectInfo> changes;
    // Kept apart from the changes, since options are written as finished statements that belong
    // together and run in order.
    QStringList optionStatements;
    const auto& assignment = TableAssignment();
    for (auto it = assignment.cbegin(); it != assignment.cend(); ++it) {
        const QString& table = it.key();
        const TArrayOfImportValueInfo& values = it.value();
        if (table == kProduct)
            ConvertProductData(values, changes);
        else if (table == kDescription)
            ConvertDescriptionData(values, changes);
        else if (table == QLatin1String("store"))
            ConvertStoreData(values, changes);
        else if (table == QLatin1String("product_to_category"))
            ConvertCategoryData(values, changes);
        else if (table == QLatin1String("product_image"))
            ConvertImageData(values, changes);
        else if (table == QLatin1String("url_alias"))
            ConvertUrlAliasData(values, changes);
        else if (table == QLatin1String("product_special"))
            ConvertSpecialPriceData(values, changes);
        else if (table == QLatin1String("product_attribute")) {
            // A refusal by the server goes up to GetRecordSQL, which leaves the whole row out.
            // Other errors are reported here and the rest of the row goes on; attributes converted
            // before the error stay among the changes.
            try {
                ConvertAttributeData(values, AIdentity.IsNew, changes);
            } catch (const TMySqlError&) {
                throw;
            } catch (const std::exception& e) {
                LogException(e, QStringLiteral("TModelProductsImport.ConvertAttributeData"));
                AddImportError(QStringLiteral("%1: %2").arg(CurrentRow(), ExceptionText(e)));
            }
        } else if (table == QLatin1String("product_option_value")) {
            try {
                ConvertOptionValueData(values, AIdentity.ID, optionStatements);
            } catch (const TMySqlError&) {
                throw;
            } catch (const std::exception& e) {
                // Half a set of option statements must not run: values refer to a session variable
                // that an earlier statement of the set fills.
                optionStatements.clear();
                LogException(e, QStringLiteral("TModelProductsImport.ConvertOptionValueData"));
                AddImportError(QStringLiteral("%1: %2").arg(CurrentRow(), ExceptionText(e)));
            }
        }
    }
    // The defaults go to new products, and to existing ones whose cell named
    // nothing the shop has.
    if (FRow.NeedAssignDefCategory && (AIdentity.IsNew || FRow.CategoryGiven)
        && FProductOptions.DefaultCategory > 0)
        changes.append(TObjectInfo{QString::number(FProductOptions.DefaultCategory), {},
            QStringLiteral("1"), QStringLiteral("product_to_category"), -1});
    // The record goes to the product row under manufacturer_id, the column a name found in the
    // file would have set.
    if (FRow.NeedAssignDefManufacturer && (AIdentity.IsNew || FRow.ManufacturerGiven)
        && FProductOptions.DefaultManufacturer > 0)
        changes.append(TObjectInfo{QStringLiteral("manufacturer_id"), {},
            QString::number(FProductOptions.DefaultManufacturer), kProduct, -1});
    // A new product shows in the default store unless the file names others;
    // an existing one keeps its stores.
    if (FRow.NeedAssignDefStore && AIdentity.IsNew)
        changes.append(TObjectInfo{
            QStringLiteral("0"), {}, QStringLiteral("1"), QStringLiteral("product_to_store"), -1});
    // Reports the row, refuses it and returns no statements. Used where there are no changes, and
    // where the writer finds none for the product row itself.
    const auto nothingToCreate = [this]() {
        AddImportError(QStringLiteral("%1: the row gives nothing to write; no product is created.")
                           .arg(CurrentRow()));
        RefuseRow();
        return QStringList{};
    };
    if (changes.isEmpty())
        return AIdentity.IsNew ? nothingToCreate() : statements;
    if (AIdentity.IsNew) {
        // The shop's admin wants a description in every language: the
        // languages the file leaves out get one with an empty name.
        QSet<int> described;
        // Counts a language as described if it has a record for some description column, not
        // necessarily the name.
        for (const TObjectInfo& change : changes)
            if (change.Table == kDescription)
                described.insert(change.LanguageID);
        bool missing = false;
        for (int language : ShopLanguages())
            if (!described.contains(language)) {
                missing = true;
                changes.append(
                    TObjectInfo{QStringLiteral("name"), {}, QString(), kDescription, language});
            }
        // Said once per import model and not per row, as a file that lacks a language lacks it for
        // its other rows too.
        if (missing && !FMissingNamesLogged) {
            FMissingNamesLogged = true;
            AddWarning(QStringLiteral("%1: the file gives no product name in some of the shop's "
                                      "languages; new products are created there with an empty "
                                      "name.")
                           .arg(CurrentRow()));
        }
    }
    // Statements reads these three, so they have to be set for each row before the call below.
    FModelProductEdit->SetIDField(QStringLiteral("product_id"));
    FModelProductEdit->SetIsNew(AIdentity.IsNew);
    FModelProductEdit->SetCurrentID(int(AIdentity.ID));
    const QStringList product = FModelProductEdit->Statements(changes);
    if (product.isEmpty() && AIdentity.IsNew)
        return nothingToCreate();
    // After the removals come the product with its related rows, and then the options, which refer
    // to the product's id.
    statements += product;
    statements += optionStatements;
    return statements;
}

// Turns the cells of the product row, and those of the tables related to it, into changes of
// product columns. Names of a stock status, class, tax class or manufacturer become ids. A name
// that is not found adds no change, so the column stays out of the update.
void TModelProductsImport::ConvertProductData(
    const TArrayOfImportValueInfo& AValues, QList<TObjectInfo>& AChanges)
{
    // These three lists have names per language, yet the product has one id for each. The first
    // filled cell decides, even if its name is not found: after "In Stock" in one language, the
    // cell of the next language is not looked up.
    bool stockStatus = false;
    bool weightClass = false;
    bool lengthClass = false;
    for (const TImportValueInfo& value : AValues) {
        const QString& table = value.TableName;
        const QString text = value.Text.trimmed();
        // The -1 stands where a language id would be, as the product row has none.
        const auto add = [&](const QString& AColumn, const QString& AValue) {
            AChanges.append(TObjectInfo{AColumn, {}, AValue, kProduct, -1});
        };
        if (table == QLatin1String("stock_status")) {
            if (stockStatus || text.isEmpty())
                continue;
            stockStatus = true;
            if (const auto id = LookUpClass(FStockStatus, FStockStatusLoaded,
                    QStringLiteral("SELECT stock_status_id, language_id, name FROM "
                                   "/*PREFIX*/stock_status"),
                    Key({QString::number(value.LanguageID), text}), QStringLiteral("stock status"),
                    text))
                add(QStringLiteral("stock_status_id"), QString::number(*id));
        } else if (table == QLatin1String("weight_class_description")) {
            if (weightClass || text.isEmpty())
                continue;
            weightClass = true;
            if (const auto id = LookUpClass(FWeightClassMap, FWeightClassLoaded,
                    QStringLiteral("SELECT weight_class_id, language_id, title FROM "
                                   "/*PREFIX*/weight_class_description"),
                    Key({QString::number(value.LanguageID), text}), QStringLiteral("weight class"),
                    text))
                add(QStringLiteral("weight_class_id"), QString::number(*id));
        } else if (table == QLatin1String("length_class_description")) {
            if (lengthClass || text.isEmpty())
                continue;
            lengthClass = true;
            if (const auto id = LookUpClass(FLengthClassMap, FLengthClassLoaded,
                    QStringLiteral("SELECT length_class_id, language_id, title FROM "
                                   "/*PREFIX*/length_class_description"),
                    Key({QString::number(value.LanguageID), text}), QStringLiteral("length class"),
                    text))
                add(QStringLiteral("length_class_id"), QString::number(*id));
        } else if (table == QLatin1String("tax_class")) {
            if (text.isEmpty())
                continue;
            // Tax classes have no language. The query returns 0 in its place and the key starts
            // with "0", so LookUpClass can be used unchanged.
            if (const auto id = LookUpClass(FTaxClassMap, FTaxClassLoaded,
                    QStringLiteral("SELECT tax_class_id, 0, title FROM /*PREFIX*/tax_class"),
                    Key({QStringLiteral("0"), text}), QStringLiteral("tax class"), text))
                add(QStringLiteral("tax_class_id"), QString::number(*id));
        } else if (table == QLatin1String("manufacturer")) {
            if (text.isEmpty())
                continue;
            // Set before the look-up, so that RowStatements can tell a name the shop lacks from a
            // blank cell when it decides on the default for an existing product.
            FRow.ManufacturerGiven = true;
            const int id = Manufacturers().GetManufacturerIDByName(value.Text.trimmed());
            if (id > 0) {
                add(QStringLiteral("manufacturer_id"), QString::number(id));
                FRow.NeedAssignDefManufacturer = false;
            } else {
                AddWarning(QStringLiteral("%1: the manufacturer \"%2\" is not in the shop; the "
                                          "product keeps its manufacturer.")
                               .arg(CurrentRow(), text));
            }
        } else if (value.FieldName != QLatin1String("product_id")) {
            // A blank number or date leaves the column as it is (a new
            // product gets the shop's default).
            if (text.isEmpty() && GetFieldTypeByLabel(value.FieldName) != ftString)
                continue;
            // An image name is trimmed and passed on without escaping. Other texts keep their
            // outer blanks and take the form in which the shop stores the column.
            add(value.FieldName,
                value.FieldName == kImage ? value.Text.trimmed()
                                          : StoredText(kProduct, value.FieldName, value.Text));
        }
    }
}

// One change per column and language. Blank cells are passed on too, unlike in most of the other
// conversions.
void TModelProductsImport::ConvertDescriptionData(
    const TArrayOfImportValueInfo& AValues, QList<TObjectInfo>& AChanges)
{
    for (const TImportValueInfo& value : AValues)
        AChanges.append(TObjectInfo{value.FieldName, {},
            StoredText(kDescription, value.FieldName, value.Text), kDescription, value.LanguageID});
}

// Links the product to the stores named in the cell, split at the separator. "Default|Outlet"
// gives two records if the shop has both. An unknown name is reported and the others still count.
void TModelProductsImport::ConvertStoreData(
    const TArrayOfImportValueInfo& AValues, QList<TObjectInfo>& AChanges)
{
    if (!FStoreMapLoaded) {
        // The default store has id 0 and is added by the UNION under the name "Default". Names are
        // the whole key, as stores have no language.
        FStoreMap = LoadMap(QStringLiteral("SELECT s.store_id, s.name FROM /*PREFIX*/store AS s "
                                           "UNION SELECT 0, 'Default'"),
            0, {1}, {1});
        FStoreMapLoaded = true;
    }
    for (const TImportValueInfo& value : AValues) {
        if (value.Text.trimmed().isEmpty())
            continue;
        for (const QString& part : value.Text.split(FOptions.MultiValueSeparator)) {
            if (part.trimmed().isEmpty())
                continue;
            auto found = FStoreMap.constFind(Key({part}));
            if (found == FStoreMap.constEnd()) {
                AddWarning(QStringLiteral("%1: the store \"%2\" is not in the shop.")
                               .arg(CurrentRow(), part.trimmed()));
                continue;
            }
            AChanges.append(TObjectInfo{QString::number(found.value()), {}, QStringLiteral("1"),
                QStringLiteral("product_to_store"), -1});
            // One store found is enough to keep a new product out of the default store, unless the
            // file names that one too.
            FRow.NeedAssignDefStore = false;
        }
    }
}

// Links the product to categories from the cell of one language and uses the cells of the other
// languages for the names of the same categories. Paths are divided by the doubled separator; a
// single one belongs to the path and is left to the resolver. "A|B||C" holds the two paths "A|B"
// and "C".
void TModelProductsImport::ConvertCategoryData(
    const TArrayOfImportValueInfo& AValues, QList<TObjectInfo>& AChanges)
{
    if (AValues.isEmpty())
        return;
    const QString separator = FOptions.MultiValueSeparator;
    const QString doubled = separator + separator;
    const int master = FMasterLanguage;
    // The master language's cell is preferred; without a filled one, the first filled cell of
    // another language is taken. With none filled the product's categories are left alone.
    const TImportValueInfo* picked = nullptr;
    for (const TImportValueInfo& value : AValues)
        if (value.LanguageID == master && !value.Text.trimmed().isEmpty())
            picked = &value;
    if (picked == nullptr)
        for (const TImportValueInfo& value : AValues)
            if (!value.Text.trimmed().isEmpty()) {
                picked = &value;
                break;
            }
    if (picked == nullptr)
        return;
    // Set as soon as a cell is filled, so an existing product whose paths all fail can still get
    // the default category.
    FRow.CategoryGiven = true;
    const QStringList pieces = picked->Text.split(doubled);
    // Several paths can lead to the same category; the product is linked to it once.
    QSet<int> linked;
    for (const QString& piece : pieces) {
        if (piece.trimmed().isEmpty())
            continue;
        const QList<int> ids = Categories().GetCategoryID(picked->LanguageID, piece.trimmed());
        for (int id : ids)
            if (id > 0 && !linked.contains(id)) {
                linked.insert(id);
                AChanges.append(TObjectInfo{QString::number(id), {}, QStringLiteral("1"),
                    QStringLiteral("product_to_category"), -1});
                FRow.NeedAssignDefCategory = false;
            }
        // The resolver may return ids that are not above 0; a path with nothing but those is
        // reported as not found.
        if (ids.isEmpty() || std::all_of(ids.begin(), ids.end(), [](int id) { return id <= 0; }))
            AddWarning(
                QStringLiteral("%1: no category \"%2\".").arg(CurrentRow(), piece.trimmed()));
    }
    // Pairs path j of the picked language with path j of the other one. split() keeps blank
    // pieces, so the positions stay aligned, and value(j) gives an empty text where the other cell
    // is shorter. The calls are made for what the resolver does with the pair; the returned id is
    // not needed.
    for (const TImportValueInfo& value : AValues) {
        if (&value == picked || value.Text.trimmed().isEmpty())
            continue;
        const QStringList other = value.Text.split(doubled);
        for (qsizetype j = 0; j < pieces.size(); ++j)
            Categories().GetMasterCategoryId(picked->LanguageID, pieces.at(j).trimmed(),
                other.value(j).trimmed(), value.LanguageID);
    }
}

// Builds one record per additional image from cells that run in parallel: entry i of the image
// cell goes with entry i of the other columns.
void TModelProductsImport::ConvertImageData(
    const TArrayOfImportValueInfo& AValues, QList<TObjectInfo>& AChanges)
{
    if (AValues.isEmpty())
        return;
    QList<QStringList> pieces;
    qsizetype n = -1;
    for (const TImportValueInfo& value : AValues) {
        // A null text in one of the columns ends the conversion before a record is made.
        if (value.Text.isNull())
            return;
        pieces.append(value.Text.split(FOptions.MultiValueSeparator));
        // The shortest cell sets the number of entries, so at(i) below stays in range: three
        // images with two sort orders give two records.
        n = n < 0 ? pieces.last().size() : std::min(n, pieces.last().size());
    }
    for (qsizetype i = 0; i < n; ++i) {
        QStringList row;
        bool hasImage = false;
        for (qsizetype v = 0; v < AValues.size(); ++v) {
            const QString piece = pieces.at(v).at(i).trimmed();
            // An entry without an image makes no record, whatever its other columns hold. A blank
            // entry of another column just leaves that column out.
            if (AValues.at(v).FieldName == kImage)
                hasImage = !piece.isEmpty();
            else if (piece.isEmpty())
                continue;
            // Name and value follow each other in the list, the form in which one record carries
            // several columns. Columns other than the image are written as whole numbers, 0 if
            // unreadable.
            row << AValues.at(v).FieldName
                << (AValues.at(v).FieldName == kImage ? piece : QString::number(IntegerOf(piece)));
        }
        if (hasImage)
            AChanges.append(
                TObjectInfo{QStringLiteral("-1"), {}, TObjectInfoOperator::ConvertArrayToValue(row),
                    QStringLiteral("product_image"), -1});
    }
}

// Blank keywords add no change. The language goes along with the record, and the keyword is
// escaped if the shop stores that column so.
void TModelProductsImport::ConvertUrlAliasData(
    const TArrayOfImportValueInfo& AValues, QList<TObjectInfo>& AChanges)
{
    for (const TImportValueInfo& value : AValues)
        if (!value.Text.trimmed().isEmpty())
            AChanges.append(TObjectInfo{QStringLiteral("-1"), {},
                StoredText(
                    QStringLiteral("url_alias"), QStringLiteral("keyword"), value.Text.trimmed()),
                QStringLiteral("url_alias"), value.LanguageID});
}

// Builds one special price per entry of the price cell. Customer groups are given by name and
// become ids; an entry with an unknown group or an unreadable price is reported and left out,
// while the others stay.
void TModelProductsImport::ConvertSpecialPriceData(
    const TArrayOfImportValueInfo& AValues, QList<TObjectInfo>& AChanges)
{
    const TImportValueInfo* price = nullptr;
    bool group = false;
    for (const TImportValueInfo& value : AValues) {
        if (value.FieldName == QLatin1String("price") && value.TableName == u"product_special")
            price = &value;
        if (value.TableName == QLatin1String("customer_group_description"))
            group = true;
    }
    // A special price belongs to a customer group, so without that column, or with a blank price
    // cell, there is nothing to write.
    if (price == nullptr || !group || price->Text.trimmed().isEmpty())
        return;
    if (!FSpecialPriceClassLoaded) {
        // Names in the current language only, so a file has to give the groups in that language.
        FSpecialPriceClassMap =
            LoadMap(QStringLiteral("SELECT customer_group_id, name FROM "
                                   "/*PREFIX*/customer_group_description WHERE language_id = %1")
                        .arg(GetCurrentLanguageId()),
                0, {1}, {1});
        FSpecialPriceClassLoaded = true;
    }
    // The price cell sets the count: prices "10|12" with three groups give two records.
    const qsizetype n = price->Text.split(FOptions.MultiValueSeparator).size();
    for (qsizetype k = 0; k < n; ++k) {
        QStringList row;
        QStringList empty;
        bool skip = false;
        for (const TImportValueInfo& value : AValues) {
            // value(k) gives an empty text where a cell has fewer entries than the price. Blank
            // columns are left out of the record, but a blank group is looked up like a name and
            // so is reported if not found.
            const QString piece = value.Text.split(FOptions.MultiValueSeparator).value(k).trimmed();
            if (value.TableName == QLatin1String("customer_group_description")) {
                auto found = FSpecialPriceClassMap.constFind(Key({piece}));
                if (found == FSpecialPriceClassMap.constEnd()) {
                    AddWarning(QStringLiteral("%1: the customer group \"%2\" is not in the shop; "
                                              "its special price is left out.")
                                   .arg(CurrentRow(), piece));
                    skip = true;
                    break;
                }
                row << QStringLiteral("customer_group_id") << QString::number(found.value());
            } else if (piece.isEmpty()) {
                continue;
            } else if (value.FieldName == QLatin1String("price")) {
                const auto number = DecimalOf(piece);
                if (!number) {
                    AddWarning(QStringLiteral("%1: the special price \"%2\" is not a number; "
                                              "it is left out.")
                                   .arg(CurrentRow(), piece));
                    skip = true;
                    break;
                }
                row << value.FieldName << *number;
            } else if (value.FieldName == QLatin1String("priority")) {
                // A priority that is no whole number becomes 1.
                row << value.FieldName << QString::number(IntegerOf(piece, 1));
            } else {
                row << value.FieldName << piece;
            }
            empty << row.at(row.size() - 2) << QString();
        }
        if (skip || row.isEmpty())
            continue;
        AChanges.append(TObjectInfo{QStringLiteral("-1"), {},
            TObjectInfoOperator::ConvertArrayToValue(row), QStringLiteral("product_special"), -1});
    }
}

// --- attributes ---------------------------------------------------------------------

QList<int> TModelProductsImport::ShopLanguages()
{
    // The list is kept once it has entries. Asking for the field list reads the schema, the source
    // of the languages.
    if (FLanguages.isEmpty()) {
        if (!FSchemaRead)
            GetFieldList();
        for (const TProductShopSchema::TLanguage& language : FSchema.Languages)
            FLanguages.append(language.ID);
    }
    return FLanguages;
}

// Gives each shop language a name, filling gaps with the current language's name or, without one,
// that of the lowest language id. With languages 1, 2 and 3, current language 1 and names for 2
// ("Farbe") and 3 ("Couleur"), language 1 gets "Farbe". Languages the shop lacks are dropped.
QHash<int, QString> TModelProductsImport::NamesInEveryLanguage(const QHash<int, QString>& ANames)
{
    QString fallback;
    if (const auto current = ANames.constFind(GetCurrentLanguageId()); current != ANames.cend()) {
        fallback = current.value();
    } else if (!ANames.isEmpty()) {
        int lowest = ANames.cbegin().key();
        // A QHash has no fixed order, so the lowest id is searched for; taking the first entry
        // could give another fallback from run to run.
        for (auto it = ANames.cbegin(); it != ANames.cend(); ++it)
            lowest = std::min(lowest, it.key());
        fallback = ANames.value(lowest);
    }
    QHash<int, QString> result;
    for (int language : ShopLanguages())
        result.insert(language, ANames.value(language, fallback));
    return result;
}

// Writes the names of a new entry in one INSERT with a row per shop language and returns the names
// as written, unescaped, for the look-up maps. AKeyColumns and AKeyValues may hold several
// columns, parted by commas in the same order.
QHash<int, QString> TModelProductsImport::WriteNames(const QString& ATable,
    const QString& AKeyColumns, const QString& AKeyValues, const QHash<int, QString>& ANames)
{
    const QHash<int, QString> names = NamesInEveryLanguage(ANames);
    QStringList rows;
    // The name is filled in by the last arg(), so a "%1" inside it is not taken for a place to
    // fill.
    for (int language : ShopLanguages())
        rows.append(QStringLiteral("(%1, %2, %3)")
                        .arg(AKeyValues)
                        .arg(language)
                        .arg(SQLText(EscapeShopText(names.value(language)))));
    Connection().Connection().execute(
        QStringLiteral("INSERT INTO %1 (%2, language_id, name) VALUES %3")
            .arg(TableName(ATable), AKeyColumns, rows.join(QLatin1Char(','))));
    return names;
}

// Runs an INSERT at once and returns the new id, which the row's further statements need. An id of
// 0 throws, since linking to it would attach the product to nothing.
qint64 TModelProductsImport::InsertNow(const QString& AStatement)
{
    TMySqlConnection& c = Connection().Connection();
    c.execute(AStatement);
    const qint64 id = qint64(c.lastInsertId());
    if (id <= 0)
        throw EInvalidArgument(
            QStringLiteral("The server gave the new row no id: %1").arg(AStatement));
    return id;
}

void TModelProductsImport::LoadAttributeCaches()
{
    if (FAttributesLoaded)
        return;
    FAttributesLoaded = true;
    // Keys are name and language. The order by id, with LoadMap keeping the first row, lets the
    // lowest id win where groups share a name.
    FAttributeGroupMap = LoadMap(
        QStringLiteral("SELECT ad.attribute_group_id, ad.name, ad.language_id FROM "
                       "/*PREFIX*/attribute_group_description ad JOIN /*PREFIX*/attribute_group a "
                       "ON (ad.attribute_group_id = a.attribute_group_id) ORDER BY "
                       "ad.attribute_group_id"),
        0, {1, 2}, {1});
    const auto result = Connection().Connection().query(Connection().NormalizeSQLTableNames(
        QStringLiteral("SELECT ad.attribute_id, ad.name, ad.language_id, a.attribute_group_id "
                       "FROM /*PREFIX*/attribute_description ad JOIN /*PREFIX*/attribute a ON "
                       "(ad.attribute_id = a.attribute_id) ORDER BY ad.attribute_id")));
    for (qsizetype row = 0; row < result->rowCount(); ++row) {
        const int id = result->text(row, 0).toInt();
        const QString name = DecodeShopText(result->text(row, 1));
        const QString language = result->text(row, 2);
        // Filed twice: with its group, for rows that name one, and by name and language alone, for
        // rows that do not. The second map keeps the lowest id of a name used in several groups.
        FAttributesMap.insert(Key({name, language, result->text(row, 3)}), id);
        const QString byName = Key({name, language});
        if (!FAttributeByName.contains(byName))
            FAttributeByName.insert(byName, id);
    }
}

// Returns the group that has one of the names in the language it was given for, or creates it. One
// matching language is enough; the names of an existing group are not changed.
int TModelProductsImport::AttributeGroupId(const QHash<int, QString>& ANames)
{
    for (auto it = ANames.cbegin(); it != ANames.cend(); ++it) {
        auto found = FAttributeGroupMap.constFind(Key({it.value(), QString::number(it.key())}));
        if (found != FAttributeGroupMap.constEnd()) {
            NoteUsed(ckAttributeGroup, found.value());
            return found.value();
        }
    }
    const int group = int(InsertNow(QStringLiteral("INSERT INTO %1 (sort_order) VALUES (0)")
                                        .arg(TableName(QStringLiteral("attribute_group")))));
    // Booked before the names are written, so that RowRejected can remove the group even if
    // writing its names fails.
    NoteCreated(ckAttributeGroup, group);
    // Known to later rows only once its names are written.
    const QHash<int, QString> names = WriteNames(QStringLiteral("attribute_group_description"),
        QStringLiteral("attribute_group_id"), QString::number(group), ANames);
    for (auto it = names.cbegin(); it != names.cend(); ++it)
        FAttributeGroupMap.insert(Key({it.value(), QString::number(it.key())}), group);
    return group;
}

// The group for attributes the file gives without one. Its id is remembered after the first use
// and set back to 0 by RowRejected when the group is taken out. Later uses are noted, so the group
// does not go with the row that first needed it.
int TModelProductsImport::ImportedAttributesGroup()
{
    if (FImportedAttributesGroup <= 0) {
        QHash<int, QString> names;
        for (int language : ShopLanguages())
            names.insert(language, ImportedAttributesGroupName());
        FImportedAttributesGroup = AttributeGroupId(names);
    } else {
        NoteUsed(ckAttributeGroup, FImportedAttributesGroup);
    }
    return FImportedAttributesGroup;
}

// Creates an attribute in the given group with a name in each shop language, and files it in both
// maps. A name already known in another group keeps its older attribute in the map by name.
int TModelProductsImport::CreateAttribute(int AGroup, const QHash<int, QString>& ANames)
{
    const int attribute = int(
        InsertNow(QStringLiteral("INSERT INTO %1 (attribute_group_id, sort_order) VALUES (%2, 0)")
                      .arg(TableName(QStringLiteral("attribute")))
                      .arg(AGroup)));
    NoteCreated(ckAttribute, attribute);
    // Known to later rows only once its names are written.
    const QHash<int, QString> names = WriteNames(QStringLiteral("attribute_description"),
        QStringLiteral("attribute_id"), QString::number(attribute), ANames);
    for (auto it = names.cbegin(); it != names.cend(); ++it) {
        const QString& name = it.value();
        const QString lang = QString::number(it.key());
        FAttributesMap.insert(Key({name, lang, QString::number(AGroup)}), attribute);
        if (!FAttributeByName.contains(Key({name, lang})))
            FAttributeByName.insert(Key({name, lang}), attribute);
    }
    // Holds only attributes made by this import; ConvertAttributeData uses it to note the use of a
    // group that an earlier row may have made.
    FAttributeGroupOf.insert(attribute, AGroup);
    return attribute;
}

// Turns parallel lists of groups, names and texts into attribute records, one per entry and
// language. The longest cell sets the count and shorter ones repeat their last entry: group
// "Size", names "Width|Height" and texts "10|20" give Width = 10 and Height = 20, both in Size.
void TModelProductsImport::ConvertAttributeData(
    const TArrayOfImportValueInfo& AValues, bool ANewProduct, QList<TObjectInfo>& AChanges)
{
    LoadAttributeCaches();
    // Entries per field and language.
    QHash<int, QStringList> groups;
    QHash<int, QStringList> names;
    QHash<int, QStringList> texts;
    int n = 0;
    for (const TImportValueInfo& value : AValues) {
        if (value.Text.trimmed().isEmpty())
            continue;
        const QStringList entries = value.Text.split(FOptions.MultiValueSeparator);
        // The largest count over all languages and fields, unlike the images, where the smallest
        // counts.
        n = std::max(n, int(entries.size()));
        if (value.FieldName == QLatin1String("attribute_group"))
            groups.insert(value.LanguageID, entries);
        else if (value.FieldName == QLatin1String("name"))
            names.insert(value.LanguageID, entries);
        else if (value.FieldName == QLatin1String("text"))
            texts.insert(value.LanguageID, entries);
    }
    for (int i = 0; i < n; ++i) {
        QHash<int, QString> groupNames;
        for (auto it = groups.cbegin(); it != groups.cend(); ++it)
            if (!EntryAt(it.value(), i).trimmed().isEmpty())
                groupNames.insert(it.key(), EntryAt(it.value(), i).trimmed());
        QHash<int, QString> attributeNames;
        for (auto it = names.cbegin(); it != names.cend(); ++it)
            if (!EntryAt(it.value(), i).trimmed().isEmpty())
                attributeNames.insert(it.key(), EntryAt(it.value(), i).trimmed());
        // Without a name in some language there is no attribute to find or create.
        if (attributeNames.isEmpty())
            continue;
        int attribute = 0;
        if (groupNames.isEmpty()) {
            // Without a group: the attribute of that name in any group.
            for (auto it = attributeNames.cbegin(); it != attributeNames.cend() && attribute == 0;
                 ++it)
                attribute = FAttributeByName.value(Key({it.value(), QString::number(it.key())}));
            if (attribute == 0)
                attribute = CreateAttribute(ImportedAttributesGroup(), attributeNames);
            else
                NoteUsed(ckAttribute, attribute);
            // Its group, perhaps made for an earlier row, is used by this one too.
            if (const auto group = FAttributeGroupOf.constFind(attribute);
                group != FAttributeGroupOf.constEnd())
                NoteUsed(ckAttributeGroup, group.value());
        } else {
            const int group = AttributeGroupId(groupNames);
            // The names are tried language by language until one is known in this group. An
            // attribute of the same name in another group does not count.
            for (auto it = attributeNames.cbegin(); it != attributeNames.cend() && attribute == 0;
                 ++it)
                attribute = FAttributesMap.value(
                    Key({it.value(), QString::number(it.key()), QString::number(group)}));
            if (attribute == 0)
                attribute = CreateAttribute(group, attributeNames);
            else
                NoteUsed(ckAttribute, attribute);
        }
        // Blank texts are kept, so an entry left blank in a filled cell is written as an empty
        // text. Languages whose cell is blank throughout are missing here.
        QHash<int, QString> entryTexts;
        for (auto it = texts.cbegin(); it != texts.cend(); ++it)
            entryTexts.insert(it.key(), EntryAt(it.value(), i).trimmed());
        // A new product's attribute has a text in every shop language, as
        // the admin's form writes it: the current language's where the file
        // leaves one out.
        if (ANewProduct && !entryTexts.isEmpty()) {
            const QHash<int, QString> every = NamesInEveryLanguage(entryTexts);
            for (auto it = every.cbegin(); it != every.cend(); ++it)
                if (!entryTexts.contains(it.key()))
                    entryTexts.insert(it.key(), it.value());
        }
        // A record carries attribute, language and text together. Without a text in some language
        // no record is made for the entry.
        for (auto it = entryTexts.cbegin(); it != entryTexts.cend(); ++it) {
            const QStringList row{QStringLiteral("attribute_id"), QString::number(attribute),
                QStringLiteral("language_id"), QString::number(it.key()), QStringLiteral("text"),
                EscapeShopText(it.value())};
            AChanges.append(
                TObjectInfo{QStringLiteral("-1"), {}, TObjectInfoOperator::ConvertArrayToValue(row),
                    QStringLiteral("product_attribute"), it.key()});
        }
    }
}

// --- options ---------------------------------------------------------------------------

void TModelProductsImport::LoadOptionCaches()
{
    if (FOptionsLoaded)
        return;
    FOptionsLoaded = true;
    // The table name stands in backticks because OPTION is a reserved word in MySQL. As with the
    // attributes, the order by id makes the lowest id win for a repeated name.
    FOptionMap =
        LoadMap(QStringLiteral("SELECT od.option_id, od.name, od.language_id FROM "
                               "/*PREFIX*/option_description od JOIN `/*PREFIX*/option` o ON "
                               "(od.option_id = o.option_id) ORDER BY od.option_id"),
            0, {1, 2}, {1});
    // Type and sort order are kept, so that a row changes an option only where the file differs
    // from the shop.
    const auto options = Connection().Connection().query(Connection().NormalizeSQLTableNames(
        QStringLiteral("SELECT option_id, type, sort_order FROM `/*PREFIX*/option`")));
    for (qsizetype row = 0; row < options->rowCount(); ++row)
        FOptionInfo.insert(options->text(row, 0).toInt(),
            TOptionInfo{options->text(row, 1), options->text(row, 2).toInt()});
    // The option's id is part of the key: "Red" of one option is another value than "Red" of a
    // second.
    FOptionValueMap = LoadMap(
        QStringLiteral("SELECT od.option_value_id, od.name, od.language_id, od.option_id FROM "
                       "/*PREFIX*/option_value_description od JOIN /*PREFIX*/option_value o ON "
                       "(od.option_value_id = o.option_value_id) ORDER BY od.option_value_id"),
        0, {1, 2, 3}, {1});
}

// Inserts an option at once and books it on the current row before its names are written, so a
// failure in between can still be undone by RowRejected.
int TModelProductsImport::CreateOption(
    const QString& AType, int ASortOrder, const QHash<int, QString>& ANames)
{
    const int option =
        int(InsertNow(QStringLiteral("INSERT INTO %1 (type, sort_order) VALUES (%2, %3)")
                          .arg(TableName(QStringLiteral("option")), SQLText(AType),
                              QString::number(ASortOrder))));
    NoteCreated(ckOption, option);
    // Known to later rows only once its names are written.
    const QHash<int, QString> names = WriteNames(QStringLiteral("option_description"),
        QStringLiteral("option_id"), QString::number(option), ANames);
    // Later rows compare their type and sort order with this entry instead of asking the server.
    FOptionInfo.insert(option, TOptionInfo{AType, ASortOrder});
    for (auto it = names.cbegin(); it != names.cend(); ++it)
        FOptionMap.insert(Key({it.value(), QString::number(it.key())}), option);
    return option;
}

// Like CreateOption, for one value of an option. The description rows carry the option's id next
// to the value's, hence the two key columns.
int TModelProductsImport::CreateOptionValue(
    int AOption, const QString& AImage, int ASortOrder, const QHash<int, QString>& ANames)
{
    const int value = int(InsertNow(
        QStringLiteral("INSERT INTO %1 (option_id, image, sort_order) VALUES (%2, %3, %4)")
            .arg(TableName(QStringLiteral("option_value")), QString::number(AOption),
                SQLText(AImage), QString::number(ASortOrder))));
    NoteCreated(ckOptionValue, value);
    // Known to later rows only once its names are written.
    const QHash<int, QString> names = WriteNames(QStringLiteral("option_value_description"),
        QStringLiteral("option_value_id, option_id"),
        QStringLiteral("%1, %2").arg(value).arg(AOption), ANames);
    for (auto it = names.cbegin(); it != names.cend(); ++it)
        FOptionValueMap.insert(
            Key({it.value(), QString::number(it.key()), QString::number(AOption)}), value);
    return value;
}

// Writes the options of a product as ready statements. Entries run in parallel as with the
// attributes. Entries of one option that follow each other share a product_option row: options
// "Size|Size|Color" with values "S|M|Red" give a row for Size with two values, then a row for
// Color with one.
void TModelProductsImport::ConvertOptionValueData(
    const TArrayOfImportValueInfo& AValues, qint64 AProductID, QStringList& AStatements)
{
    LoadOptionCaches();
    if (!FSchemaRead)
        GetFieldList();
    QHash<QString, QHash<int, QStringList>> fields;  // field -> language -> entries
    int n = 0;
    for (const TImportValueInfo& value : AValues) {
        if (value.Text.isEmpty())
            continue;
        const QStringList entries = value.Text.split(FOptions.MultiValueSeparator);
        n = std::max(n, int(entries.size()));
        fields[value.FieldName].insert(value.LanguageID, entries);
    }
    // Reads a field that has no language of its own: one of its cells is taken, whichever language
    // it is filed under. AHas tells whether the field was given at all and is overwritten by each
    // call, so it has to be used before the next one.
    const auto single = [&](const QString& AField, int AIndex, bool& AHas) {
        const auto it = fields.constFind(AField);
        AHas = it != fields.constEnd() && !it.value().isEmpty();
        return AHas ? EntryAt(it.value().cbegin().value(), AIndex) : QString();
    };
    // The filled entries of a field by language; blank ones are dropped, so an empty result means
    // that no language names anything at this place.
    const auto perLanguage = [&](const QString& AField, int AIndex) {
        QHash<int, QString> result;
        for (auto it = fields.value(AField).cbegin(); it != fields.value(AField).cend(); ++it) {
            const QString entry = EntryAt(it.value(), AIndex).trimmed();
            if (!entry.isEmpty())
                result.insert(it.key(), entry);
        }
        return result;
    };
    const QString productOption = TableName(QStringLiteral("product_option"));
    const QString productOptionValue = TableName(QStringLiteral("product_option_value"));
    // No option has this id, so the first entry starts a product_option row of its own.
    int lastOption = -1;
    QStringList valueRows;
    // Writes the values collected for the current option in one INSERT. It must run before the
    // next option fills @tb_product_option, because the rows refer to that variable.
    const auto flushValues = [&] {
        if (valueRows.isEmpty())
            return;
        AStatements.append(
            QStringLiteral("INSERT INTO %1 (product_option_id, product_id, option_id, "
                           "option_value_id, quantity, subtract, price, price_prefix, points, "
                           "points_prefix, weight, weight_prefix) VALUES %2")
                .arg(productOptionValue, valueRows.join(QLatin1Char(','))));
        valueRows.clear();
    };
    for (int i = 0; i < n; ++i) {
        const QHash<int, QString> optionNames = perLanguage(QStringLiteral("option_name"), i);
        if (optionNames.isEmpty())
            continue;
        bool has = false;
        QString type = single(QStringLiteral("type"), i, has).trimmed().toLower();
        // An unknown type makes a new option a text one and leaves an
        // existing option's type alone.
        const bool typeGiven = has && !type.isEmpty() && KnownOptionTypes().contains(type);
        if (has && !type.isEmpty() && !typeGiven)
            AddWarning(QStringLiteral("%1: the option type \"%2\" is unknown.")
                           .arg(CurrentRow(), single(QStringLiteral("type"), i, has).trimmed()));
        if (!typeGiven)
            type = QStringLiteral("text");
        const QString sortText = single(QStringLiteral("option_sort_order"), i, has);
        const bool sortGiven = has && !sortText.trimmed().isEmpty();
        const int sortOrder = IntegerOf(sortText);
        int option = 0;
        for (auto it = optionNames.cbegin(); it != optionNames.cend() && option == 0; ++it)
            option = FOptionMap.value(Key({it.value(), QString::number(it.key())}));
        if (option == 0) {
            option = CreateOption(type, sortOrder, optionNames);
        } else {
            NoteUsed(ckOption, option);
            // An option is shared by all products that use it, so a type or sort order from the
            // file changes it for those too. The UPDATE runs at once, and the cache is renewed
            // only after it succeeded.
            TOptionInfo& info = FOptionInfo[option];
            QStringList sets;
            if (typeGiven && info.Type != type)
                sets.append(QStringLiteral("type = %1").arg(SQLText(type)));
            if (sortGiven && info.SortOrder != sortOrder)
                sets.append(QStringLiteral("sort_order = %1").arg(sortOrder));
            if (!sets.isEmpty()) {
                Connection().Connection().execute(
                    QStringLiteral("UPDATE %1 SET %2 WHERE option_id = %3")
                        .arg(TableName(QStringLiteral("option")), sets.join(QStringLiteral(", ")),
                            QString::number(option)));
                if (typeGiven)
                    info.Type = type;
                if (sortGiven)
                    info.SortOrder = sortOrder;
            }
        }
        // A change of option closes the previous one: its values are flushed, then the new
        // product_option row is written and its id kept for the values that follow. Entries of one
        // option should therefore stand together in the file.
        if (option != lastOption) {
            flushValues();
            lastOption = option;
            const QString ownValue = single(QStringLiteral("option_value"), i, has);
            const QString required = single(QStringLiteral("required"), i, has);
            // The column for the product's own value is taken from the schema, as its name differs
            // between shops.
            AStatements.append(
                QStringLiteral("INSERT INTO %1 (product_id, option_id, %2, required) VALUES (%3, "
                               "%4, %5, %6)")
                    .arg(productOption, SQLName(FSchema.ProductOptionValueColumn),
                        QString::number(AProductID), QString::number(option),
                        SQLText(EscapeShopText(ownValue)),
                        IntegerOf(required) != 0 ? QStringLiteral("1") : QStringLiteral("0")));
            // The id is not known until the statement runs, so the server keeps it in a session
            // variable. The statements have to run in this order and on one connection.
            AStatements.append(QStringLiteral("SET @tb_product_option = LAST_INSERT_ID()"));
        }
        const QHash<int, QString> valueNames = perLanguage(QStringLiteral("value_name"), i);
        // An option without a named value, such as a text field, ends with its product_option row.
        if (valueNames.isEmpty())
            continue;
        int value = 0;
        for (auto it = valueNames.cbegin(); it != valueNames.cend() && value == 0; ++it)
            value = FOptionValueMap.value(
                Key({it.value(), QString::number(it.key()), QString::number(option)}));
        if (value == 0) {
            QString image = single(kImage, i, has).trimmed();
            // A new value's picture goes up as the product's do; a refused one is not stored.
            if (!image.isEmpty() && FProductOptions.UploadImages && FImageUploader) {
                QString shopName;
                image = FImageUploader->ShopImageName(image, shopName) ? shopName : QString();
            }
            // The picture and sort order serve only to create a value; one that exists already
            // keeps its own.
            value = CreateOptionValue(option, image,
                IntegerOf(single(QStringLiteral("value_sort_order"), i, has)), valueNames);
        } else {
            NoteUsed(ckOptionValue, value);
        }
        // The columns of the product's value; a whole number other than 0 and 1
        // subtracts nothing.
        const QString quantity = single(QStringLiteral("quantity"), i, has);
        QString subtract = single(QStringLiteral("subtract"), i, has).trimmed();
        bool whole = false;
        const int subtractNumber = subtract.toInt(&whole);
        // A missing, blank or unreadable cell gives 1, while 0 and 1 are kept: "2" becomes 0 and
        // "yes" becomes 1. The flag belongs to the subtract field here, as that was the last call
        // of single().
        subtract = !has || subtract.isEmpty() || !whole    ? QStringLiteral("1")
            : (subtractNumber == 0 || subtractNumber == 1) ? subtract
                                                           : QStringLiteral("0");
        // Blank numbers give 0 silently; only a text that cannot be read is reported.
        const auto number = [&](const QString& AField) {
            const QString text = single(AField, i, has);
            if (const auto parsed = DecimalOf(text))
                return *parsed;
            AddWarning(QStringLiteral("%1: the option value %2 \"%3\" is not a number; 0 is "
                                      "written.")
                           .arg(CurrentRow(), AField, text.trimmed()));
            return QStringLiteral("0");
        };
        // One pass of arg(): a text holding "%1" stays as it is.
        valueRows.append(
            QStringLiteral("(@tb_product_option, %1, %2, %3, %4, %5, %6, %7, %8, %9")
                .arg(QString::number(AProductID), QString::number(option), QString::number(value),
                    QString::number(IntegerOf(quantity)), subtract, number(QStringLiteral("price")),
                    SQLText(PrefixOf(single(QStringLiteral("price_prefix"), i, has))),
                    QString::number(IntegerOf(single(QStringLiteral("points"), i, has))),
                    SQLText(PrefixOf(single(QStringLiteral("points_prefix"), i, has))))
            + QStringLiteral(", %1, %2)")
                  .arg(number(QStringLiteral("weight")),
                      SQLText(PrefixOf(single(QStringLiteral("weight_prefix"), i, has)))));
    }
    // The last option has no change of option after it, so its values are written here.
    flushValues();
}

}  // namespace tb
