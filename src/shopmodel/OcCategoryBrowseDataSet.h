#pragma once
// The list of the category browse dialog: the sub-categories and products
// of the open category in one result (categories first, a UNION over the
// products), or those of any level whose names contain a text, or the
// "suggested" ones: categories holding a product, and products, whose
// attribute named like a filter group carries the filter's name as text.
// Every text of the user or of the shop enters the statement as an escaped
// string literal.
// Thread: main thread.

#include "model/OCModelGetDataBase.h"

#include <memory>

namespace tb {

// What the list shows.
struct TCategoryBrowseFilter {
    int ParentId = 0;
    QString FilterByName;
    QString AttributeName;
    QString AttributeValue;
    bool ShowSuggestedCategories = false;
    bool SHowSuggestedProducts = false;
};

// The row kinds.
inline const QString& BrowseKindCategory()
{
    static const QString s = QStringLiteral("CATEGORY");
    return s;
}
inline const QString& BrowseKindProduct()
{
    static const QString s = QStringLiteral("PRODUCT");
    return s;
}

class TOcCategoryBrowseDataSet : public TOCModelGetDataBase {
public:
    explicit TOcCategoryBrowseDataSet(QObject* AOwner = nullptr);
    ~TOcCategoryBrowseDataSet() override;

    TCategoryBrowseFilter& Filter() { return FFilter; }
    // The current row.
    int Id() const;
    int ParentId() const;
    QString Name() const;
    QString Kind() const;
    // A product's image path ("CATEGORY_THUMB" for a category).
    QString Thumbnail() const;
    bool HasChild() const;

protected:
    QString GetMainTableName() const override { return ci().tnCategory(); }
    QString GetIdFieldName() const override { return ci().fnCategory_CategoryId(); }
    void AddSelectField(TSelectSQLBuilder& ABuilder, const QString& AField) override;
    void DoBeforeBuildSQL(TSelectSQLBuilder& ABuilder, TBuildSQLType ABuildSQLType) override;
    void AfterBuildSQL(TSelectSQLBuilder& ABuilder, TBuildSQLType ABuildSQLType) override;

private:
    bool SuggestionMode() const
    {
        return FFilter.ShowSuggestedCategories || FFilter.SHowSuggestedProducts;
    }
    // The joins of a product's attribute named like the group with the
    // filter's name as its text, on AProductAlias.product_id.
    void AddAttributeJoins(
        TSelectSQLBuilder& ABuilder, const QString& AProductAlias, int ALanguage);
    int Language() const;

    TCategoryBrowseFilter FFilter;
    std::unique_ptr<TSelectSQLBuilder> FUnionSqlB;
};

// A LIKE condition: AExpression contains AText, every character of which
// (quotes, backslashes, "%" and "_" too) matches itself.
QString BrowseNameContains(
    const QString& AExpression, const QString& AText, const ISqlLiteralRenderer& ARenderer);

}  // namespace tb
