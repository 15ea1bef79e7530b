/*
 * Keeps the list of stored queries that matches the ".sql" files of one folder, and holds the
 * single manager the program shares. Refresh rebuilds the list from the folder, while adding,
 * renaming and deleting go through the query objects, which touch the files, and then adjust the
 * list. These paths end in Changed, which tells the registered listeners. Creating queries and
 * relations is left to the derived class, so the base constructor only prepares the folder and
 * Initialize has to run from a derived constructor.
 */
#include "sqltools/CustomSqlManager.h"

#include "foundation/DataFolder.h"
#include "foundation/LogFacade.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>

#include <map>

namespace tb {

namespace {

std::unique_ptr<TCustomSqlManagerBase>& CustomSqlManagerSlot()
{
    static std::unique_ptr<TCustomSqlManagerBase> manager;
    return manager;
}

// Raised whenever the shared manager is created or replaced, so code that kept a pointer to it or
// its queries can tell that the pointer is stale.
int& CustomSqlManagerGenerationSlot()
{
    static int generation = 0;
    return generation;
}

}  // namespace

// cleanPath drops a trailing slash, so "data/Custom_SQL" and "data/Custom_SQL/" both become
// "data/Custom_SQL/" and a file name can be appended directly. A folder that cannot be used does
// not throw here: the reason is kept in FFolderError, Refresh then lists nothing and AddCustomSql
// throws that text.
TCustomSqlManagerBase::TCustomSqlManagerBase(const QString& ADirectory)
    : FDirectory(QDir::cleanPath(ADirectory) + u'/')
{
    const QFileInfo folder(QDir::cleanPath(ADirectory));
    if (folder.exists() && !folder.isDir())
        FFolderError =
            QStringLiteral("\"%1\" is a file, not a folder: no Custom SQL can be kept there")
                .arg(QDir::toNativeSeparators(folder.absoluteFilePath()));
    else if (!folder.exists() && !QDir().mkpath(folder.absoluteFilePath()))
        FFolderError = QStringLiteral("The folder \"%1\" cannot be created")
                           .arg(QDir::toNativeSeparators(folder.absoluteFilePath()));
}

TCustomSqlManagerBase::~TCustomSqlManagerBase() = default;

void TCustomSqlManagerBase::Initialize()
{
    // The relations come first because each query created by Refresh is handed the relation list
    // and reads its relation from its file.
    InitRelationInfos();
    Refresh();
}

void TCustomSqlManagerBase::InitRelationInfos()
{
    FRelationInfos.Add(csrSimple, QStringLiteral("Simple"));
}

// Letter case is ignored, so "Report" finds "report". The list owns the result, which stays valid
// until the query is deleted or Refresh runs.
TCustomSql* TCustomSqlManagerBase::FindCustomSql(const QString& AName) const
{
    if (AName.isEmpty())
        return nullptr;
    for (const auto& sql : FCustomSqls)
        if (sql->Name().compare(AName, Qt::CaseInsensitive) == 0)
            return sql.get();
    return nullptr;
}

void TCustomSqlManagerBase::Refresh()
{
    // Destroys every listed query, so pointers obtained before a Refresh must not be used after
    // it.
    FCustomSqls.clear();
    if (FFolderError.isEmpty()) {
        // name -> version; sorted by name, the order of the menus.
        std::map<QString, int> versions;
        const QStringList files =
            QDir(FDirectory).entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
        for (const QString& file : files) {
            const QStringList parts = file.split(u'.');
            qsizetype first = 0;
            while (first < parts.size() && parts.at(first).isEmpty())
                ++first;
            // A name is needed before the extension: ".sql" splits into "" and "sql", leaving
            // first at 1, which equals size - 1, so it is skipped.
            if (first >= parts.size() - 1)
                continue;
            const QString name = parts.at(first);
            int version = 0;
            // "Report.v3.sql" gives version 3 and "Report.old.sql" stays at 0. "Report.vx.sql"
            // gives -1 and is skipped below. With several "v" parts the last one decides.
            for (qsizetype i = first + 1; i < parts.size() - 1; ++i) {
                if (!parts.at(i).startsWith(u'v'))
                    continue;
                bool ok = false;
                const int number = parts.at(i).mid(1).toInt(&ok);
                version = ok && number >= 0 ? number : -1;
            }
            if (version < 0 || version > GetMaxVersion())
                continue;
            // One entry per name, with its highest accepted version: "Report.sql" beside
            // "Report.v2.sql" gives 2.
            const auto known = versions.find(name);
            if (known == versions.end() || known->second < version)
                versions[name] = version;
        }
        for (const auto& [name, version] : versions) {
            try {
                if (TCustomSql* sql = AddListed(name))
                    sql->SetVersion(version);
            } catch (const std::exception& e) {
                // A query that cannot be created is logged and left out, and the remaining names
                // are still listed.
                LogException(e, QStringLiteral("TCustomSqlManagerBase.Refresh()"));
            }
        }
    }
    Changed();
}

// Returns null for a refused or already listed name, and leaves calling Changed to the caller, so
// Refresh notifies once rather than per query.
TCustomSql* TCustomSqlManagerBase::AddListed(const QString& AName)
{
    QString reason;
    if (!TCustomSql::IsValidNewName(AName, reason) || FindCustomSql(AName))
        return nullptr;
    std::unique_ptr<TCustomSql> sql = CreateCustomSql(AName);
    sql->SetOnCustomSqlRelationChange([this](TCustomSql& ASql) {
        if (FOnCustomSqlRelationChange)
            FOnCustomSqlRelationChange(ASql);
        Changed();
    });
    FCustomSqls.push_back(std::move(sql));
    return FCustomSqls.back().get();
}

TCustomSql* TCustomSqlManagerBase::AddCustomSql(const QString& AName)
{
    if (!FFolderError.isEmpty())
        throw ECustomSqlError(FFolderError);
    QString reason;
    if (!TCustomSql::IsValidNewName(AName, reason))
        throw ECustomSqlError(reason);
    if (FindCustomSql(AName))
        throw ECustomSqlError(
            QStringLiteral("A Custom SQL named \"%1\" exists already").arg(AName));
    // The canonical paths are compared after links and ".." are resolved, so a name that leads to
    // another folder is refused before a file is created.
    const QFileInfo target(FDirectory + AName + QStringLiteral(".sql"));
    if (QFileInfo(target.absolutePath()).canonicalFilePath()
        != QFileInfo(FDirectory).canonicalFilePath())
        throw ECustomSqlError(QStringLiteral("The Custom SQL \"%1\" cannot be created").arg(AName));
    // The new query goes to the end of the list; the next Refresh puts it in name order.
    TCustomSql* sql = AddListed(AName);
    Changed();
    return sql;
}

void TCustomSqlManagerBase::RenameCustomSql(TCustomSql* ACustomSql, const QString& ANewName)
{
    if (!ACustomSql)
        return;
    TCustomSql* other = FindCustomSql(ANewName);
    // Finding the query itself is allowed, so a change of letter case only, "report" to "Report",
    // gets through.
    if (other && other != ACustomSql)
        throw ECustomSqlError(
            QStringLiteral("A Custom SQL named \"%1\" exists already").arg(ANewName));
    ACustomSql->Rename(ANewName);
    Changed();
}

void TCustomSqlManagerBase::DeleteCustomSql(TCustomSql* ACustomSql)
{
    if (!ACustomSql)
        return;
    // The files go first: if this throws, the query stays listed. Afterwards the erase destroys
    // the object, and the caller's pointer is dead.
    ACustomSql->Delete();
    std::erase_if(FCustomSqls, [ACustomSql](const auto& sql) { return sql.get() == ACustomSql; });
    Changed();
}

int TCustomSqlManagerBase::AddChangeListener(std::function<void()> AListener)
{
    const int id = FNextListener++;
    FListeners.emplace(id, std::move(AListener));
    return id;
}

void TCustomSqlManagerBase::RemoveChangeListener(int AId)
{
    FListeners.erase(AId);
}

void TCustomSqlManagerBase::Changed()
{
    // A listener may take itself back while it is told.
    const auto listeners = FListeners;
    // The lookup in FListeners skips a listener that an earlier one removed during this round; one
    // added meanwhile is first told at the next change.
    for (const auto& [id, listener] : listeners)
        if (FListeners.count(id) && listener)
            listener();
}

TCustomSqlManagerOpenCart::TCustomSqlManagerOpenCart(const QString& ADirectory)
    : TCustomSqlManagerBase(ADirectory)
{
    // Called here because virtual calls made in the base constructor would not reach this class's
    // overrides.
    Initialize();
}

std::unique_ptr<TCustomSql> TCustomSqlManagerOpenCart::CreateCustomSql(const QString& AName)
{
    return std::make_unique<TCustomSqlOpenCart>(AName, Directory(), &FRelationInfos);
}

void TCustomSqlManagerOpenCart::InitRelationInfos()
{
    TCustomSqlManagerBase::InitRelationInfos();
    // The predefined names carry captions that the parameter display looks up by full name, so
    // changing a name here loses the caption for queries that use it.
    FRelationInfos.Add(csrProducts, QStringLiteral("Linked to products"))
        ->AddPredefinedParam(MakeParamFullName(QStringLiteral("prod"), QStringLiteral("SelProd")),
            QStringLiteral("Selected Products"));
    FRelationInfos.Add(csrCustomers, QStringLiteral("Linked to customers"))
        ->AddPredefinedParam(MakeParamFullName(QStringLiteral("cust"), QStringLiteral("SelCust")),
            QStringLiteral("Selected Customers"));
    FRelationInfos.Add(csrOrders, QStringLiteral("Linked to orders"))
        ->AddPredefinedParam(MakeParamFullName(QStringLiteral("ord"), QStringLiteral("SelOrd")),
            QStringLiteral("Selected Orders"));
    TCustomSqlRelationInfo* import =
        FRelationInfos.Add(csrAfterImportProducts, QStringLiteral("After import of products"));
    const QString prod = QStringLiteral("prod");
    import->AddPredefinedParam(
        MakeParamFullName(prod, QStringLiteral("ImpProd")), QStringLiteral("Imported Products"));
    import->AddPredefinedParam(MakeParamFullName(prod, QStringLiteral("ImpAddProd")),
        QStringLiteral("Products added during import"));
    import->AddPredefinedParam(MakeParamFullName(prod, QStringLiteral("ImpModProd")),
        QStringLiteral("Products modified during import"));
    import->AddPredefinedParam(MakeParamFullName(prod, QStringLiteral("ImpSkipProd")),
        QStringLiteral("Products not listed in import file"));
}

// Creates the default manager on first use. If construction throws, the slot stays empty and the
// next call tries again.
TCustomSqlManagerBase& CustomSqlManager()
{
    std::unique_ptr<TCustomSqlManagerBase>& manager = CustomSqlManagerSlot();
    if (!manager) {
        manager = std::make_unique<TCustomSqlManagerOpenCart>(
            QDir(GetUserDataDir(true)).filePath(QStringLiteral("Custom_SQL")));
        ++CustomSqlManagerGenerationSlot();
    }
    return *manager;
}

// Destroys the previous manager with its queries. Null empties the slot, so the next
// CustomSqlManager call builds the default one: generation 1 becomes 2 here and 3 there.
void SetCustomSqlManager(std::unique_ptr<TCustomSqlManagerBase> AManager)
{
    CustomSqlManagerSlot() = std::move(AManager);
    ++CustomSqlManagerGenerationSlot();
}

int CustomSqlManagerGeneration()
{
    return CustomSqlManagerGenerationSlot();
}

}  // namespace tb
