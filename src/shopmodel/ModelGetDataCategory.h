#pragma once
// TModelGetDataCategory: the read model of the shop's categories. Besides
// the SELECT (names in a language through category_description, whether a
// category has children or products, its product count, optionally only
// the categories of the active store, the SEO keyword as "keyword") it
// answers tree questions from the rows it has loaded: the path of a category
// (ids and names, top first) and its children, through lookups built on
// first use and rebuilt after every reload. A caller that asks for paths or children loads
// "category_id" and "parent_id" (and the name for paths) without pages.
//
// Parent chains that run in a circle in the stored data end the walk at
// the first id that repeats (the path then holds each id once).
//
// OpenCategoryAssignmentRows reads the rows of the category picker that
// assigns categories or a parent.
// Thread: main thread.

#include "shopmodel/ModelGetDataWithUrlAlias.h"

#include <QtCore/QHash>
#include <QtCore/QList>

#include <memory>

namespace tb {

class TConnectionInfoBase;
class TDataSet;
class TIdList;

class TModelGetDataCategory : public TModelGetDataWithUrlAlias {
public:
    explicit TModelGetDataCategory(QObject* AOwner = nullptr);

    bool FilterByActiveStore() const { return FFilterByActiveStore; }
    void SetFilterByActiveStore(bool A) { FFilterByActiveStore = A; }

    // The path of ACatId: top-level first (AReverce false) or ACatId first.
    void GetCategoryPathId(int ACatId, QList<int>& AIdList, bool AReverce) const;
    // The names of the path joined by "/".
    QString GetCategoryPath(int ACategoryId) const;
    // The children (with ARecursive every descendant, breadth first); false
    // when there are none. A null list gives false.
    bool GetChildCategories(int ACategoryId, QList<int>* AList, bool ARecursive) const;
    bool GetChildCategories(QList<int>* AList, bool ARecursive) const;
    // The shop page of the current record's category.
    QString GetCategoryViewURL() const;
    // True when the last walk met a parent chain that runs in a circle.
    bool CycleSeen() const { return FCycleSeen; }
    // The lookups are built again at their next use (after local edits of the rows).
    void InvalidateLookups() { FLookupsBuilt = false; }

protected:
    QString GetMainTableName() const override;
    QString GetIdFieldName() const override;
    QString GetFieldExpression(TSelectSQLBuilder& ABuilder, const QString& AField) override;
    void DoBeforeBuildSQL(TSelectSQLBuilder& ABuilder, TBuildSQLType ABuildSQLType) override;
    void AfterRefreshQuery() override;

private:
    void EnsureLookups() const;

    bool FFilterByActiveStore = false;
    mutable bool FLookupsBuilt = false;
    mutable bool FCycleSeen = false;
    mutable QHash<int, int> FILParentId;  // category_id -> parent_id
    mutable QHash<int, QList<int>> FILChildCat;  // parent_id -> category_ids
    mutable QHash<int, QString> FILCatName;  // category_id -> name
};

// Every category with its parent, its name in ALanguageId, its top flag and
// an "Assigned" column (0), plus the row -1 "None (make parent)".
std::unique_ptr<TDataSet> OpenCategoryAssignmentRows(TConnectionInfoBase& AShop, int ALanguageId);

}  // namespace tb
