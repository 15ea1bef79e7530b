/*
 * Builds a two-level edit tree: a product root that creates one description model per store
 * language, each bound to the language passed to its constructor. The description model puts that
 * language both into its select and into the ids of each change, so reading and writing address
 * the same row. New products get fixed dates, which keeps test runs repeatable.
 */
#pragma once
// A product edit-model tree the way the catalogue's editors are built: the
// product table as root with one description child per store language
// (keyed by product and language).

#include "db/SelectSQLBuilder.h"
#include "model/SharedModelEditDataBase.h"

#include <QtCore/QDateTime>

namespace tb::modeltest {

class ProductDescriptionEditModel : public tb::TSharedModelEditDataBase {
public:
    ProductDescriptionEditModel(QObject* AOwner, const QVariant& ALanguage)
        : TSharedModelEditDataBase(AOwner, ALanguage)
    {
    }

protected:
    QString GetIdFieldName() const override { return QStringLiteral("product_id"); }
    QString GetMainTableName() const override { return QStringLiteral("product_description"); }
    void BuildSelectSQL(tb::TSelectSQLBuilder& ABuilder) override
    {
        // The base builds the select first, then the language narrows it; without the condition
        // the descriptions of the other languages would be read as well.
        TSharedModelEditDataBase::BuildSelectSQL(ABuilder);
        ABuilder.AddWhereCondition(QStringLiteral("t"), QStringLiteral("language_id"), Language());
    }
    bool InitDataChange(tb::TDataChangeOperator& AChange) override
    {
        TSharedModelEditDataBase::InitDataChange(AChange);
        // The product id alone does not name a description row, so the language is added as a
        // second id beside what the base sets up.
        AChange.AddID(QStringLiteral("language_id"), Language(), tb::OneIdCondition());
        return true;
    }
};

class ProductEditModel : public tb::TSharedModelEditDataBase {
public:
    ProductEditModel(QObject* AOwner, const QVariant& ALanguage)
        : TSharedModelEditDataBase(AOwner, ALanguage)
    {
    }
    // Empty until CreateChildModels has run.
    QList<ProductDescriptionEditModel*> descriptions;

protected:
    QString GetIdFieldName() const override { return QStringLiteral("product_id"); }
    QString GetMainTableName() const override { return QStringLiteral("product"); }
    QString GetCaptionFieldName() const override { return QStringLiteral("model"); }
    void CreateChildModels() override
    {
        descriptions = CreateLanguageChildren<ProductDescriptionEditModel>();
    }
    void InitNewRecord() override
    {
        // Columns the shop's schema has no default for.
        const QDateTime now(QDate(2024, 1, 2), QTime(3, 4, 5));
        SetFieldValue(QStringLiteral("date_added"), now);
        SetFieldValue(QStringLiteral("date_modified"), now);
    }
};

}  // namespace tb::modeltest
