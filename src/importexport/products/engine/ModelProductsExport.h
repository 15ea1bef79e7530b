#pragma once
// TModelProductsExport: the product export of the older export engine. The
// chosen fields are grouped by the container of their table; each container
// reads its rows for a portion of product ids (the main row from `product`,
// descriptions per language, images, attributes and options per product,
// the class look-ups by the main row's keys, stores, special prices,
// categories as paths, SEO keywords) and the engine writes one row per
// product. Cells of several values are joined with the multi-value
// separator, category paths with it doubled. Texts the shop keeps escaped
// are written as they were typed.
//
// A value that itself holds the separator cannot be read back as written:
// it is exported unchanged and listed in ExportWarnings() (up to
// kMaxWarningsPerField products per field, then one line counts the rest),
// as is a category whose parents lead back to itself (its path ends where
// the loop starts).
// Thread: one thread at a time (the connection's).

#include "importexport/ModelBaseExport.h"
#include "importexport/products/engine/FieldsListProducts.h"

#include <QtCore/QMap>
#include <QtCore/QSet>

#include <memory>

namespace tb {

struct TExportProductsOptions : TExportBaseOptions {
    // "1": images as full web addresses under the profile's store URL.
    QString ImageExportMethod = QStringLiteral("0");
};

// What the product containers share during one export.
struct TProductExportContext {
    bool ImageExportMethodIsFull = false;
    QString StoreUrl;
    QString ShopFolder;
    QString Separator = QStringLiteral("|");
    QList<TProductShopSchema::TLanguage> Languages;
    QString ProductOptionValueColumn = QStringLiteral("value");
    // A cell of that field (DB name, language) of that product holds the separator.
    std::function<void(TExportCustomContainer*, const QString&, int, qint64)> OnSeparatorInValue;
    std::function<void(const QString&)> OnWarning;
};

class TModelProductsExport : public TModelBaseExport {
public:
    // Products listed per field whose value holds the separator; the rest are counted.
    static constexpr int kMaxWarningsPerField = 1000;

    TModelProductsExport();
    ~TModelProductsExport() override;

    TExportBaseOptions& GetBaseOptions() override { return FOptions; }
    TExportProductsOptions& Options() { return FOptions; }

    TExportResult ExecuteExport() override;
    QStringList ExportWarnings() const override { return FWarnings; }

    // The shop's shape as the last field list read it.
    const TProductShopSchema& Schema() const { return FSchema; }

protected:
    void PrepareContainers(QHash<TExportCustomContainer*, QStringList>& AFields) override;
    void OpenContainer(TExportCustomContainer& AContainer, const QStringList& AFields) override;
    void ClearMainContainer() override;
    // Not over the bridge, whose statements take their own path.
    bool CanFetchAhead() override;
    QString GetAllIDsCountSQL() override;
    QString GetIDsAboveSQL(qint64 AAboveID, int ACount) override;

private:
    class TMainContainer;
    class TTextContainer;
    class TLanguageTextContainer;
    class TMultiValueContainer;
    class TCategoryContainer;
    class TAttributeContainer;
    class TOptionValueContainer;

    QString PortionFilter(const QString& AColumn = QStringLiteral("product_id")) const;
    // " AND language_id IN (...)" of the languages of the chosen fields of
    // AContainer; blank when one of them has no language.
    QString ChosenLanguagesFilter(TExportCustomContainer& AContainer) const;
    void AddSeparatorWarning(
        TExportCustomContainer* AContainer, const QString& AField, int ALanguageID, qint64 AID);
    void AddWarning(const QString& AText);
    // One line per field whose products past kMaxWarningsPerField were only counted.
    void AddNotListedWarnings();

    TExportProductsOptions FOptions;
    TProductShopSchema FSchema;
    bool FSchemaRead = false;
    TProductExportContext FContext;
    QStringList FWarnings;
    QSet<QString> FWarned;
    struct TFieldWarnings {
        qint64 LastID = 0;
        int Listed = 0;
        int NotListed = 0;
    };
    QMap<QString, TFieldWarnings> FFieldWarnings;  // by field label

    std::unique_ptr<TMainContainer> FMain;
    std::unique_ptr<TLanguageTextContainer> FDescription;
    std::unique_ptr<TAttributeContainer> FAttribute;
    std::unique_ptr<TOptionValueContainer> FOptionValue;
    std::unique_ptr<TMultiValueContainer> FImages;
    std::unique_ptr<TLanguageTextContainer> FStockStatus;
    std::unique_ptr<TLanguageTextContainer> FLengthClass;
    std::unique_ptr<TLanguageTextContainer> FWeightClass;
    std::unique_ptr<TTextContainer> FManufacturer;
    std::unique_ptr<TTextContainer> FTaxClass;
    std::unique_ptr<TMultiValueContainer> FStores;
    std::unique_ptr<TMultiValueContainer> FSpecialPrice;
    std::unique_ptr<TCategoryContainer> FCategories;
    std::unique_ptr<TTextContainer> FSEOKeyWords;
};

}  // namespace tb
