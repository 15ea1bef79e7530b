#pragma once
// TModelProductsImport: the product import of the older, portion-based
// import engine. For each source row it makes the statements of every
// product table the row touches: the `product` row, the descriptions per
// language, stores, categories (by path, name or id, created when allowed),
// the manufacturer (created when allowed), additional images, the SEO
// keyword, special prices per customer group, attribute texts and options.
// Names of stock statuses, weight, length and tax classes, customer groups
// and stores are looked up without regard to letter case; a title the shop
// does not know leaves its column out (a new product gets the shop's
// default, an existing one keeps its value) and is named in the import's
// errors with its row.
//
// Every text of the file is written once in the form the shop's admin stores
// it (model/ShopText.h) and reaches SQL as a literal of the connection's
// escaping; ids from the file are parsed as integers. A new product gets
// the shop's defaults for every column the file leaves out.
//
// Attribute groups, attributes, options and option values the shop lacks are
// created at once, when a row first names them, with the ids the server's
// AUTO_INCREMENT gives, so the run's caches only ever hold ids that exist.
// An attribute named without a group is looked up by name in every group;
// a missing one goes into one group "Imported attributes" of the run.
// Thread: one thread at a time (the connection's).

#include "importexport/ModelBaseImport.h"
#include "importexport/products/engine/FieldsListProducts.h"
#include "importexport/products/engine/ProductImportModelSlot.h"
#include "model/ObjectInfo.h"

#include <QtCore/QHash>
#include <QtCore/QSet>

#include <memory>
#include <optional>

namespace tb {

class TImportImageUploader;
class TImportProductWriter;
class TModelAgentOfCategories;
class TModelAgentOfManufacturers;

class TModelProductsImport : public TModelBaseImport, public IProductImportOptionsHolder {
public:
    // The group of attributes a file names without a group.
    static const QString& ImportedAttributesGroupName();

    TModelProductsImport();
    ~TModelProductsImport() override;

    TImportBaseOptions& GetBaseOptions() override { return FOptions; }
    TImportProductOptions& ProductImportOptions() override { return FProductOptions; }
    QString GetFieldValuesSQL(
        const QString& ATableName, const QString& AFields, int ALangId) override;

    // Registers this model in the product controller's slot.
    static void Register();

protected:
    void BeforeImport() override;
    QStringList GetRecordSQL(const TImportRecordIdentity& AIdentity) override;
    QStringList GetDeleteSQL(qint64 AID) override;
    QString GetIDAssignmentSQL(const QString& AFieldList) override;
    QString GetCreatedIDLookupSQL(const QString& AFieldList, const QStringList& AIDFields,
        const QList<QStringList>& AValues, qint64 AAboveID) override;
    qint64 GetMaxMainID() override;
    QString GetEntityInfo() override;
    QString GetMainTableName() const override { return QStringLiteral("product"); }
    QStringList GetWrittenTables() const override;
    QString IdentificationValue(const QString& AField, const QString& ADBValue) const override;
    // The engine's SQL literals are not used: the statements are made from the texts.
    QVariant FieldValueToSQLValue(const QString& ALabel, const QString& AText) override;
    // Takes out of the shop what was created for the row and no later row
    // used: categories, manufacturers, attribute groups, attributes, options
    // and option values.
    void RowRejected(qint64 ARow) override;
    // A row's statements name only its own product (the attributes, options
    // and categories it creates are written at once, outside them).
    bool MergesRowStatements() const override { return true; }

private:
    struct TRowState {
        bool NeedAssignDefCategory = true;
        bool NeedAssignDefManufacturer = true;
        bool NeedAssignDefStore = true;
        // A non-empty cell was given (resolved or not).
        bool CategoryGiven = false;
        bool ManufacturerGiven = false;
    };
    struct TOptionInfo {
        QString Type;
        int SortOrder = 0;
    };

    // GetRecordSQL once the row is set up; may throw the server's errors.
    QStringList RowStatements(const TImportRecordIdentity& AIdentity);
    void ConvertProductData(const TArrayOfImportValueInfo& AValues, QList<TObjectInfo>& AChanges);
    void ConvertDescriptionData(
        const TArrayOfImportValueInfo& AValues, QList<TObjectInfo>& AChanges);
    void ConvertStoreData(const TArrayOfImportValueInfo& AValues, QList<TObjectInfo>& AChanges);
    void ConvertCategoryData(const TArrayOfImportValueInfo& AValues, QList<TObjectInfo>& AChanges);
    void ConvertImageData(const TArrayOfImportValueInfo& AValues, QList<TObjectInfo>& AChanges);
    void ConvertUrlAliasData(const TArrayOfImportValueInfo& AValues, QList<TObjectInfo>& AChanges);
    void ConvertSpecialPriceData(
        const TArrayOfImportValueInfo& AValues, QList<TObjectInfo>& AChanges);
    // ANewProduct: a product the row creates (its texts go to every language).
    void ConvertAttributeData(
        const TArrayOfImportValueInfo& AValues, bool ANewProduct, QList<TObjectInfo>& AChanges);
    // The product option statements of the row (they name the product).
    void ConvertOptionValueData(
        const TArrayOfImportValueInfo& AValues, qint64 AProductID, QStringList& AStatements);

