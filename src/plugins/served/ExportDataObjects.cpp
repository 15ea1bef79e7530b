/*
 * Serves shop data to add-ons through COM objects: export packets, custom id columns, languages,
 * the category tree and the data-container pointer. A call runs inside Guard, turns its arguments
 * into SQL from a template or from quoted names, and PacketOf makes the rows an XML packet that
 * Out hands back as a BSTR. The objects hold no fields; they share the main connection, the
 * current language and the controller source. AddExportDataClasses registers their factories.
 * SetDataContainerControllerSource has to supply a source before GetDataContainer can succeed,
 * while the other classes do not depend on it.
 */
#include "plugins/served/ExportDataObjects.h"

#include "app/Constants.h"
#include "app/DataRelatedMethods.h"
#include "db/ConnectionSetup.h"
#include "db/DBUtils.h"
#include "db/PluginsSupportUtils.h"
#include "db/SqlUtils.h"
#include "db/TbConnection.h"
#include "db/TbQuery.h"
#include "foundation/Log.h"
#include "foundation/LogFacade.h"
#include "foundation/ServiceInterfaces.h"
#include "model/ConnectionInfoBase.h"
#include "model/ShopHelpers.h"
#include "model/ShopText.h"
#include "plugins/PluginHost.h"
#include "plugins/TbPlugin.h"
#include "plugins/served/PluginSqlTemplates.h"
#include "plugins/served/ServedClasses.h"
#include "plugins/served/ServedShop.h"

#include <QtCore/QSet>

#include <cstdint>

