#pragma once
// The categories an import file names, turned into the shop's category ids:
// a path of names from the root down (Clothes|Men|Shirts with "|" as the
// separator), one name (every category of that name), or an id. What is
// resolved is remembered for the run; missing categories are created when
// allowed, each with the rows the shop's admin writes for a category with
// only a name (category, a category_description row for every shop language,
// category_to_store for the default store, category_to_layout) and, from
// store version 1.5.5 on, its category_path rows.
//
// Names are compared with the shop's stored texts read back as typed
// (model/ShopText.h), the last name of a path and a single name without
// regard to letter case, the names above it exactly; a category created in
// the run is found like the shop's own. Names are written in the form the
// shop's admin stores them,
// as literals of the connection's own escaping. A new category's id is the
// one the server gives its INSERT, so a category added in the shop's admin
// during the run never collides with it. A creation that fails gives no id
// (the result stays -1) and leaves a warning for the caller's log.
//
// The import works row by row: BeginRow names the row the next calls are
// for, and DropRowEntries, for a row that was rejected, takes the
// categories that row created out of the shop again (the shop's tables may
// not roll back) and forgets them. A category that a later row has used
// already stays, and with it the created categories above it.
// Thread: the connection's.

#include "foundation/PubSubEntityChange.h"
#include "importexport/products/engine/ProductImportModelSlot.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>
#include <vector>

namespace tb {

class TTbConnection;

// The parent links of every category and the category_path rows they give;
// loaded again whenever categories are published as changed.
class TCategoryPath {
public:
    // Loads the parent of every category of the shop.
    explicit TCategoryPath(TTbConnection& AConnection);
    ~TCategoryPath();
    TCategoryPath(const TCategoryPath&) = delete;
    TCategoryPath& operator=(const TCategoryPath&) = delete;

    // Loads the map again from the shop.
    void Reload();
    // Records or replaces the parent of a category.
    void SetCategory(int ACategoryID, int AParentID);
    // Forgets a category recorded by SetCategory.
    void RemoveCategory(int ACategoryID);
    // The category, its parent, the parent's parent ... up to the first
    // parent of 0 or less. An unknown id gives an empty path; a chain that
    // comes back to a category already on the path is cut there.
    QList<int> GetPath(int ACategoryID) const;
    // The statements that rewrite the category's category_path rows (the
    // root at level 0, the category itself at the highest level); empty when
    // its path is empty.
    QString GetSQL(int ACategoryID) const;

private:
    void OnEntitiesChanged(TEntityChanges& AChanges);

    TTbConnection& FConnection;
    QHash<int, int> FMap;
};

struct TCategoryInfo {
    int ID = 0;
    int ParentID = 0;
};

class TModelAgentOfCategories {
public:
    // AStoreVersion as the connection info gives it (1.5.5.0 is 15500);
    // AShopLanguages the ids of the shop's languages, each of which a new
    // category is given its name in (the language it is named in is added
    // when missing).
    TModelAgentOfCategories(TTbConnection& AConnection, int AStoreVersion,
        TCategoryIDMethod ACategoryIDMethod, const QString& ASeparator, bool ACreateCategories,
        const QList<int>& AShopLanguages);
    ~TModelAgentOfCategories();
    TModelAgentOfCategories(const TModelAgentOfCategories&) = delete;
    TModelAgentOfCategories& operator=(const TModelAgentOfCategories&) = delete;

    TCategoryIDMethod CategoryIDMethod() const { return FCategoryIDMethod; }
    const QString& Separator() const { return FSeparator; }
    bool CreateIfNotFound() const { return FCreateIfNotFound; }

    // The ids of a category text in a language; [-1] when none is found (an
    // element of 0 or less stands for no category).
    QList<int> GetCategoryID(int ALangID, const QString& ACategory);
    // Resolves the master-language text as GetCategoryID does, then gives
    // the categories this resolver created for it their names in ALangID,
    // taken from ACategory level by level.
    QList<int> GetMasterCategoryId(
        int AMasterLangID, const QString& AMasterCategory, const QString& ACategory, int ALangID);

    // The import's rows (any number that names the row, its line for
    // instance): the categories created for ARow and used by no other row
    // are deleted again and forgotten by DropRowEntries.
    void BeginRow(int ARow);
    void DropRowEntries(int ARow);

    // Warnings since the last call (a failed creation, with the name and the
    // server's reason), for the caller to log with its row.
    QStringList TakeWarnings();

private:
    struct TCachedCategory {
        int ID = 0;
        int LangID = 0;
        int ParentID = 0;
        QString Name;  // as typed
    };

    void OpenCache();
    void AddToCache(TCachedCategory ACategory);
    void RemoveFromCache(const QSet<int>& AIds);
    QList<int> GetIDByPath(int ALangID, const QString& ACategory);
    QList<int> GetIDByName(int ALangID, const QString& ACategory);
    QStringList SplitPath(const QString& AText) const;
    QString ListKey(int ALangID, const QString& AText) const;
    QString AddedKey(int ALangID, const QStringList& AParts, qsizetype ALast) const;
    const QList<qsizetype>* RowsNamed(int ALangID, const QString& AName);
    const TCachedCategory* RowOf(int ALangID, int ACategoryID);
    // The new category's id, or -1 (with a warning) when it was not created.
    int CreateCategory(int ALangID, int AParentID, const QString& AName);
    // Deletes the categories (ids as "1,2") with every row the creation wrote.
    void DeleteCategories(const QString& AIdList);
    // The INSERT of a category_description row (name and, where the shop
    // has it, meta title; the columns the shop requires empty).
    QString DescriptionInsert(int ACategoryID, int ALangID, const QString& AName);
    void WriteName(int ACategoryID, int ALangID, const QString& AName);
    bool HasMetaTitle();
    const QList<QPair<QString, QString>>& RequiredColumnsOf(const QString& ATable);

    TTbConnection& FConnection;
    int FStoreVersion = 0;
    TCategoryIDMethod FCategoryIDMethod = cimPath;
    QString FSeparator;
    bool FCreateIfNotFound = false;
    QList<int> FShopLanguages;

    bool FCacheOpen = false;
    std::vector<TCachedCategory> FCategoriesMap;
    QHash<QString, QList<qsizetype>> FByName;  // language + trimmed lower-case name
    QHash<QString, qsizetype> FById;  // language + id
    QHash<QString, int> FCategoriesList;
    QHash<QString, TCategoryInfo> FAddedCategoriesInfo;
    std::unique_ptr<TCategoryPath> FCategryPath;
    int FMetaTitle = -1;  // -1 unknown, 0 no, 1 yes
    QHash<QString, QList<QPair<QString, QString>>> FRequiredColumns;
    QSet<QString> FWrittenNames;  // other-language names written this run

    // The row the calls are for, and the categories created for each row
    // that no other row has used yet.
    void NoteUse(int ACategoryID);
    int FRow = -1;
    QHash<int, int> FCreatedForRow;  // category id to row
    QHash<int, int> FParentOfCreated;  // category id to parent, for those created
    QStringList FWarnings;
};

}  // namespace tb
