#pragma once
// The catalogue of product fields the older product import and export offer:
// every column of the shop's `product` and `product_description` tables
// (extra columns a shop added show by themselves), the looked-up names of
// the product's classes, and the fixed entries of images, categories,
// stores, attributes, options, special prices and SEO keywords. Fields that
// exist once per shop language are offered per language, labelled
// "name_(en-gb)". Built from the shop's tables at run time. Thread: the
// thread of the engine that uses it.

#include "importexport/FieldsListBase.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace tb {

class TTbConnection;

// The shape of the shop the product import and export adapt to, read from
// its tables once.
struct TProductShopSchema {
    QStringList ProductColumns;  // `product`, in column order
    QStringList DescriptionColumns;  // `product_description`, in column order
    struct TLanguage {
        int ID = 0;
        QString Name;
        QString Code;
    };
    QList<TLanguage> Languages;  // the rows of `language`, as they come
    bool HasUrlAliasKeyword = false;  // `url_alias` with a `keyword` column (before 3.0)
    bool HasSeoUrl = false;  // `seo_url` (3.0)
    // The product option's own value sits in "value" (2.0 on), else "option_value".
    QString ProductOptionValueColumn = QStringLiteral("value");
    // The codes ean, jan, isbn and mpn exist (1.5.4 on).
    bool HasProductCodes = false;

    static TProductShopSchema Read(TTbConnection& AConnection);
};

class TFieldsListProducts : public TFieldsListBase {
public:
    TFieldsListProducts(bool AForExport, TProductShopSchema ASchema);

    void FillFields() override;
    QString GetLanguagesSQL() const override;
    QString GetImportMainIDField() const override { return QStringLiteral("product_id"); }
    // The fields by which import rows are matched to products, comma separated.
    QString GetImportIDFields() const override;

    // The standard columns of `product` (above 1.5.3.1 with the four codes).
    static QStringList StandardProductColumns(bool AWithCodes);

private:
    // Once (language -1) or once per shop language with "_(" + code + ")".
    void AddFieldEntry(const QString& AFieldName, const QString& ATable, const QString& ACaption,
        bool APerLanguage);

    TProductShopSchema FSchema;
};

}  // namespace tb
