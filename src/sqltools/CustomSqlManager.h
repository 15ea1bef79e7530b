#pragma once
// The folder of stored SQL queries ("Custom_SQL" in the user's data folder):
// the queries found there, created, renamed and deleted; the relation kinds
// of the shop with their captions and predefined parameters; and the news
// of every change for the entity windows' menus.
//
// Listing: every "*.sql" file names the query before its first "." (so
// orders.old.sql is the query orders); a part "v<n>" after it is a version,
// and only version 0 counts here. New and renamed names may not hold ".",
// "/", "\" or control characters, and every path the manager touches is
// checked to lie inside the folder.
// Thread: main thread.

#include "sqltools/CustomSql.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace tb {

class TCustomSqlManagerBase {
public:
    explicit TCustomSqlManagerBase(const QString& ADirectory);
    virtual ~TCustomSqlManagerBase();
    TCustomSqlManagerBase(const TCustomSqlManagerBase&) = delete;
    TCustomSqlManagerBase& operator=(const TCustomSqlManagerBase&) = delete;

    // The folder, with a trailing "/".
    const QString& Directory() const { return FDirectory; }
    // Why the folder cannot be used (a file in its place, no right to
    // create it); empty when it can.
    const QString& FolderError() const { return FFolderError; }
    const TCustomSqlRelationInfoList& CustomSqlRelationInfos() const { return FRelationInfos; }
    const std::vector<std::unique_ptr<TCustomSql>>& CustomSqls() const { return FCustomSqls; }
    // The first query of that name ignoring case; null for none or an empty name.
    TCustomSql* FindCustomSql(const QString& AName) const;

    // Lists the folder again (nothing when the folder cannot be used).
    void Refresh();
    // A new query (its file "#0" created when missing). Throws
    // ECustomSqlError: the name refused, taken, or the file not writable.
    TCustomSql* AddCustomSql(const QString& AName);
    // Throws ECustomSqlError; nothing changed then.
    void RenameCustomSql(TCustomSql* ACustomSql, const QString& ANewName);
    // Its files, then the query. Throws ECustomSqlError.
    void DeleteCustomSql(TCustomSql* ACustomSql);

    // Told after every add, rename, delete, refresh and relation change
    // (the menus are rebuilt); the id takes the listener back.
    int AddChangeListener(std::function<void()> AListener);
    void RemoveChangeListener(int AId);
    // Told when a query's relation changed.
    void SetOnCustomSqlRelationChange(std::function<void(TCustomSql&)> AEvent)
    {
        FOnCustomSqlRelationChange = std::move(AEvent);
    }

    virtual int GetMaxVersion() const { return 0; }

protected:
    virtual std::unique_ptr<TCustomSql> CreateCustomSql(const QString& AName) = 0;
    virtual void InitRelationInfos();
    // The constructor's second half, once the subclass is ready.
    void Initialize();

    TCustomSqlRelationInfoList FRelationInfos;

private:
    TCustomSql* AddListed(const QString& AName);
    void Changed();

    QString FDirectory;
    QString FFolderError;
    std::vector<std::unique_ptr<TCustomSql>> FCustomSqls;
    std::map<int, std::function<void()>> FListeners;
    int FNextListener = 1;
    std::function<void(TCustomSql&)> FOnCustomSqlRelationChange;
};

// The shop's manager: its relation kinds and its queries.
class TCustomSqlManagerOpenCart : public TCustomSqlManagerBase {
public:
    explicit TCustomSqlManagerOpenCart(const QString& ADirectory);

protected:
    std::unique_ptr<TCustomSql> CreateCustomSql(const QString& AName) override;
    void InitRelationInfos() override;
};

// The program's manager over "Custom_SQL" in the user data folder, made on
// first use.
TCustomSqlManagerBase& CustomSqlManager();
// Replaces the program's manager (tests hand in one over their own
// folder); null makes the next use create the default one again.
void SetCustomSqlManager(std::unique_ptr<TCustomSqlManagerBase> AManager);
// Counts the managers made or set, so that a listener knows it must listen anew.
int CustomSqlManagerGeneration();

}  // namespace tb
