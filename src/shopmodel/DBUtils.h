#pragma once
// The shop's SQL utilities (IDBUtils): deleting categories and products with
// every row that refers to them, each delete as one script; detaching the
// children of categories that go; deleting the products of categories; and
// rebuilding category_path, the table of every category's path from its
// top-level category (level 0) down to itself. One object per connection
// information, made by the class RegisterDBUtils registers at start.
//
// Paths are walked over the categories as the server has them at the call;
// a parent chain that runs in a circle ends at the first repeated id, so a
// broken tree never hangs a rebuild. Ids reach SQL only as integers.
// Thread: main thread.

#include "model/ConnectionInfoComponent.h"
#include "model/OCDBUtilsInterfaces.h"

#include <QtCore/QList>

namespace tb {

class TModelGetDataCategory;

// One row of category_path: the category, one category on its path, and
// that category's level (0 for the top-level one).
struct TCategoryPathItem {
    qint32 Id = 0;
    qint32 PathId = 0;
    qint32 Level = 0;
    friend bool operator==(const TCategoryPathItem&, const TCategoryPathItem&) = default;
};
using TCategoryPathList = QList<TCategoryPathItem>;

class TOcDbUtilsBase : public TOCComponent, public virtual IDBUtilsBase {
public:
    explicit TOcDbUtilsBase(QObject* AOwner) : TOCComponent(AOwner) { }
    QString GetDeleteSql(const QString& ATableName, const QString& ACondition) override;

protected:
    // The keyword table of the shop (seo_url, else url_alias); empty for none.
    QString UrlAliasTable() const;
    bool HasTable(const QString& ATableName) const;
    // Runs a script of statements joined by ";" (nothing for an empty one).
    // Throws ESqlScriptError naming the failing statement.
    void ExecuteScript(const QStringList& AStatements);
};

class TOcDBUtilsCategories : public TOcDbUtilsBase, public IDBUtilsCategories {
public:
    explicit TOcDBUtilsCategories(QObject* AOwner) : TOcDbUtilsBase(AOwner) { }

    // The children of the categories become top-level categories; their
    // paths and those of their descendants are rebuilt. Publishes
    // kEntityChangeCategoriesBulk.
    void RemoveParenthood(const TIdList& AIdList) override;
    // The categories and their descriptions, stores, layouts, coupon and
    // product links, filters, paths and keywords, in one script.
    void Delete(const TIdList& AIdList) override;
    // The paths of the categories and of all their descendants. Ids that
    // are no category (deleted meanwhile) only lose their path rows. A shop
    // without category_path is left as it is.
    void Rebuild(const TIdList& AIdList) override;

    // The path rows of a category and of every descendant, as the server
    // has the categories now.
    TCategoryPathList GetCategoryPathList(int AId);

private:
    // Every category with its parent (no pages).
    std::unique_ptr<TModelGetDataCategory> LoadCategories();
    static void AppendPathItems(
        const TModelGetDataCategory& ACategories, int AId, TCategoryPathList& AItems);
};

class TOcDBUtilsProducts : public TOcDbUtilsBase, public IDBUtilsProducts {
public:
    explicit TOcDBUtilsProducts(QObject* AOwner) : TOcDbUtilsBase(AOwner) { }

    // The products of any of the categories; nothing when they hold none.
    void DeleteAssigned(const TIdList& ACategoryIdList) override;
    // The products with the rows of every product table, the related-product
    // rows that name them and their keywords; nothing for an empty list.
    void Delete(const TIdList& AIdList) override;
};

class TOcDbUtils : public TOcDbUtilsBase, public IDBUtils {
public:
    explicit TOcDbUtils(QObject* AOwner);
    ~TOcDbUtils() override;

    IDBUtilsCategories& GetCategories() override { return *FCategories; }
    IDBUtilsProducts& GetProducts() override { return *FProducts; }
    TOcDBUtilsCategories& Categories() const { return *FCategories; }

private:
    TOcDBUtilsCategories* FCategories;
    TOcDBUtilsProducts* FProducts;
};

// Registers TOcDbUtils as the class every shop connection makes its
// utilities of (the program calls it at start, the tests before they connect).
void RegisterDBUtils();

}  // namespace tb
