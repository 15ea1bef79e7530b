/*
 * Describes one entity, the shop's manufacturers with their store links, to the import and export
 * engines. The import half mostly builds SQL text for its caller to run; it queries the database
 * itself just for the highest id, the record count and the name of the address table. The export
 * half fills one container per table for a portion of ids, the stores hanging on the main one.
 * Both halves share the field list, the table names and "|" as the fallback separator. Names are
 * stored escaped, so they are escaped on writing and decoded on reading and matching.
 */
#include "TestManufacturerEntity.h"

#include "db/TbConnection.h"
#include "foundation/Exception.h"
#include "model/ShopText.h"
#include "platform/mysql/MySqlConnection.h"
#include "platform/mysql/MySqlResult.h"

namespace tb::test {

namespace {

// Both names are without the shop's prefix. They are also the keys of TableAssignment and
// FContainerByTable, so fields, assignments and containers must use the same strings.
const QString kTestManufacturerTable = QStringLiteral("manufacturer");
const QString kTestManufacturerStores = QStringLiteral("manufacturer_to_store");

// The main table's columns the import writes, with the shop's defaults for
// a new record.
struct TTestManufacturerColumn {
    QString name;
    // SQL text that goes into VALUES as it stands, so a text default brings its own quotes ('')
    // and a number has none (0).
    QString defaultLiteral;
};
// The order of this list is the order of the columns in both INSERT and UPDATE.
const QList<TTestManufacturerColumn>& TestManufacturerColumns()
{
    static const QList<TTestManufacturerColumn> columns{
        {QStringLiteral("name"), QStringLiteral("''")},
        {QStringLiteral("image"), QStringLiteral("''")},
        {QStringLiteral("sort_order"), QStringLiteral("0")},
    };
    return columns;
}

// A main container that gives the names as they were typed.
class TTestManufacturerMainContainer : public TExportDataSetContainer {
public:
    using TExportDataSetContainer::TExportDataSetContainer;

protected:
    // Decodes the name alone; the image path and the other fields leave as they are stored.
    void AfterGetValue(const QString& AFieldName, QString& AText) override
    {
        if (AFieldName == QStringLiteral("name"))
            AText = DecodeShopText(AText);
    }
};

}  // namespace

void TTestManufacturerFieldsList::FillFields()
{
    AddField(QStringLiteral("manufacturer_id"), kTestManufacturerTable, {}, -1);
    AddField(QStringLiteral("name"), kTestManufacturerTable, {}, -1);
    AddField(QStringLiteral("image"), kTestManufacturerTable, {}, -1);
    AddField(QStringLiteral("sort_order"), kTestManufacturerTable, {}, -1);
    // These two are no columns of the table: OpenContainer computes them in its query. The import
    // could not write them, so it does not offer them.
    if (IsExport()) {
        AddField(QStringLiteral("sort_share"), kTestManufacturerTable, {}, -1);
        AddField(QStringLiteral("added"), kTestManufacturerTable, {}, -1);
    }
    AddField(QStringLiteral("store_id"), kTestManufacturerStores, QStringLiteral("store_ids"), -1);
}

// --- import ------------------------------------------------------------------

TTestManufacturerImport::TTestManufacturerImport()
{
    // The factory is set before InitFields, so that it is in place when the fields are set up. The
    // export's constructor keeps the same order with GetFieldList.
    FFieldsListClass = [](bool AForExport) {
        return std::make_unique<TTestManufacturerFieldsList>(AForExport);
    };
    InitFields();
    FFieldTypeList.insert(QStringLiteral("manufacturer_id"), ftInteger);
    FFieldTypeList.insert(QStringLiteral("sort_order"), ftInteger);
    FOptions.MultiValueSeparator = QStringLiteral("|");
    // Records are matched by name unless the options say otherwise.
    FOptions.IDFields = QStringLiteral("name");
}

TTestManufacturerImport::~TTestManufacturerImport() = default;

void TTestManufacturerImport::BeforeImport()
{
    // The highest id is read once per object. A later call leaves FMaxMainID alone, so the
    // numbering is not set back to what the table holds.
    if (!FSeeded) {
        FMaxMainID = GetMaxMainID();
        FSeeded = true;
    }
}

qint64 TTestManufacturerImport::GetMaxMainID()
{
    // MAX over an empty table is NULL; COALESCE turns it into 0.
    return Connection()
        .Connection()
        .query(QStringLiteral("SELECT COALESCE(MAX(manufacturer_id), 0) FROM %1")
                   .arg(TableName(kTestManufacturerTable)))
        ->text(0, 0)
        .toLongLong();
}

QString TTestManufacturerImport::ColumnsOf(const QString& AFieldList) const
{
    // Only columns of the catalogue reach the statement, backquoted.
    QStringList columns;
    // Blanks around the names and empty items are dropped: "name,, sort_order" gives the two
    // columns name and sort_order.
    for (const QString& item : AFieldList.split(QLatin1Char(','))) {
        const QString name = item.trimmed();
        if (name.isEmpty())
            continue;
        // The id column is taken under its own name, the others through the field list. A name the
        // list does not know comes back empty and ends in the exception, before any SQL is built.
        const QString column = name == MainIDField() ? name : GetDBFieldName(name);
        if (column.isEmpty())
            throw EInvalidArgument(QStringLiteral("\"%1\" is no manufacturer field.").arg(name));
        columns.append(SQLName(column));
    }
    return columns.join(QLatin1Char(','));
}

QString TTestManufacturerImport::GetIDAssignmentSQL(const QString& AFieldList)
{
    return QStringLiteral("SELECT %1 FROM %2")
        .arg(ColumnsOf(AFieldList), TableName(kTestManufacturerTable));
}

QString TTestManufacturerImport::GetFieldValuesSQL(
    const QString& ATableName, const QString& AFields, int ALangId)
{
    (void)ALangId;
    // The table's name becomes part of the statement, so just the two tables of this entity are
    // accepted. The language plays no part, as neither query depends on it.
    if (ATableName != kTestManufacturerTable && ATableName != kTestManufacturerStores)
        throw EInvalidArgument(QStringLiteral("\"%1\" is no manufacturer table.").arg(ATableName));
    return QStringLiteral("SELECT %1 FROM %2").arg(ColumnsOf(AFields), TableName(ATableName));
}

// Cells hold names as typed while the table holds them escaped; without decoding, a name with an
// escaped character would not match and its record would be taken for a new one.
QString TTestManufacturerImport::IdentificationValue(
    const QString& AField, const QString& ADBValue) const
{
    return AField == QStringLiteral("name") ? DecodeShopText(ADBValue) : ADBValue;
}

QList<qint64> TTestManufacturerImport::StoreIDs(const QString& AText) const
{
    // Items that are no store id are left out.
    QList<qint64> ids;
    const QString separator =
        FOptions.MultiValueSeparator.isEmpty() ? QStringLiteral("|") : FOptions.MultiValueSeparator;
    // "0| 2|x|2" gives 0 and 2: the blank is trimmed, "x" is no number and the second 2 is a
    // duplicate. An empty text gives an empty list.
    for (const QString& item : AText.split(separator)) {
        bool ok = false;
        const qint64 id = item.trimmed().toLongLong(&ok);
        if (ok && !ids.contains(id))
            ids.append(id);
    }
    return ids;
}

// Returns the statements in the order they must run. For an existing record with no column and no
// store given the list is empty.
QStringList TTestManufacturerImport::GetRecordSQL(const TImportRecordIdentity& AIdentity)
{
    QHash<QString, QString> given;
    for (const TImportValueInfo& value : TableAssignment().value(kTestManufacturerTable)) {
        // The id written is the one in AIdentity, so a value from the file must not compete with
        // it.
        if (value.FieldName == QStringLiteral("manufacturer_id"))
            continue;
        // An empty cell becomes 0, and any other text passes through a number, so it can stand in
        // the statement without quotes.
        if (value.FieldName == QStringLiteral("sort_order"))
            given.insert(value.FieldName,
                QString::number(value.Text.isEmpty() ? 0 : value.Text.toLongLong()));
        else
            given.insert(value.FieldName, SQLText(EscapeShopText(value.Text)));
    }
    // Tells "no stores given" from "given, but none valid". For an existing record the cell "x"
    // sets the flag with an empty list, so its links are deleted and none are added; a blank cell
    // touches nothing.
    bool storesGiven = false;
    QList<qint64> stores;
    // A blank cell leaves the stores as they are.
    for (const TImportValueInfo& value : TableAssignment().value(kTestManufacturerStores)) {
        if (value.Text.trimmed().isEmpty())
            continue;
        storesGiven = true;
        stores = StoreIDs(value.Text);
    }
    const QString id = QString::number(AIdentity.ID);
    QStringList statements;
    if (AIdentity.IsNew) {
        QStringList names{SQLName(QStringLiteral("manufacturer_id"))};
        QStringList values{id};
        // A new record gets every column. With just a name given, id 7 is inserted with that name,
        // '' as image and 0 as sort order.
        for (const TTestManufacturerColumn& column : TestManufacturerColumns()) {
            names.append(SQLName(column.name));
            values.append(given.value(column.name, column.defaultLiteral));
        }
        statements.append(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                              .arg(TableName(kTestManufacturerTable), names.join(QLatin1Char(',')),
                                  values.join(QLatin1Char(','))));
        // The shop's form offers the default store checked.
        if (!storesGiven)
            stores = {0};
    } else {
        // An existing record has just the given columns changed; the defaults are not used here,
        // or they would overwrite stored values.
        QStringList sets;
        for (const TTestManufacturerColumn& column : TestManufacturerColumns())
            if (given.contains(column.name))
                sets.append(
                    SQLName(column.name) + QStringLiteral(" = ") + given.value(column.name));
        // An UPDATE with nothing after SET is no valid SQL, so it is left out.
        if (!sets.isEmpty())
            statements.append(
                QStringLiteral("UPDATE %1 SET %2 WHERE manufacturer_id = %3")
                    .arg(TableName(kTestManufacturerTable), sets.join(QStringLiteral(", ")), id));
        // The old links are deleted before the new ones are inserted below; in the other order the
        // new ones would be lost.
        if (storesGiven)
            statements.append(QStringLiteral("DELETE FROM %1 WHERE manufacturer_id = %2")
                                  .arg(TableName(kTestManufacturerStores), id));
    }
    if (AIdentity.IsNew || storesGiven) {
        // Record 7 with stores 0 and 2 gives (7,0),(7,2) in one INSERT. With no store there is no
        // statement, since VALUES needs at least one row.
        QStringList rows;
        for (qint64 store : stores)
            rows.append(QStringLiteral("(%1,%2)").arg(id).arg(store));
        if (!rows.isEmpty())
            statements.append(
                QStringLiteral("INSERT INTO %1 (manufacturer_id, store_id) VALUES %2")
                    .arg(TableName(kTestManufacturerStores), rows.join(QLatin1Char(','))));
    }
    return statements;
}

QStringList TTestManufacturerImport::GetDeleteSQL(qint64 AID)
{
    // Asks the database once and keeps the answer: negative means not asked yet, 1 that the shop
    // has seo_url as OpenCart 3 does, 0 that url_alias is used.
    if (FSeoTable < 0)
        FSeoTable = Connection()
                        .Connection()
                        .query(QStringLiteral("SHOW TABLES LIKE %1")
                                   .arg(SQLText(Connection().Prefix() + QStringLiteral("seo_url"))))
                        ->rowCount()
                > 0
            ? 1
            : 0;
    const QString id = QString::number(AID);
    // The links and the address go together with the record, so that none is left pointing at an
    // id that is gone. The address row is found by the text "manufacturer_id=7", not by a column
    // of its own.
    return {QStringLiteral("DELETE FROM %1 WHERE manufacturer_id = %2")
                .arg(TableName(kTestManufacturerTable), id),
        QStringLiteral("DELETE FROM %1 WHERE manufacturer_id = %2")
            .arg(TableName(kTestManufacturerStores), id),
        QStringLiteral("DELETE FROM %1 WHERE query = 'manufacturer_id=%2'")
            .arg(
                TableName(FSeoTable == 1 ? QStringLiteral("seo_url") : QStringLiteral("url_alias")),
                id)};
}

QString TTestManufacturerImport::GetEntityInfo()
{
    const QString count =
        Connection()
            .Connection()
            .query(QStringLiteral("SELECT COUNT(*) FROM %1").arg(TableName(kTestManufacturerTable)))
            ->text(0, 0);
    return QStringLiteral("  |  Manufacturers :  %1").arg(count);
}

QStringList TTestManufacturerImport::GetWrittenTables() const
{
    return {kTestManufacturerTable, kTestManufacturerStores};
}

// --- export ------------------------------------------------------------------

TTestManufacturerExport::TTestManufacturerExport()
{
    // The main container is built first, because the stores' container takes a pointer to it. The
    // maps and FMainDataContainer below hold plain pointers; the two unique_ptr members remain the
    // owners.
    FMain = std::make_unique<TTestManufacturerMainContainer>(FRegionalDataConverter.get(), nullptr);
    FStores = std::make_unique<TExportMultiValueDataSetContainer>(
        FRegionalDataConverter.get(), FMain.get());
    FMainDataContainer = FMain.get();
    FContainerByTable.insert(kTestManufacturerTable, FMain.get());
    FContainerByTable.insert(kTestManufacturerStores, FStores.get());
    FFieldsListClass = [](bool AForExport) {
        return std::make_unique<TTestManufacturerFieldsList>(AForExport);
    };
    GetFieldList();
    FOptions.MultiValueSeparator = QStringLiteral("|");
}

TTestManufacturerExport::~TTestManufacturerExport() = default;

void TTestManufacturerExport::PrepareContainers(
    QHash<TExportCustomContainer*, QStringList>& AFields)
{
    // The keys the rows are matched by.
    AFields[FMain.get()].append(QStringLiteral("manufacturer_id"));
    // Asked with contains first, because operator[] would add the stores' container to the export
    // even when no store field was chosen.
    if (AFields.contains(FStores.get()))
        AFields[FStores.get()].append(QStringLiteral("manufacturer_id"));
}

void TTestManufacturerExport::OpenContainer(
    TExportCustomContainer& AContainer, const QStringList& AFields)
{
    const QString ids = PortionIDsSQLList();
    // The address tells which of the two containers is meant. Both queries are limited to the ids
    // of the current portion and sorted by manufacturer_id, the key their rows are matched by.
    if (&AContainer == FStores.get()) {
        FStores->SetSeparator(FOptions.MultiValueSeparator.isEmpty()
                ? QStringLiteral("|")
                : FOptions.MultiValueSeparator);
        // Sorting by store_id as well makes the joined list stable, such as 0|2. With FailStores
        // set, the query names a table that is not there, so that it fails.
        FStores->GetData(Connection(),
            QStringLiteral("SELECT %1 FROM /*PREFIX*/%2 WHERE manufacturer_id IN (%3) "
                           "ORDER BY manufacturer_id, store_id")
                .arg(AFields.join(QLatin1Char(',')),
                    FailStores ? QStringLiteral("manufacturer_to_nowhere")
                               : kTestManufacturerStores,
                    ids),
            QStringLiteral("manufacturer_id"));
        return;
    }
    // The inner SELECT computes sort_share and added, so that the outer one can name them like
    // real columns. A sort order of 3 gives 3 / 4e0 = 0.75 as a floating-point value, and id 20
    // gives 08:30 plus 20 hours, 2020-01-02 04:30.
    FMain->GetData(Connection(),
        QStringLiteral(
            "SELECT %1 FROM (SELECT m.*, m.sort_order / 4e0 AS sort_share, "
            "TIMESTAMP('2020-01-01 08:30:00') + INTERVAL m.manufacturer_id HOUR AS added "
            "FROM /*PREFIX*/manufacturer m WHERE m.manufacturer_id IN (%2)) AS m "
            "ORDER BY manufacturer_id")
            .arg(AFields.join(QLatin1Char(',')), ids),
        QStringLiteral("manufacturer_id"));
}

QString TTestManufacturerExport::GetAllIDsCountSQL()
{
    return QStringLiteral("SELECT COUNT(*) FROM /*PREFIX*/manufacturer");
}

QString TTestManufacturerExport::GetIDsAboveSQL(qint64 AAboveID, int ACount)
{
    // Pages by id and not by offset: with ids 1, 2, 5 and 9 and a count of 2, above 0 gives 1 and
    // 2, then above 2 gives 5 and 9. The strict comparison and the sorting keep a record from
    // coming twice, and gaps do no harm.
    return QStringLiteral("SELECT manufacturer_id FROM /*PREFIX*/manufacturer "
                          "WHERE manufacturer_id > %1 ORDER BY manufacturer_id LIMIT %2")
        .arg(AAboveID)
        .arg(ACount);
}

}  // namespace tb::test