    // Name caches: lower-cased, trimmed keys joined with "|".
    static QString Key(const QStringList& AParts);
    QHash<QString, int> LoadMap(const QString& ASQL, int AIdColumn, const QList<int>& AKeyColumns,
        const QList<int>& ADecodedColumns = {});
    // A class look-up; unset (and a warning) when the title is unknown.
    std::optional<int> LookUpClass(QHash<QString, int>& AMap, bool& ALoaded, const QString& ASQL,
        const QString& AKey, const QString& AWhat, const QString& ATitle);
    void AddWarning(const QString& AText);
    QString CurrentRow() const;

    // The text as the shop stores it in that column (escaped or as it is).
    QString StoredText(const QString& ATable, const QString& AColumn, const QString& AText);

    // Runs one statement at once; the id the server gave the row inserted.
    qint64 InsertNow(const QString& AStatement);
    int AttributeGroupId(const QHash<int, QString>& ANames);
    int CreateAttribute(int AGroup, const QHash<int, QString>& ANames);
    int ImportedAttributesGroup();
    void LoadAttributeCaches();
    void LoadOptionCaches();
    int CreateOption(const QString& AType, int ASortOrder, const QHash<int, QString>& ANames);
    int CreateOptionValue(
        int AOption, const QString& AImage, int ASortOrder, const QHash<int, QString>& ANames);
    QList<int> ShopLanguages();
    // The name of a new row in every shop language: the one ANames gives
    // for the language, else the current language's (else the one of the
    // lowest language id ANames has).
    QHash<int, QString> NamesInEveryLanguage(const QHash<int, QString>& ANames);
    // Writes a new row's description rows, one per shop language with the
    // name NamesInEveryLanguage gives it; AKeyColumns ("option_value_id,
    // option_id") and AKeyValues name the row. Gives the names written.
    QHash<int, QString> WriteNames(const QString& ATable, const QString& AKeyColumns,
        const QString& AKeyValues, const QHash<int, QString>& ANames);

    // The columns of the main and description tables a new row must name
    // (NOT NULL without a default), with the shop's default literal.
    void LoadNewRowDefaults();
    QString SettingValue(const QString& AKey);

    // Created for the current row: remembered until another row uses it.
    enum TCreatedKind { ckAttributeGroup, ckAttribute, ckOption, ckOptionValue };
    void NoteCreated(TCreatedKind AKind, int AID);
    void NoteUsed(TCreatedKind AKind, int AID);
    // The resolvers' and the uploader's lines, with the row.
    void TakeHelperWarnings();

    TModelAgentOfCategories& Categories();
    TModelAgentOfManufacturers& Manufacturers();

    TImportBaseOptions FOptions;
    TImportProductOptions FProductOptions;
    TProductShopSchema FSchema;
    bool FSchemaRead = false;
    bool FSeeded = false;
    TRowState FRow;

    bool FStockStatusLoaded = false;
    bool FMissingNamesLogged = false;  // the warning of new products without names, once a run
    // Per portion, read by BeforeImport: whether the shop stores a column's
    // texts escaped (table and column -> yes), and the language whose
    // category path is taken first; the same for every row.
    QHash<QString, bool> FEscapedColumns;
    int FMasterLanguage = 0;
    QHash<QString, int> FStockStatus;  // language|name
    bool FWeightClassLoaded = false;
    QHash<QString, int> FWeightClassMap;  // language|title
    bool FLengthClassLoaded = false;
    QHash<QString, int> FLengthClassMap;  // language|title
    bool FTaxClassLoaded = false;
    QHash<QString, int> FTaxClassMap;  // title
    bool FStoreMapLoaded = false;
    QHash<QString, int> FStoreMap;  // name
    bool FSpecialPriceClassLoaded = false;
    QHash<QString, int> FSpecialPriceClassMap;  // customer group name

    bool FAttributesLoaded = false;
    QHash<QString, int> FAttributeGroupMap;  // name|language
    QHash<QString, int> FAttributesMap;  // name|language|group
    QHash<QString, int> FAttributeByName;  // name|language, the first in any group
    QHash<int, int> FAttributeGroupOf;  // attribute made in this run -> its group
    int FImportedAttributesGroup = 0;
    bool FOptionsLoaded = false;
    QHash<QString, int> FOptionMap;  // name|language
    QHash<int, TOptionInfo> FOptionInfo;
    QHash<QString, int> FOptionValueMap;  // name|language|option
    QList<int> FLanguages;

    bool FDefaultsLoaded = false;
    QHash<QString, QString> FProductDefaults;  // column -> literal
    QHash<QString, QString> FDescriptionDefaults;
    QSet<QString> FWarned;

    qint64 FRowKey = 0;
    QHash<QPair<int, int>, qint64> FCreatedForRow;  // (kind, id) -> row

    std::unique_ptr<TImportImageUploader> FImageUploader;
    std::unique_ptr<TModelAgentOfCategories> FAgentOfCategories;
    std::unique_ptr<TModelAgentOfManufacturers> FManufacturerMap;
    std::unique_ptr<TImportProductWriter> FModelProductEdit;
};

}  // namespace tb