namespace tb {

using namespace addon;

// Named so that the unity build keeps these apart from the other groups'.
namespace exportdata {
namespace {

// Shared by the log entries and the exceptions for a data type outside the known ones, so that
// both read the same.
const QString kUnknownDataType = QStringLiteral("Unknown TillbayDataType");

// The one holder of the controller callback, written by SetDataContainerControllerSource and read
// by GetDataContainer. Being a local static it is built at first use, so it can be set during
// start-up whatever the order in which other globals are built.
std::function<void*()>& ControllerSource()
{
    static std::function<void*()> source;
    return source;
}

// The text as the BSTR result copies it (a packet can be large: no copy of
// its own); valid while AText is.
std::u16string_view U16(const QString& AText)
{
    // The callers pass a temporary QString straight into Out(Result, U16(...)). It lives until the
    // end of that full expression, which covers the copy; keeping the view in a variable past that
    // statement would leave it dangling.
    return {reinterpret_cast<const char16_t*>(AText.utf16()), size_t(AText.size())};
}

// Asked for at each use instead of being stored in the objects, since an add-on may hold an object
// for as long as it likes.
TTbConnection& MainConnection()
{
    return ServedMainConnection();
}

// For table names and statements that go straight to the connection. PacketOf is given the text
// with the macro still in it, along with the prefix, so its callers need not expand first.
QString Expanded(const QString& ASQL)
{
    return ExpandPrefixMacro(ASQL, MainConnection().Prefix());
}

// The query's rows as an XML data packet (errors are logged there and thrown).
QString PacketOf(const QString& ASQL, const TTillbayPluginsSupportUtils::TSetupEvent& ASetup = {})
{
    // The helper is built for one query and dropped. An empty ASetup leaves the rows as they were
    // read; DecodedField supplies one that rewrites a column before the packet is handed out.
    TTbConnection& connection = MainConnection();
    TTillbayPluginsSupportUtils utils(connection, nullptr, connection.Prefix());
    return utils.GetDataFromDataBase(ASQL, false, ASetup);
}

// The packet's AField as the shop's admin shows it, for a column the shop
// keeps escaped (a stored "A &amp; B" handed out as "A & B").
TTillbayPluginsSupportUtils::TSetupEvent DecodedField(const char16_t* AField)
{
    // The lambda keeps the bare pointer, not a copy of the name, so AField must outlive the
    // returned function. A string literal, as GetCustomIDToIDRelation passes, does.
    return [AField](TMemDataSet& AData) {
        TDataField* field = AData.findField(AField);
        if (!field)
            return;
        for (AData.first(); !AData.eof(); AData.next()) {
            // Nulls are skipped so that they stay null; reading one as a string and writing it
            // back would turn it into text.
            if (field->isNull())
                continue;
            AData.edit();
            field->setValue(DecodeShopText(field->asString()));
            AData.post();
        }
    };
}

// Makes a name usable as a MySQL identifier. A backtick inside is doubled, so a`b becomes `a``b`
// and cannot end the quoting early. It does not check that the name exists; CheckedColumn does
// that for names of an add-on.
QString QuotedName(const QString& AName)
{
    QString name = AName;
    return u'`' + name.replace(u'`', QStringLiteral("``")) + u'`';
}

// The mapped type counts as products here: both share table, key and columns, and differ just in
// the export template that ExportTemplateName picks.
bool IsProducts(TillbayDataType AType)
{
    return AType == Tb_Products || AType == Tb_MapProducts;
}
bool IsCustomers(TillbayDataType AType)
{
    return AType == Tb_Customers || AType == Tb_MapCustomers;
}
// Order details belong to the order group, so their table is the order table and their ids are
// order ids, not ids of single lines.
bool IsOrders(TillbayDataType AType)
{
    return AType == Tb_Orders || AType == Tb_OrderDetails;
}
// The data type comes from the add-on and can be any number, so callers test it before they build
// SQL that needs a table or a key.
bool IsKnownType(TillbayDataType AType)
{
    return IsProducts(AType) || IsCustomers(AType) || IsOrders(AType);
}

// The shop table of a data type without prefix; empty for another value.
QString TableOf(TillbayDataType AType)
{
    if (IsProducts(AType))
        return QStringLiteral("product");
    if (IsCustomers(AType))
        return QStringLiteral("customer");
    if (IsOrders(AType))
        return QStringLiteral("order");
    return {};
}

// The bare column, for statements on a single table. TableOf and KeyOf have to cover the same
// types, since the custom id methods test the table alone and then use the key.
QString KeyOf(TillbayDataType AType)
{
    if (IsProducts(AType))
        return QStringLiteral("product_id");
    if (IsCustomers(AType))
        return QStringLiteral("customer_id");
    if (IsOrders(AType))
        return QStringLiteral("order_id");
    return {};
}

// The key of a data type as the export templates name it.
QString TemplateKeyOf(TillbayDataType AType)
{
    // The aliases p, c and o must agree with those in the SQL templates, because KeyFilter puts
    // this text into them.
    if (IsProducts(AType))
        return QStringLiteral("p.product_id");
    if (IsCustomers(AType))
        return QStringLiteral("c.customer_id");
    if (IsOrders(AType))
        return QStringLiteral("o.order_id");
    return {};
}

// The columns of a shop table (lower case) as a set.
QSet<QString> ColumnsOf(const QString& ATable)
{
    // Lower case is what lets callers test a name with toLower() whatever spelling the add-on
    // used. The list is read at each call, so a column added a moment ago is found.
    const QStringList fields = ListTableFields(
        MainConnection().Connection(), Expanded(QStringLiteral("/*PREFIX*/") + ATable));
    return QSet<QString>(fields.begin(), fields.end());
}

// The integers of a comma list, in order; other items skipped.
QStringList IntegersOf(const QString& AList)
{
    // Each item is parsed and printed again, so nothing but whole numbers reaches the SQL text:
    // "5, x, 007" gives 5 and 7. Duplicates are kept, which does no harm inside an IN list.
    QStringList result;
    for (const QString& item : AList.split(u',')) {
        bool ok = false;
        const qint64 value = item.trimmed().toLongLong(&ok);
        if (ok)
            result << QString::number(value);
    }
    return result;
}

// The export template of the type with its filter and language.
QString ExportSql(TillbayDataType AType, const QString& AFilter)
{
    // An unknown type has no template name and gives an empty text, which Export turns into an
    // empty packet without running a query.
    const QString name = ExportTemplateName(int(AType));
    if (name.isEmpty())
        return {};
    QString sql = GetPluginSqlTemplate(name);
    // An empty filter removes the marker, so the whole table group is exported. The language goes
    // in second and replaces each %d, including one that came with the filter; the filters of
    // KeyFilter hold numbers and a column name, so they have none.
    sql.replace(QStringLiteral("/*FILTER*/"), AFilter);
    sql.replace(QStringLiteral("%d"), QString::number(GetCurrentLanguageId()));
    return sql;
}

// Ids 5 and 7 of the products give WHERE (p.product_id in (5,7)). AIds must not be empty, since
// "in ()" is not valid MySQL; both callers test that first.
QString KeyFilter(TillbayDataType AType, const QStringList& AIds)
{
    return QStringLiteral("WHERE (%1 in (%2))").arg(TemplateKeyOf(AType), AIds.join(u','));
}

// Hands out the shop's records as packets. Three methods share Export and differ in the filter
// they pass; DataForFields and FieldList build their own SELECT. Apart from GetFieldList2, which
// logs an error and answers with an empty packet, the methods leave exceptions to Guard.
class TTillbayExportData final : public TTbInterfacedObject<ITillbayExportData2> {
public:
    HRESULT GetAllTbData(TillbayDataType DataType, BSTR* Result) override
    {
        return Guard([&] { Out(Result, U16(Export(DataType, {}))); });
    }
    HRESULT GetSelectedTbData(TillbayDataType DataType, BSTR* Result) override
    {
        return Guard([&] {
            QStringList ids;
            const TAddonWindowSide& side = AddonWindowSide();
            // SelectedRecordIds may be unset, and then there is no selection to ask for. An
            // unknown type is not passed to it.
            if (IsKnownType(DataType) && side.SelectedRecordIds) {
                for (const qint32 id : side.SelectedRecordIds(DataType))
                    ids << QString::number(id);
            }
            // With nothing selected the filter stays empty and the call exports all records, just
            // as GetAllTbData does. GetRecordDataByIDs differs: without a usable id it returns
            // nothing.
            Out(Result,
                U16(Export(DataType, ids.isEmpty() ? QString() : KeyFilter(DataType, ids))));
        });
    }
    HRESULT GetRecordDataByIDs(TillbayDataType DataType, BSTR IDList, BSTR* Result) override
    {
        return Guard([&] {
            const QStringList ids = IntegersOf(FromBstr(IDList));
            // The empty list is caught here because an empty filter would mean the full export. A
            // list such as "x,y" therefore gives an empty result, not the whole shop.
            Out(Result,
                ids.isEmpty() || !IsKnownType(DataType)
                    ? std::u16string_view()
                    : U16(Export(DataType, KeyFilter(DataType, ids))));
        });
    }
    HRESULT GetFieldList(TillbayDataType DataType, BSTR* Result) override
    {
        // A null BSTR counts as an empty string in COM, so this asks for the list with no field
        // ignored.
        return GetFieldList2(DataType, nullptr, Result);
    }
    HRESULT GetDataForFields(
        TillbayDataType DataType, BSTR Fields, BSTR IDList, BSTR* Result) override
    {
        return Guard(
            [&] { Out(Result, U16(DataForFields(DataType, FromBstr(Fields), FromBstr(IDList)))); });
    }
    HRESULT GetFieldList2(TillbayDataType DataType, BSTR IgnoreList, BSTR* Result) override
    {
        return Guard([&] {
            QString packet;
            // A failure still ends in a successful call with an empty packet, and the reason is
            // found in the log. Without this catch the exception would go on to Guard.
            try {
                packet = FieldList(DataType, FromBstr(IgnoreList));
            } catch (const std::exception& E) {
                LogException(E, QStringLiteral("TTillbayExportData.GetFieldList2"));
            }
            Out(Result, U16(packet));
        });
    }
    HRESULT GetIDFieldName(TillbayDataType DataType, BSTR* Result) override
    {
        return Guard([&] {
            const QString key = KeyOf(DataType);
            if (key.isEmpty())
                WriteLog(kUnknownDataType, QStringLiteral("TTillbayExportData.GetIdFieldName()"));
            Out(Result, U16(key));
        });
    }

private:
    static QString Export(TillbayDataType AType, const QString& AFilter)
    {
        const QString sql = ExportSql(AType, AFilter);
        return sql.isEmpty() ? QString() : PacketOf(sql);
    }

