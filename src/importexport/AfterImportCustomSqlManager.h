#pragma once
// The stored SQL queries an import runs once after it has posted: the names
// the user chose, the parameter values saved for each, their keys in the
// import configuration (the chosen names, the values and, for a file meant
// for another installation, the queries' own stored forms), and the run
// with the ids the import inserted, updated or skipped.
//
// Queries carried in a configuration are installed only when the owner's
// question (SetOnAskInstallCarriedSqls) picks them: every carried text is
// listed, a query of an existing name marked as replaced; with no question
// set (a scheduled run) none is installed. A run needs the SQL tools' right
// and the registered after-import SQL service; without the service the log
// says so and nothing runs.
//
// The import model creates its manager (CreateAfterImportCustomSqlManager of
// the model) and hands it its id lists. Thread: main thread.

#include "model/ConnectionInfoComponent.h"

#include "foundation/CustomSqlRelation.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>

namespace tb {

class TIdList;
class TStringList;

// One query a configuration carries.
struct TCarriedCustomSql {
    QString Name;
    QString Content;  // the stored form (Base64 of its file)
    QString SqlText;  // what it runs
    bool Exists = false;  // a query of that name is stored already
};

class TAfterImportCustomSqlManager : public TConnectionInfoComponent {
public:
    // The names of the carried queries to install (or replace); an empty
    // list installs none.
    using TAskInstallCarriedSqls = std::function<QStringList(const QList<TCarriedCustomSql>&)>;

    explicit TAfterImportCustomSqlManager(QObject* AOwner = nullptr);
    ~TAfterImportCustomSqlManager() override;

    // The chosen names, in the order they run.
    const QStringList& CustomSqls() const { return FCustomSqls; }
    void SetCustomSqls(const QStringList& ANames) { FCustomSqls = ANames; }
    // The saved parameter values of the chosen queries (their Base64 list form).
    const QString& CustomSqlToParamValues() const { return FCustomSqlToParamValues; }
    void SetCustomSqlToParamValues(const QString& AValue) { FCustomSqlToParamValues = AValue; }
    // The log of the last run (emptied when a run starts).
    const QStringList& Log() const { return FLog; }

    // The import model's id lists (not owned; null: none).
    TIdList* InsertedIds() const { return FInsertedIds; }
    TIdList* UpdatedIds() const { return FUpdatedIds; }
    TIdList* SkippedIds() const { return FSkippedIds; }
    void SetInsertedIds(TIdList* AIds) { FInsertedIds = AIds; }
    void SetUpdatedIds(TIdList* AIds) { FUpdatedIds = AIds; }
    void SetSkippedIds(TIdList* AIds) { FSkippedIds = AIds; }

    // The parameter names that receive the id lists (empty: none in this
    // class), and the relation a query needs to run after this import.
    virtual QString GetInsertedIdsParamName() const { return {}; }
    virtual QString GetUpdatedIdsParamName() const { return {}; }
    virtual QString GetImportedIdsParamName() const { return {}; }
    virtual QString GetSkippedIdsParamName() const { return {}; }
    virtual TCustomSqlRelation GetCustomSqlRelation() const { return csrNone; }
    TCustomSqlRelation CustomSqlRelation() const { return GetCustomSqlRelation(); }
    // The id lists by their parameter names (compared exactly); false for
    // any other name.
    virtual bool GetParamValue(const QString& AParamName, QString& AValue);

    // Runs the chosen queries in order; the log tells each one's outcome.
    // True when every chosen query ran without error (also when none is chosen).
    bool ExecuteSqls();
    // ExecuteSqls, then the log into the main log. Returns ExecuteSqls' result.
    bool ExecuteSqlsAndLog();

    // The configuration keys, each after the settings class name.
    void SaveSettings(TStringList& AList, bool ASaveSqlContent);
    void LoadSettings(const TStringList& AList, bool ARestoreSqlContent);
    // The carried queries the last LoadSettings with contents found.
    const QList<TCarriedCustomSql>& CarriedSqls() const { return FCarriedSqls; }
    void SetOnAskInstallCarriedSqls(TAskInstallCarriedSqls AAsk)
    {
        FOnAskInstall = std::move(AAsk);
    }

    // The prefix of the configuration keys ("TAfterImportCustomSqlManager").
    virtual QString SettingsClassName() const;
    QString KeyCustomActions() const;
    QString KeyCustomActionsParams() const;
    QString KeyCustomActionsContent() const;

private:
    void InstallCarriedSqls();

    QStringList FCustomSqls;
    QString FCustomSqlToParamValues;
    QStringList FLog;
    TIdList* FInsertedIds = nullptr;
    TIdList* FUpdatedIds = nullptr;
    TIdList* FSkippedIds = nullptr;
    QList<TCarriedCustomSql> FCarriedSqls;
    TAskInstallCarriedSqls FOnAskInstall;
};

}  // namespace tb
