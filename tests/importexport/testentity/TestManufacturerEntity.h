#pragma once
// A small entity over the shop's manufacturers for the tests of the older
// import/export engines: `manufacturer` (id, name, image, sort order) and
// its stores in `manufacturer_to_store`, the same in every release. Its
// field list, import statements (names kept escaped as the shop's form
// stores them), delete statements and export containers; the export also
// offers two computed columns, a float and a date-time, so that the chosen
// formats show. Main thread.

#include "importexport/ModelBaseExport.h"
#include "importexport/ModelBaseImport.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

namespace tb::test {

class TTestManufacturerFieldsList : public TFieldsListBase {
public:
    using TFieldsListBase::TFieldsListBase;
    void FillFields() override;
    QString GetImportMainIDField() const override { return QStringLiteral("manufacturer_id"); }
    QString GetImportIDFields() const override { return QStringLiteral("name"); }
};

class TTestManufacturerImport : public TModelBaseImport {
public:
    TTestManufacturerImport();
    ~TTestManufacturerImport() override;

    TImportBaseOptions& GetBaseOptions() override { return FOptions; }
    QString GetFieldValuesSQL(
        const QString& ATableName, const QString& AFields, int ALangId) override;
    qint64 MaxMainID() const { return FMaxMainID; }

protected:
    void BeforeImport() override;
    QStringList GetRecordSQL(const TImportRecordIdentity& AIdentity) override;
    QStringList GetDeleteSQL(qint64 AID) override;
    QString GetIDAssignmentSQL(const QString& AFieldList) override;
    qint64 GetMaxMainID() override;
    QString GetEntityInfo() override;
    QString GetMainTableName() const override { return QStringLiteral("manufacturer"); }
    QStringList GetWrittenTables() const override;
    QString IdentificationValue(const QString& AField, const QString& ADBValue) const override;

private:
    QString ColumnsOf(const QString& AFieldList) const;
    QList<qint64> StoreIDs(const QString& AText) const;

    TImportBaseOptions FOptions;
    bool FSeeded = false;
    int FSeoTable = -1;  // 1 seo_url, 0 url_alias, -1 not looked up
};

class TTestManufacturerExport : public TModelBaseExport {
public:
    TTestManufacturerExport();
    ~TTestManufacturerExport() override;

    TExportBaseOptions& GetBaseOptions() override { return FOptions; }
    // The stores' container reads a table that does not exist.
    bool FailStores = false;

protected:
    void PrepareContainers(QHash<TExportCustomContainer*, QStringList>& AFields) override;
    void OpenContainer(TExportCustomContainer& AContainer, const QStringList& AFields) override;
    QString GetAllIDsCountSQL() override;
    QString GetIDsAboveSQL(qint64 AAboveID, int ACount) override;

private:
    TExportBaseOptions FOptions;
    std::unique_ptr<TExportDataSetContainer> FMain;
    std::unique_ptr<TExportMultiValueDataSetContainer> FStores;
};

}  // namespace tb::test