    static QString FieldList(TillbayDataType AType, const QString& AIgnoreList)
    {
        // LIMIT 0 fetches no rows, yet the result still carries the columns, and those are the
        // answer. The ignore list has no effect on customers and orders. The order table needs its
        // backticks because ORDER is a reserved word.
        if (IsCustomers(AType))
            return PacketOf(QStringLiteral("SELECT * FROM /*PREFIX*/customer LIMIT 0"));
        if (IsOrders(AType))
            return PacketOf(QStringLiteral("SELECT * FROM `/*PREFIX*/order` LIMIT 0"));
        if (!IsProducts(AType))
            return {};
        // Maps the plain names an add-on may put in the ignore list to the column aliases built
        // below. Keys are lower case, since the items are lowered before the lookup; several keys
        // may lead to one column.
        static const QHash<QString, QString> kAliases{
            {QStringLiteral("productid"), QStringLiteral("p_product_id")},
            {QStringLiteral("productcode"), QStringLiteral("p_model")},
            {QStringLiteral("productname"), QStringLiteral("pd_name")},
            {QStringLiteral("product"), QStringLiteral("pd_name")},
            {QStringLiteral("description"), QStringLiteral("pd_description")},
            {QStringLiteral("fulldescription"), QStringLiteral("pd_description")},
            {QStringLiteral("quantity"), QStringLiteral("p_status")},
        };
        QSet<QString> ignored;
        for (const QString& item : AIgnoreList.split(u',', Qt::SkipEmptyParts)) {
            const QString name = item.trimmed().toLower();
            // A name without an alias stands for itself. So "ProductCode" becomes p_model and
            // "p_model" stays p_model, and either one drops the model column of the product table.
            ignored.insert(kAliases.value(name, name));
        }
        TMySqlConnection& connection = MainConnection().Connection();
        QStringList lines;
        for (const QString& column :
            ListTableFields(connection, Expanded(QStringLiteral("/*PREFIX*/product")))) {
            // The table prefix in the alias keeps equal column names of the two tables apart, and
            // tells DataForFields later which table a name belongs to.
            if (!ignored.contains(QStringLiteral("p_") + column))
                lines << QStringLiteral("T1.%1 as p_%2").arg(QuotedName(column), column);
        }
        for (const QString& column : ListTableFields(
                 connection, Expanded(QStringLiteral("/*PREFIX*/product_description")))) {
            // The join columns are left out of the description part: product_id is listed from the
            // product table already, and language_id tells about the row, not the product.
            if (column == u"product_id" || column == u"language_id"
                || ignored.contains(QStringLiteral("pd_") + column))
                continue;
            lines << QStringLiteral("T2.%1 as pd_%2").arg(QuotedName(column), column);
        }
        // An empty column list would make the SELECT invalid, so it ends here with a clear
        // message, which GetFieldList2 logs.
        if (lines.isEmpty())
            throw EPluginError(QStringLiteral("Every field of the products is ignored"));
        return PacketOf(QStringLiteral("SELECT\r\n") + lines.join(QStringLiteral(",\r\n"))
            + QStringLiteral(
                "\r\nFROM /*PREFIX*/product T1 INNER JOIN /*PREFIX*/product_description "
                "T2 ON T1.product_id = T2.product_id LIMIT 0"));
    }

