#include "importexport/products/engine/ModelAgentOfCategories.h"

#include "db/TbConnection.h"
#include "foundation/Exception.h"
#include "foundation/LogFacade.h"
#include "model/EntityChangeKinds.h"
#include "model/ShopText.h"
#include "platform/mysql/MySqlConnection.h"
#include "platform/mysql/MySqlResult.h"

#include <QtCore/QSet>

namespace tb {

namespace {

// From 1.5.5 on the shop keeps every category's ancestors in category_path.
constexpr int kLastVersionWithoutPaths = 15499;

// What is published when categories change.
TEntityChanges CategoryKinds()
{
    return {kEntityChangeCategory, kEntityChangeCategoriesBulk, kEntityChangeCategoryTree};
}

QString NameKey(int ALangID, const QString& AName)
{
    return QString::number(ALangID) + u'\x1f' + AName.trimmed().toLower();
}

QString IdKey(int ALangID, int AID)
{
    return QString::number(ALangID) + u'\x1f' + QString::number(AID);
}

// The columns of a shop table that must be given a value and have none by
// default, with the value the shop's own forms leave there.
QList<QPair<QString, QString>> RequiredColumns(TTbConnection& AConnection, const QString& ATable)
{
    TMySqlConnection& connection = AConnection.Connection();
    std::unique_ptr<TMySqlResult> rows = connection.query(
        QStringLiteral("SELECT COLUMN_NAME, DATA_TYPE FROM information_schema.COLUMNS "
                       "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = %1 "
                       "AND IS_NULLABLE = 'NO' AND COLUMN_DEFAULT IS NULL "
                       "AND EXTRA NOT LIKE '%auto_increment%' ORDER BY ORDINAL_POSITION")
            .arg(connection.quoteString(
                AConnection.NormalizeSQLTableNames(QStringLiteral("/*PREFIX*/") + ATable))));
    static const QStringList numbers{QStringLiteral("tinyint"), QStringLiteral("smallint"),
        QStringLiteral("mediumint"), QStringLiteral("int"), QStringLiteral("bigint"),
        QStringLiteral("decimal"), QStringLiteral("float"), QStringLiteral("double"),
        QStringLiteral("bit")};
    static const QStringList dates{QStringLiteral("date"), QStringLiteral("datetime"),
        QStringLiteral("timestamp"), QStringLiteral("time")};
    QList<QPair<QString, QString>> result;
    for (qsizetype row = 0; row < rows->rowCount(); ++row) {
        const QString type = rows->text(row, 1).toLower();
        const QString value = numbers.contains(type) ? QStringLiteral("0")
            : dates.contains(type)                   ? QStringLiteral("NOW()")
                                                     : QStringLiteral("''");
        result.append({rows->text(row, 0), value});
    }
    return result;
}

// "INSERT INTO table (columns) VALUES (values)" with the required columns
// that AValues leaves out added.
QString InsertStatement(const QString& ATable, QList<QPair<QString, QString>> AValues,
    const QList<QPair<QString, QString>>& ARequired,
    const QString& AVerb = QStringLiteral("INSERT"))
{
    for (const auto& required : ARequired) {
        bool given = false;
        for (const auto& value : std::as_const(AValues))
            given = given || value.first.compare(required.first, Qt::CaseInsensitive) == 0;
        if (!given)
            AValues.append(required);
    }
    QStringList columns;
    QStringList values;
    for (const auto& value : std::as_const(AValues)) {
        columns.append(TMySqlConnection::quoteIdentifier(value.first));
        values.append(value.second);
    }
    return QStringLiteral("%1 INTO `/*PREFIX*/%2` (%3) VALUES (%4)")
        .arg(AVerb, ATable, columns.join(u','), values.join(u','));
}

}  // namespace

// --- TCategoryPath -----------------------------------------------------------

TCategoryPath::TCategoryPath(TTbConnection& AConnection) : FConnection(AConnection)
{
    Reload();
    PubSubEntityChange()->Subscribe(
        TEntityChangeEvent(this, &TCategoryPath::OnEntitiesChanged), CategoryKinds());
}

TCategoryPath::~TCategoryPath()
{
    PubSubEntityChange()->UnSubscribe(
        TEntityChangeEvent(this, &TCategoryPath::OnEntitiesChanged), CategoryKinds());
}

void TCategoryPath::OnEntitiesChanged(TEntityChanges& AChanges)
{
    if (!AChanges.Intersects(CategoryKinds()))
        return;
    try {
        Reload();
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TCategoryPath.OnEntitiesChanged"));
    }
}

void TCategoryPath::Reload()
{
    std::unique_ptr<TMySqlResult> rows =
        FConnection.Connection().query(FConnection.NormalizeSQLTableNames(
            QStringLiteral("SELECT `category_id`, `parent_id` FROM `/*PREFIX*/category`")));
    FMap.clear();
    for (qsizetype row = 0; row < rows->rowCount(); ++row)
        FMap.insert(rows->text(row, 0).toInt(), rows->text(row, 1).toInt());
}

void TCategoryPath::SetCategory(int ACategoryID, int AParentID)
{
    FMap.insert(ACategoryID, AParentID);
}

void TCategoryPath::RemoveCategory(int ACategoryID)
{
    FMap.remove(ACategoryID);
}

QList<int> TCategoryPath::GetPath(int ACategoryID) const
{
    if (!FMap.contains(ACategoryID))
        return {};
    QList<int> path{ACategoryID};
    QSet<int> seen{ACategoryID};
    int parent = FMap.value(ACategoryID);
    while (parent > 0) {
        if (seen.contains(parent)) {
            LogStr(QStringLiteral("The parents of category %1 come back to category %2; its path "
                                  "ends there")
                       .arg(ACategoryID)
                       .arg(parent),
                QStringLiteral("TCategoryPath.GetPath"));
            break;
        }
        if (!FMap.contains(parent)) {
            LogStr(QStringLiteral("Category %1 has the parent %2, which does not exist")
                       .arg(path.last())
                       .arg(parent),
                QStringLiteral("TCategoryPath.GetPath"));
            return {};
        }
        path.append(parent);
        seen.insert(parent);
        parent = FMap.value(parent);
    }
    return path;
}

QString TCategoryPath::GetSQL(int ACategoryID) const
{
    const QList<int> path = GetPath(ACategoryID);
    if (path.isEmpty())
        return {};
    QStringList tuples;
    for (qsizetype level = 0; level < path.size(); ++level)
        tuples.append(QStringLiteral("(%1, %2, %3)")
                          .arg(ACategoryID)
                          .arg(path.at(path.size() - 1 - level))
                          .arg(level));
    return QStringLiteral("DELETE FROM /*PREFIX*/category_path WHERE category_id = %1; "
                          "INSERT INTO /*PREFIX*/category_path (category_id, path_id, level) "
                          "VALUES %2; ")
        .arg(QString::number(ACategoryID), tuples.join(u','));
}

// --- TModelAgentOfCategories -------------------------------------------------

TModelAgentOfCategories::TModelAgentOfCategories(TTbConnection& AConnection, int AStoreVersion,
    TCategoryIDMethod ACategoryIDMethod, const QString& ASeparator, bool ACreateCategories,
    const QList<int>& AShopLanguages)
    : FConnection(AConnection), FStoreVersion(AStoreVersion), FCategoryIDMethod(ACategoryIDMethod),
      FSeparator(ASeparator), FCreateIfNotFound(ACreateCategories), FShopLanguages(AShopLanguages)
{
    if (FStoreVersion > kLastVersionWithoutPaths)
        FCategryPath = std::make_unique<TCategoryPath>(FConnection);
}

TModelAgentOfCategories::~TModelAgentOfCategories() = default;

void TModelAgentOfCategories::OpenCache()
{
    if (FCacheOpen)
        return;
    // A description without its category row names no category. When the
    // list cannot be read, the error reaches the caller and the next call
    // reads again: resolving (and creating) against an empty list would
    // make every category of the shop anew.
    std::unique_ptr<TMySqlResult> rows =
        FConnection.Connection().query(FConnection.NormalizeSQLTableNames(
            QStringLiteral("SELECT cd.category_id, cd.language_id, cd.name, c.parent_id "
                           "FROM /*PREFIX*/category_description AS cd "
                           "INNER JOIN /*PREFIX*/category AS c ON (c.category_id = cd.category_id) "
                           "ORDER BY cd.category_id, cd.language_id")));
    FCategoriesMap.reserve(size_t(rows->rowCount()));
    for (qsizetype row = 0; row < rows->rowCount(); ++row) {
        AddToCache({rows->text(row, 0).toInt(), rows->text(row, 1).toInt(),
            rows->text(row, 3).toInt(), DecodeShopText(rows->text(row, 2))});
    }
    FCacheOpen = true;
}

void TModelAgentOfCategories::AddToCache(TCachedCategory ACategory)
{
    const qsizetype index = qsizetype(FCategoriesMap.size());
    FByName[NameKey(ACategory.LangID, ACategory.Name)].append(index);
    FById.insert(IdKey(ACategory.LangID, ACategory.ID), index);
    FCategoriesMap.push_back(std::move(ACategory));
}

void TModelAgentOfCategories::RemoveFromCache(const QSet<int>& AIds)
{
    for (auto it = FByName.begin(); it != FByName.end();) {
        it->removeIf(
            [&](qsizetype AIndex) { return AIds.contains(FCategoriesMap[size_t(AIndex)].ID); });
        it = it->isEmpty() ? FByName.erase(it) : std::next(it);
    }
    FById.removeIf(
        [&](const auto& AItem) { return AIds.contains(FCategoriesMap[size_t(AItem.value())].ID); });
}

const QList<qsizetype>* TModelAgentOfCategories::RowsNamed(int ALangID, const QString& AName)
{
    OpenCache();
    const auto found = FByName.constFind(NameKey(ALangID, AName));
    return found == FByName.constEnd() ? nullptr : &found.value();
}

const TModelAgentOfCategories::TCachedCategory* TModelAgentOfCategories::RowOf(
    int ALangID, int ACategoryID)
{
    OpenCache();
    const auto found = FById.constFind(IdKey(ALangID, ACategoryID));
    return found == FById.constEnd() ? nullptr : &FCategoriesMap[size_t(found.value())];
}

QStringList TModelAgentOfCategories::SplitPath(const QString& AText) const
{
    QStringList parts;
    const QStringList segments =
        FSeparator.isEmpty() ? QStringList{AText} : AText.split(FSeparator);
    for (const QString& segment : segments) {
        const QString part = segment.trimmed();
        if (!part.isEmpty())
            parts.append(part);
    }
    return parts;
}

QString TModelAgentOfCategories::ListKey(int ALangID, const QString& AText) const
{
    return QString::number(ALangID) + FSeparator + AText;
}

QString TModelAgentOfCategories::AddedKey(
    int ALangID, const QStringList& AParts, qsizetype ALast) const
{
    return QString::number(ALangID) + FSeparator + AParts.mid(0, ALast + 1).join(FSeparator);
}

void TModelAgentOfCategories::NoteUse(int ACategoryID)
{
    // The created parents above it are used with it: a category is never
    // kept below one that is taken out. A created category's parent was
    // there before it, so the walk ends.
    for (int id = ACategoryID; id > 0; id = FParentOfCreated.value(id, 0)) {
        const auto created = FCreatedForRow.find(id);
        if (created != FCreatedForRow.end() && created.value() != FRow)
            FCreatedForRow.erase(created);
    }
}

QList<int> TModelAgentOfCategories::GetCategoryID(int ALangID, const QString& ACategory)
{
    if (ACategory.trimmed().isEmpty())
        return {-1};
    try {
        switch (FCategoryIDMethod) {
        case cimID: {
            bool ok = false;
            const int id = ACategory.trimmed().toInt(&ok);
            return {ok ? id : -1};
        }
        case cimName:
        case cimPath: {
            const auto cached = FCategoriesList.constFind(ListKey(ALangID, ACategory));
            if (cached != FCategoriesList.constEnd()) {
                NoteUse(cached.value());
                return {cached.value()};
            }
            QList<int> ids = FCategoryIDMethod == cimPath ? GetIDByPath(ALangID, ACategory)
                                                          : GetIDByName(ALangID, ACategory);
            return ids.isEmpty() ? QList<int>{-1} : ids;
        }
        }
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TModelAgentOfCategories.GetCategoryID"));
        FWarnings.append(QStringLiteral("The category \"%1\" could not be resolved: %2")
                             .arg(ACategory, ExceptionText(e)));
    }
    return {-1};
}

QList<int> TModelAgentOfCategories::GetIDByPath(int ALangID, const QString& ACategory)
{
    const QStringList parts = SplitPath(ACategory);
    if (parts.isEmpty())
        return {};
    const qsizetype k = parts.size() - 1;
    if (const QList<qsizetype>* candidates = RowsNamed(ALangID, parts.at(k))) {
        for (qsizetype index : *candidates) {
            const TCachedCategory& candidate = FCategoriesMap[size_t(index)];
            int parent = candidate.ParentID;
            bool matches = true;
            for (qsizetype i = k - 1; matches && i >= 0; --i) {
                const TCachedCategory* row = RowOf(ALangID, parent);
                if (row && row->Name == parts.at(i)) {
                    parent = row->ParentID;
                    continue;
                }
                // A category this run created is known by its path too.
                const auto added = FAddedCategoriesInfo.constFind(AddedKey(ALangID, parts, i));
                matches = added != FAddedCategoriesInfo.constEnd() && added->ID == parent;
                if (matches)
                    parent = added->ParentID;
            }
            if (!matches)
                continue;
            NoteUse(candidate.ID);
            FCategoriesList.insert(ListKey(ALangID, ACategory), candidate.ID);
            return {candidate.ID};
        }
    }
    if (!FCreateIfNotFound)
        return {};
    int parent = 0;
    bool createFromHere = false;
    for (qsizetype j = 0; j <= k; ++j) {
        const QString key = AddedKey(ALangID, parts, j);
        if (!createFromHere) {
            bool found = false;
            if (const QList<qsizetype>* rows = RowsNamed(ALangID, parts.at(j)))
                for (qsizetype index : *rows)
                    if (FCategoriesMap[size_t(index)].ParentID == parent) {
                        parent = FCategoriesMap[size_t(index)].ID;
                        NoteUse(parent);
                        found = true;
                        break;
                    }
            if (!found) {
                const auto added = FAddedCategoriesInfo.constFind(key);
                if (added != FAddedCategoriesInfo.constEnd() && added->ParentID == parent) {
                    parent = added->ID;
                    NoteUse(parent);
                    found = true;
                }
            }
            if (found) {
                if (j == k) {
                    FCategoriesList.insert(ListKey(ALangID, ACategory), parent);
                    return {parent};
                }
                continue;
            }
            createFromHere = true;
        }
        const int id = CreateCategory(ALangID, parent, parts.at(j));
        if (id <= 0)
            return {};
        FAddedCategoriesInfo.insert(key, {id, parent});
        parent = id;
        if (j == k) {
            FCategoriesList.insert(ListKey(ALangID, ACategory), id);
            return {id};
        }
    }
    return {};
}

QList<int> TModelAgentOfCategories::GetIDByName(int ALangID, const QString& ACategory)
{
    QList<int> ids;
    if (const QList<qsizetype>* rows = RowsNamed(ALangID, ACategory))
        for (qsizetype index : *rows)
            if (!ids.contains(FCategoriesMap[size_t(index)].ID)) {
                ids.append(FCategoriesMap[size_t(index)].ID);
                NoteUse(ids.last());
            }
    if (!ids.isEmpty() || !FCreateIfNotFound)
        return ids;
    const int id = CreateCategory(ALangID, 0, ACategory.trimmed());
    if (id <= 0)
        return {};
    FCategoriesList.insert(ListKey(ALangID, ACategory), id);
    return {id};
}

const QList<QPair<QString, QString>>& TModelAgentOfCategories::RequiredColumnsOf(
    const QString& ATable)
{
    auto found = FRequiredColumns.find(ATable);
    if (found == FRequiredColumns.end())
        found = FRequiredColumns.insert(ATable, RequiredColumns(FConnection, ATable));
    return found.value();
}

bool TModelAgentOfCategories::HasMetaTitle()
{
    if (FMetaTitle < 0) {
        TMySqlConnection& connection = FConnection.Connection();
        std::unique_ptr<TMySqlResult> rows = connection.query(
            QStringLiteral("SELECT COUNT(*) FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = "
                           "DATABASE() AND TABLE_NAME = %1 AND COLUMN_NAME = 'meta_title'")
                .arg(connection.quoteString(FConnection.NormalizeSQLTableNames(
                    QStringLiteral("/*PREFIX*/category_description")))));
        FMetaTitle = rows->rowCount() > 0 && rows->text(0, 0).toInt() > 0 ? 1 : 0;
    }
    return FMetaTitle == 1;
}

QString TModelAgentOfCategories::DescriptionInsert(
    int ACategoryID, int ALangID, const QString& AName)
{
    const QString name = FConnection.Connection().quoteString(EscapeShopText(AName));
    QList<QPair<QString, QString>> description{
        {QStringLiteral("category_id"), QString::number(ACategoryID)},
        {QStringLiteral("language_id"), QString::number(ALangID)}, {QStringLiteral("name"), name}};
    if (HasMetaTitle())
        description.append({QStringLiteral("meta_title"), name});
    return InsertStatement(QStringLiteral("category_description"), description,
        RequiredColumnsOf(QStringLiteral("category_description")));
}

int TModelAgentOfCategories::CreateCategory(int ALangID, int AParentID, const QString& AName)
{
    TMySqlConnection& connection = FConnection.Connection();
    const auto run = [&](const QString& ASQL) {
        connection.execute(FConnection.NormalizeSQLTableNames(ASQL));
    };
    int id = -1;
    try {
        // What the shop's admin writes for a new category with only a name.
        run(InsertStatement(QStringLiteral("category"),
            {{QStringLiteral("image"), QStringLiteral("''")},
                {QStringLiteral("parent_id"), QString::number(AParentID)},
                {QStringLiteral("top"), QStringLiteral("1")},
                {QStringLiteral("column"), QStringLiteral("1")},
                {QStringLiteral("sort_order"), QStringLiteral("0")},
                {QStringLiteral("status"), QStringLiteral("1")},
                {QStringLiteral("date_added"), QStringLiteral("NOW()")},
                {QStringLiteral("date_modified"), QStringLiteral("NOW()")}},
            RequiredColumnsOf(QStringLiteral("category"))));
        id = int(connection.lastInsertId());
        if (id <= 0)
            throw Exception(QStringLiteral("the server gave the new category no id"));
        // The admin's form has a name for every language; the other
        // languages get this one until the file gives theirs (WriteName).
        QList<int> languages = FShopLanguages;
        if (!languages.contains(ALangID))
            languages.prepend(ALangID);
        for (int language : std::as_const(languages))
            run(DescriptionInsert(id, language, AName));
        run(QStringLiteral("INSERT IGNORE INTO /*PREFIX*/category_to_store (category_id, "
                           "store_id) VALUES (%1, 0)")
                .arg(id));
        // The admin's form posts the default store's layout (none).
        run(QStringLiteral("INSERT IGNORE INTO /*PREFIX*/category_to_layout (category_id, "
                           "store_id, layout_id) VALUES (%1, 0, 0)")
                .arg(id));
        if (FCategryPath) {
            FCategryPath->SetCategory(id, AParentID);
            const QString paths = FCategryPath->GetSQL(id);
            if (paths.isEmpty())
                throw Exception(QStringLiteral("the category's path could not be made"));
            connection.executeScript(FConnection.NormalizeSQLTableNames(paths));
        }
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TModelAgentOfCategories.CreateCategory"));
        FWarnings.append(QStringLiteral("The category \"%1\" could not be created: %2")
                             .arg(AName, ExceptionText(e)));
        if (id > 0)
            DeleteCategories(QString::number(id));
        return -1;
    }
    FCreatedForRow.insert(id, FRow);
    FParentOfCreated.insert(id, AParentID);
    // Known to the cache from now on, so that another spelling of its name
    // (letter case) finds it as it finds the shop's own categories.
    AddToCache({id, ALangID, AParentID, AName});
    return id;
}

void TModelAgentOfCategories::DeleteCategories(const QString& AIdList)
{
    if (FCategryPath)
        for (const QString& id : AIdList.split(u','))
            FCategryPath->RemoveCategory(id.toInt());
    // One by one: a table a shop lacks stops no other delete.
    for (const char* table : {"category", "category_description", "category_to_store",
             "category_to_layout", "category_path"}) {
        if (FCategryPath == nullptr && QLatin1String(table) == QLatin1String("category_path"))
            continue;
        try {
            FConnection.Connection().execute(FConnection.NormalizeSQLTableNames(
                QStringLiteral("DELETE FROM /*PREFIX*/%1 WHERE category_id IN (%2)")
                    .arg(QLatin1String(table), AIdList)));
        } catch (const std::exception& e) {
            LogException(e, QStringLiteral("TModelAgentOfCategories.DeleteCategories"));
        }
    }
}

QList<int> TModelAgentOfCategories::GetMasterCategoryId(
    int AMasterLangID, const QString& AMasterCategory, const QString& ACategory, int ALangID)
{
    const QList<int> ids = GetCategoryID(AMasterLangID, AMasterCategory);
    if (ACategory.trimmed().isEmpty() || ALangID == AMasterLangID)
        return ids;
    switch (FCategoryIDMethod) {
    case cimID:
        break;
    case cimName: {
        const auto created = FCategoriesList.constFind(ListKey(AMasterLangID, AMasterCategory));
        if (created != FCategoriesList.constEnd())
            WriteName(created.value(), ALangID, ACategory.trimmed());
        break;
    }
    case cimPath: {
        const QStringList master = SplitPath(AMasterCategory);
        const QStringList other = SplitPath(ACategory);
        for (qsizetype i = std::min(master.size(), other.size()) - 1; i >= 0; --i) {
            const auto added = FAddedCategoriesInfo.constFind(AddedKey(AMasterLangID, master, i));
            if (added != FAddedCategoriesInfo.constEnd())
                WriteName(added->ID, ALangID, other.at(i));
        }
        break;
    }
    }
    return ids;
}

void TModelAgentOfCategories::WriteName(int ACategoryID, int ALangID, const QString& AName)
{
    const QString written = IdKey(ALangID, ACategoryID) + u'\x1f' + AName;
    if (FWrittenNames.contains(written))
        return;
    try {
        FConnection.Connection().execute(
            FConnection.NormalizeSQLTableNames(DescriptionInsert(ACategoryID, ALangID, AName)
                + (HasMetaTitle()
                        ? QStringLiteral(" ON DUPLICATE KEY UPDATE `name` = VALUES(`name`), "
                                         "`meta_title` = VALUES(`meta_title`)")
                        : QStringLiteral(" ON DUPLICATE KEY UPDATE `name` = VALUES(`name`)"))));
        FWrittenNames.insert(written);
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TModelAgentOfCategories.WriteName"));
        FWarnings.append(QStringLiteral("The name \"%1\" of category %2 could not be written: %3")
                             .arg(AName, QString::number(ACategoryID), ExceptionText(e)));
    }
}

void TModelAgentOfCategories::BeginRow(int ARow)
{
    FRow = ARow;
}

void TModelAgentOfCategories::DropRowEntries(int ARow)
{
    QSet<int> dropped;
    for (auto it = FCreatedForRow.begin(); it != FCreatedForRow.end();)
        if (it.value() == ARow) {
            dropped.insert(it.key());
            it = FCreatedForRow.erase(it);
        } else {
            ++it;
        }
    if (dropped.isEmpty())
        return;
    for (int id : std::as_const(dropped))
        FParentOfCreated.remove(id);
    FCategoriesList.removeIf([&](const auto& AItem) { return dropped.contains(AItem.value()); });
    FAddedCategoriesInfo.removeIf(
        [&](const auto& AItem) { return dropped.contains(AItem.value().ID); });
    RemoveFromCache(dropped);
    QStringList ids;
    for (int id : std::as_const(dropped))
        ids.append(QString::number(id));
    DeleteCategories(ids.join(u','));
}

QStringList TModelAgentOfCategories::TakeWarnings()
{
    return std::exchange(FWarnings, {});
}

}  // namespace tb