    // A name an add-on gave as a column of the table; refused when it is none.
    static QString CheckedColumn(
        const QSet<QString>& AColumns, const QString& AColumn, const QString& AGiven)
    {
        // AColumn is the name without its table prefix, while the message quotes AGiven, the name
        // as the add-on wrote it. The spelling of the caller is kept in the result, as MySQL
        // ignores case in column names.
        if (!AColumns.contains(AColumn.toLower()))
            throw EPluginError(QStringLiteral("Unknown field \"%1\"").arg(AGiven));
        return QuotedName(AColumn);
    }

    // Reads chosen columns of chosen records. Every name is checked against the columns of its
    // table before it enters the SQL, and one unknown name fails the whole call instead of being
    // dropped. Missing fields, missing ids or an unknown type give an empty packet.
    static QString DataForFields(TillbayDataType AType, const QString& AFields, const QString& AIDs)
    {
        if (AFields.trimmed().isEmpty() || AIDs.trimmed().isEmpty() || !IsKnownType(AType))
            return {};
        const QStringList names = AFields.split(u',', Qt::SkipEmptyParts);
        QStringList lines;
        QString sql;
        if (IsProducts(AType)) {
            const QSet<QString> product = ColumnsOf(QStringLiteral("product"));
            const QSet<QString> description = ColumnsOf(QStringLiteral("product_description"));
            for (const QString& item : names) {
                const QString name = item.trimmed();
                // The prefix picks the table: p_model gives T1.`model` as `p_model`, pd_name gives
                // T2.`name` as `pd_name`, and a plain sku gives T1.`sku` as `sku`. The order of
                // the two tests does not matter, because "pd_" does not begin with "p_".
                if (name.startsWith(QStringLiteral("p_"), Qt::CaseInsensitive)) {
                    lines << QStringLiteral("T1.%1 as %2")
                                 .arg(CheckedColumn(product, name.mid(2), name), QuotedName(name));
                } else if (name.startsWith(QStringLiteral("pd_"), Qt::CaseInsensitive)) {
                    lines << QStringLiteral("T2.%1 as %2")
                                 .arg(CheckedColumn(description, name.mid(3), name),
                                     QuotedName(name));
                } else {
                    lines << QStringLiteral("T1.%1 as %1").arg(CheckedColumn(product, name, name));
                }
            }
            const QString condition =
                BuildIdListCondition(AIDs, QStringLiteral("T1.product_id"), true);
            // Without a condition the text would end in a bare WHERE, so no query is run.
            if (condition.isEmpty())
                return {};
            // The language is tested in the join and not in the WHERE clause. A product without a
            // description in the current language thus still gives a row, with its pd_ columns
            // null.
            sql = QStringLiteral("SELECT %1 FROM /*PREFIX*/product T1 \r\n"
                                 "LEFT JOIN /*PREFIX*/product_description T2 ON T1.product_id = "
                                 "T2.product_id AND T2.language_id = %2\r\n"
                                 "WHERE %3")
                      .arg(lines.join(QStringLiteral(",\r\n")),
                          QString::number(GetCurrentLanguageId()), condition);
        } else {
            // One table and no aliases here, so the columns keep their own names and a prefix such
            // as p_ is not taken off.
            const QString table = TableOf(AType);
            const QSet<QString> columns = ColumnsOf(table);
            for (const QString& item : names) {
                const QString name = item.trimmed();
                lines << CheckedColumn(columns, name, name);
            }
            const QString condition = BuildIdListCondition(AIDs, KeyOf(AType), true);
            if (condition.isEmpty())
                return {};
            sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3")
                      .arg(lines.join(QStringLiteral(", ")),
                          QuotedName(QStringLiteral("/*PREFIX*/") + table), condition);
        }
        return PacketOf(sql);
    }
};

// Manages extra id columns in the shop's own tables: lists them, adds them, reads the pairs of
// custom id and record id, and writes single values. The two writing methods return the error text
// as their result, and an empty text means success; the reading ones log the error and return an
// empty result.
class TTillbayCustomId final : public TTbInterfacedObject<ITillbayCustomID> {
public:
    HRESULT GetCustomIDFieldList(
        E_Tb_CustomIDFieldType FieldType, TillbayDataType DataType, BSTR* Result) override
    {
        return Guard([&] { Out(Result, U16(FieldList(FieldType, DataType))); });
    }
    HRESULT CreateNewCustomIDField(BSTR FieldName, E_Tb_CustomIDFieldType FieldType,
        TillbayDataType DataType, BSTR* Result) override
    {
        return Guard([&] {
            QString message;
            try {
                // Only products, customers and orders (0, 2, 4) name a table.
                const QString table =
                    DataType == Tb_Products || DataType == Tb_Customers || DataType == Tb_Orders
                    ? Expanded(QStringLiteral("/*PREFIX*/") + TableOf(DataType))
                    : QString();
                TTbConnection& connection = MainConnection();
                // The column type follows the split used by FieldList: FT_Integer makes a whole
                // number, any other field type a text. NULL as default leaves the existing records
                // without a custom id, and GetCustomIDToIDRelation passes over those.
                connection.ExecuteSQL(
                    QStringLiteral("ALTER TABLE %1 ADD %2 %3 NULL DEFAULT NULL")
                        .arg(QuotedName(table), QuotedName(FromBstr(FieldName)),
                            FieldType == FT_Integer ? QStringLiteral("INT(11)")
                                                    : QStringLiteral("VARCHAR(255)")));
                // Comes after the ALTER, which has changed the table by then; if the ALTER throws,
                // this is skipped.
                connection.RefreshDatabaseInfo(false);
            } catch (const std::exception& E) {
                message = ExceptionText(E);
                LogException(E, QStringLiteral("TTillbayCustomId.CreateNewCustomIdField"));
            }
            Out(Result, U16(message));
        });
    }
    HRESULT GetCustomIDToIDRelation(BSTR FieldName, TillbayDataType DataType, BSTR* Result) override
    {
        return Guard([&] {
            QString packet;
            try {
                const QString field = FromBstr(FieldName);
                const QString table = TableOf(DataType);
                if (table.isEmpty())
                    throw EPluginError(kUnknownDataType);
                // Checked before quoting, so a misspelt field gives a readable log entry and no
                // query is sent.
                if (!ColumnsOf(table).contains(field.toLower()))
                    throw EPluginError(QStringLiteral("Unknown field \"%1\"").arg(field));
                const QString custom = QuotedName(field);
                // What SetCustomIDValue wrote escaped comes back as the
                // caller wrote it.
                const bool escaped = ServedStoresTextEscaped(MainConnection(), table, field);
                // Grouping gives one row for each custom id: if two products both hold 77, one
                // pair for 77 comes back. The aliases custom_id and id are fixed whatever the real
                // columns are called, and DecodedField looks for the first of them.
                packet = PacketOf(
                    QStringLiteral("SELECT %1 as custom_id, %2 as id FROM %3  WHERE %1 IS NOT NULL "
                                   "GROUP BY %1")
                        .arg(custom, QuotedName(KeyOf(DataType)),
                            QuotedName(Expanded(QStringLiteral("/*PREFIX*/") + table))),
                    escaped ? DecodedField(u"custom_id")
                            : TTillbayPluginsSupportUtils::TSetupEvent());
            } catch (const std::exception& E) {
                LogException(E, QStringLiteral("TTillbayCustomId.GetCustomIDToIDRelation"));
            }
            Out(Result, U16(packet));
        });
    }
    HRESULT SetCustomIDValue(TillbayDataType DataType, BSTR ID, BSTR CustomIDFieldName,
        VARIANT CustomIDValue, BSTR* Result) override
    {
        // First turns the variant into an SQL literal, then runs the UPDATE. Numbers go in bare,
        // text in quotes, and VT_NULL clears the field.
        return Guard([&] {
            QString value;
            switch (CustomIDValue.vt) {
            case VT_I2:
                value = QString::number(CustomIDValue.iVal);
                break;
            case VT_I4:
                value = QString::number(CustomIDValue.lVal);
                break;
            case VT_I8:
                value = QString::number(CustomIDValue.llVal);
                break;
            case VT_BOOL:
                // A true VARIANT_BOOL is -1, so it is tested and not printed; the shop gets 1 or
                // 0.
                value = CustomIDValue.boolVal ? QStringLiteral("1") : QStringLiteral("0");
                break;
            case VT_BSTR: {
                // A column the shop's forms post keeps its texts escaped,
                // as every model of ours writes them.
                QString text = FromBstr(CustomIDValue.bstrVal);
                // The shop's escaping comes first because it is part of the stored value. The SQL
                // escaping has to be last, since the server undoes it when it reads the literal.
                if (ServedStoresTextEscaped(
                        MainConnection(), TableOf(DataType), FromBstr(CustomIDFieldName)))
                    text = EscapeShopText(text);
                value = u'\'' + EscapeMySQLString(text) + u'\'';
                break;
            }
            case VT_NULL:
                value = QStringLiteral("NULL");
                break;
            default:
                // Returns from the lambda, so for a type not listed above no statement runs and
                // this text is the result.
                Out(Result, u"Incorrect custom id value type");
                return;
            }
            QString message;
            try {
                const QString table = TableOf(DataType);
                if (table.isEmpty())
                    throw EPluginError(kUnknownDataType);
                // The five values are filled in by one arg call, which does not look at text
                // already put in. With a chain of calls, a value containing "%4" would be taken
                // for a marker. The id is quoted as text and MySQL compares it with the numeric
                // key, so '12' finds record 12.
                MainConnection().ExecuteSQL(
                    QStringLiteral("UPDATE %1 SET %2 = %3 WHERE %4 = '%5'")
                        .arg(QuotedName(Expanded(QStringLiteral("/*PREFIX*/") + table)),
                            QuotedName(FromBstr(CustomIDFieldName)), value,
                            QuotedName(KeyOf(DataType)), EscapeMySQLString(FromBstr(ID))));
            } catch (const std::exception& E) {
                message = ExceptionText(E);
                LogException(E, QStringLiteral("TTillbayCustomId.SetCustomIDValue"));
            }
            Out(Result, U16(message));
        });
    }

private:
    // Finds the custom columns by elimination: the columns of the real table that have the wanted
    // type and are not in the standard list for the store's version. With product_id standard and
    // erp_id not, both whole numbers, the answer for FT_Integer is erp_id. Names are separated by
    // line breaks.
    static QString FieldList(E_Tb_CustomIDFieldType AFieldType, TillbayDataType AType)
    {
        if (!IsKnownType(AType)) {
            WriteLog(kUnknownDataType, QStringLiteral("TTillbayCustomID.GetCustomIDFieldList()"));
            return {};
        }
        try {
            const TConnectionInfoBase* info = GlobalConnectionInfo();
            // Without connection information the standard list is asked for with version 0.
            const int version = info ? info->StoreVersion() : 0;
            const QString standard = IsProducts(AType)
                ? TConstants::GetEtalonProductsTableFieldsList(version)
                : IsCustomers(AType) ? TConstants::GetEtalonCustomersTableFieldsList(version)
                                     : TConstants::GetEtalonOrdersTableFieldsList(version);
            QSet<QString> standardNames;
            for (const QString& line : standard.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
                standardNames.insert(line.trimmed().toLower());
            TTbQuery query(&MainConnection());
            // No rows are needed; the empty result still describes each field's name and type.
            query.Open(
                QStringLiteral("SELECT * FROM %1 LIMIT 0;")
                    .arg(QuotedName(Expanded(QStringLiteral("/*PREFIX*/") + TableOf(AType)))));
            QStringList names;
            for (int i = 0; i < query.fieldCount(); ++i) {
                const TDataField& field = query.field(i);
                const TFieldType type = field.dataType();
                // Field types other than these, such as dates or decimals, are not offered as
                // custom ids in either list.
                const bool fits = AFieldType == FT_Integer
                    ? type == ftInteger || type == ftLargeint
                    : type == ftString || type == ftWideString;
                if (fits && !standardNames.contains(field.fieldName().toLower()))
                    names << field.fieldName();
            }
            return names.join(QStringLiteral("\r\n"));
        } catch (const std::exception& E) {
            LogException(E, QStringLiteral("TTillbayCustomId.GetCustomIdFieldList"));
            return {};
        }
    }
};

// Gives the languages as a packet and the current one as plain decimal text. The aliases lang_id
// and lang_name are the names the add-on reads, so they must stay even if the query changes.
class TTillbayLanguageList final : public TTbInterfacedObject<ITillbayLanguageList> {
public:
    HRESULT GetLanguageList(BSTR* Result) override
    {
        return Guard([&] {
            Out(Result,
                U16(PacketOf(QStringLiteral(
                    "SELECT language_id as lang_id, name as lang_name FROM /*PREFIX*/language"))));
        });
    }
    HRESULT GetCurrentLanguageID(BSTR* Result) override
    {
        return Guard([&] { Out(Result, U16(QString::number(GetCurrentLanguageId()))); });
    }
};

// Returns the categories as a flat packet in which each row names its parent; the caller builds
// the tree. The left join keeps a category that has no description in the language, with a null
// name, so its children do not lose their parent.
class TTillbayCategoryTreeList final : public TTbInterfacedObject<ITillbayCategoryTreeList> {
public:
    HRESULT GetCategoryTreeList(BSTR LanguageID, BSTR* Result) override
    {
        return Guard([&] {
            Out(Result,
                U16(PacketOf(QStringLiteral(
                    "SELECT c.category_id AS store_cat_id, cd.name       AS store_cat_name, "
                    "c.parent_id   AS store_cat_parent_id FROM /*PREFIX*/category AS c LEFT JOIN "
                    "/*PREFIX*/category_description AS cd ON ((c.category_id = cd.category_id) AND "
                    "(cd.language_id = %1)) ORDER BY c.sort_order;")
                                 .arg(LanguageOf(FromBstr(LanguageID))))));
        });
    }

private:
    // The language asked for when the shop has it, else the current one.
    static int LanguageOf(const QString& AText)
    {
        bool ok = false;
        // Text that is no number, zero, a negative number or an id the shop does not have leads to
        // the current language. If the shop has languages 1 and 2, "2" gives 2 while "9" and "abc"
        // give the current one. The id is a parsed int by the time it enters the SQL.
        const int id = AText.trimmed().toInt(&ok);
        if (ok && id > 0
            && MainConnection()
                    .GetSQLResult(Expanded(
                        QStringLiteral(
                            "SELECT COUNT(*) FROM /*PREFIX*/language WHERE language_id = %1"))
                                      .arg(id))
                    .toInt()
                > 0)
            return id;
        return GetCurrentLanguageId();
    }
};

// Passes the address of the controller as a 64-bit number, which means something just inside this
// process. No reference is taken or released here.
class TTillbayGetDataContainer final : public TTbInterfacedObject<ITillbayGetDataContainer> {
public:
    HRESULT GetDataContainer(int64_t* Result) override
    {
        return Guard([&] {
            // The pointer is tested here because the number is written directly, without Out. Both
            // errors are thrown before the write, so *Result is unchanged when the call fails.
            if (!Result)
                throw EPluginError(QStringLiteral("Invalid pointer"));
            // The source is called anew for each request, so the add-on gets the controller of
            // that moment. An unset source and one that returns null end in the same error.
            void* controller = ControllerSource() ? ControllerSource()() : nullptr;
            if (!controller)
                throw EPluginError(
                    QStringLiteral("The data-container controller is not available"));
            *Result = int64_t(reinterpret_cast<std::intptr_t>(controller));
        });
    }
};

// Makes the creator function for one class. The cast goes through I, so the IUnknown handed out is
// the one of that interface, even if T had more than one. Each call makes a new object and keeps
// no pointer to it, so its life is up to the receiver.
template <class T, class I> TAddonClassFactory FactoryOf()
{
    return [] { return static_cast<IUnknown*>(static_cast<I*>(new T)); };
}

}  // namespace
}  // namespace exportdata

// Maps a data type to its SQL template; here, unlike in TableOf, the mapped types and the order
// details each have their own. A new type also needs a place in IsProducts, IsCustomers or
// IsOrders, or its key and table stay empty. Unknown numbers give an empty name.
QString ExportTemplateName(int ADataType)
{
    switch (ADataType) {
    case Tb_Products:
        return QStringLiteral("ExportProductsSQL");
    case Tb_MapProducts:
        return QStringLiteral("MappedProductsSQL");
    case Tb_Customers:
        return QStringLiteral("ExportCustomersSQL");
    case Tb_MapCustomers:
        return QStringLiteral("MappedCustomersSQL");
    case Tb_Orders:
        return QStringLiteral("ExportOrdersSQL");
    case Tb_OrderDetails:
        return QStringLiteral("ExportOrderDetailsSQL");
    }
    return {};
}

// Replaces the earlier source, and an empty function takes it away. It may be called before or
// after the classes are registered, since the source is read when an add-on asks.
void SetDataContainerControllerSource(std::function<void*()> ASource)
{
    exportdata::ControllerSource() = std::move(ASource);
}

void AddExportDataClasses(TServedClassList& AList)
{
    using namespace exportdata;
    // Both class ids get the same factory, so an add-on that asks for the older id receives an
    // object with the newer interface's methods too. Entries are appended, and those already in
    // the list stay.
    const TAddonClassFactory exportData = FactoryOf<TTillbayExportData, ITillbayExportData2>();
    AList.emplace_back(CLSID_TillbayExportData, exportData);
    AList.emplace_back(CLSID_TillbayExportData2, exportData);
    AList.emplace_back(CLSID_TillbayCustomID, FactoryOf<TTillbayCustomId, ITillbayCustomID>());
    AList.emplace_back(
        CLSID_TillbayLanguageList, FactoryOf<TTillbayLanguageList, ITillbayLanguageList>());
    AList.emplace_back(CLSID_TillbayCategoryTreeList,
        FactoryOf<TTillbayCategoryTreeList, ITillbayCategoryTreeList>());
    AList.emplace_back(CLSID_TillbayGetDataContainer,
        FactoryOf<TTillbayGetDataContainer, ITillbayGetDataContainer>());
}

}  // namespace tb
