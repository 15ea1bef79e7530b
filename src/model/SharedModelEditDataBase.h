#pragma once
// TSharedModelEditDataBase: the base of the edit models, the object behind
// an entity editor. One model edits one table; child models (one per
// dependent table, one per store language for description tables) hang
// below the root and share its id list, change manager and applier. A model
// edits one id (which also covers inserting a new record) or many at once
// (mass editing: one template row whose changes go to every id). Every
// change of a column of the local rows becomes a change item against the
// placeholder id ":[CURRENTID]"; a post turns the pending items into one
// item per id and hands them to the applier. Nothing of the local rows is
// ever written back by the dataset itself.
//
// Subclasses name their table and key column; create models with
// CreateModel<T>() so that the columns are known and the children made
// before the model is used.
//
// Thread: main thread. The applier may run the script on a worker thread;
// the model waits for it.

#include "model/ChangesManager.h"
#include "model/ConnectionInfoComponent.h"
#include "model/ModelInterfaces.h"
#include "model/SharedApplierBase.h"
#include "model/TbModelQuery.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <algorithm>
#include <functional>
#include <memory>
#include <typeinfo>

namespace tb {

class TDataField;
class TSelectSQLBuilder;

// The key value of items recorded before the ids are known.
inline const QString& CurrentIdPlaceholder()
{
    static const QString s = QStringLiteral(":[CURRENTID]");
    return s;
}
inline const QString& OneIdCondition()
{
    static const QString s = QStringLiteral(":[IDFIELD] = ':[IDVALUE]'");
    return s;
}
// Two id lists alike (QList's own comparison hands an empty list's null data
// to memcmp, which the sanitizer refuses).
inline bool SameIds(const QList<int>& A, const QList<int>& B)
{
    return A.size() == B.size() && std::equal(A.cbegin(), A.cend(), B.cbegin());
}
inline const QString& IdListCondition()
{
    static const QString s = QStringLiteral(":[IDFIELD] IN (:[IDVALUE])");
    return s;
}

class TSharedModelEditDataBase : public TConnectionInfoComponent, public IModel {
public:
    using TNotifyEvent = std::function<void(TSharedModelEditDataBase&)>;
    // Ids deleted together in one script.
    static constexpr int kDeleteChunkSize = 500;

    // A model of class T, ready to use: a child when AOwner is an edit
    // model, else a root (owned by AOwner, or by the caller without one).
    template <class T, class... TArgs>
    static T* CreateModel(QObject* AOwner, const QVariant& ALanguage = {}, TArgs&&... AArgs)
    {
        auto* model = new T(AOwner, ALanguage, std::forward<TArgs>(AArgs)...);
        model->AfterConstruction();
        return model;
    }
    ~TSharedModelEditDataBase() override;

    // --- The tree ------------------------------------------------------------
    const QList<TSharedModelEditDataBase*>& Children() const { return FChildren; }
    bool IsRoot() const { return FParent == nullptr; }
    TSharedModelEditDataBase* Root() const { return FRoot; }
    TSharedModelEditDataBase* Parent() const { return FParent; }
    const QVariant& Language() const { return FLanguage; }
    // The first child of this language (compared as text) and exactly this class.
    template <class T> T* GetChildByLanguage(const QVariant& ALanguage) const
    {
        for (TSharedModelEditDataBase* child : FChildren)
            if (child->FLanguage.toString() == ALanguage.toString() && typeid(*child) == typeid(T))
                return static_cast<T*>(child);
        return nullptr;
    }

    const QString& IdFieldName() const { return FIdFieldName; }
    const QString& MainTableName() const { return FMainTableName; }
    TTbModelQuery& DataSet() { return *FDataSet; }
    TChangesManager& cm() const { return *FChangesManager; }
    TSharedApplierBase& Applier() const { return *FApplier; }
    // The ids being edited (shared by the whole tree).
    const QList<int>& IdList() const { return *FIdList; }
    void SetIdList(const QList<int>& AIds) { *FIdList = AIds; }
    // The single id, or Null for none or several.
    QVariant Id() const;
    bool IsSingleEditMode() const { return FIdList->size() == 1; }
    bool IsInserting() const { return FCurrentUK == TUpdateKind::ukInsert; }
    bool RootIsInserting() const { return FRoot->IsInserting(); }
    // Insert of the root is under way in batch mode: the new record's rows
    // are known to be none, nothing needs to be read of them.
    bool NewInBatch() const { return FRoot->FInsertCalled && FRoot->FIsIdle; }
    // True when the loaded rows are those of the id list.
    bool WorksWithActualIds() const { return SameIds(*FIdList, FActiveIds); }

    // Batch mode (imports): rows are never read, ids are numbered locally.
    bool IsIdle() const { return FIsIdle; }
    virtual void SetIsIdle(bool AValue);
    void ResetIdleMode() { FIdForInsert = 0; }
    // A child that a run in batch mode writes nothing of (an import whose
    // columns all lie elsewhere) is left out of it: it is neither started
    // for each record nor asked about the changes collected, and records
    // nothing. Deleting still reaches it; outside batch mode it takes part.
    void SetLeftOutInBatch(bool AValue) { FLeftOutInBatch = AValue; }
    bool LeftOutOfBatch() const { return FIsIdle && FLeftOutInBatch; }

    void SetOnPostChangesEvent(TNotifyEvent A) { FOnPostChangesEvent = std::move(A); }
    void SetOnBeforeDeleteRecord(TNotifyEvent A) { FOnBeforeDeleteRecord = std::move(A); }
    // Post the script on a worker thread (the caller's events keep turning).
    void SetApplyInThread(bool A) { FApplyInThread = A; }

    // --- Editing --------------------------------------------------------------
    // Loads the rows of the id list unless they are loaded already (or AForce).
    void StartEditing(bool AForce = false);
    void StartEditing(int AID, bool AForce);
    // A new record: AId, or for a negative AId the table's largest id plus one.
    virtual void Insert(int AId);
    virtual void Edit() { }
    // Writes the pending changes. Errors of the script reach the caller
    // (ESqlScriptError, also from the worker) and the changes stay pending.
    // While an earlier post still waits for its worker, EApplierBusy.
    void Post();
    // For a caller that applied the model's change items itself (an import
    // posting them in portions): the same notice Post gives.
    void NotifyChangesPosted(const QList<TDataChangeItem>& AChanges) { ChangesPosted(AChanges); }
    void Cancel() { ResetEditing(true); }
    // Deletes every id of the list, in scripts of at most 500 ids, each with
    // its own post event. False when a script failed (LastError says why);
    // the chunks written before it stay deleted.
    virtual bool Delete();
    const QString& LastError() const { return FLastError; }
    // Forgets this model's pending changes and reloads its rows.
    void DiscardChanges();
    bool GetModified() const { return cm().ChangesDetected(); }
    QList<TDataChangeItem> GetChanges();
    // The same for the pending items AWhich accepts; their keys go to AKeys.
    QList<TDataChangeItem> GetChanges(
        const std::function<bool(const TDataChangeItem&)>& AWhich, QStringList* AKeys = nullptr);
    // Batch mode, the root: the change items an update of the existing
    // record AId gives when it sets AValues (column, value) in its own row,
    // the same as StartEditing(AId, true), SetFieldValue of each and
    // GetChanges give, made without the row (the values converted as its
    // fields convert them, a column it lacks left out as SetFieldValue
    // leaves it) and without the pending changes; the id list becomes AId.
    // The root's own BeforeCollectChanges is not called: a model whose own
    // one changes values of the row does not use this. False (nothing
    // made, nothing changed) where that way could differ: not in batch
    // mode, the row not loaded yet (the first record goes the whole way), a
    // child taking part, a value recorded elsewhere than the main table's
    // row (a keyword).
    bool BatchUpdateChanges(int AId, const QList<std::pair<QString, QVariant>>& AValues,
        QList<TDataChangeItem>& AItems);

    void Check(const QString& AFieldName, const QVariant& AOldValue, const QVariant& ANewValue);
    void Check(const QString& AFieldName);
    // Every local row gets the value, each recorded like a typed change.
    void SetValueForAllRecords(const QString& AFieldName, const QVariant& AValue);
    // A value typed into a column of the list the editor follows, for the
    // one record being edited: every model of the tree that follows the
    // list (CanBindWithQuery) and has the column takes it as a change (a
    // language's copy of a column goes to the model of that language).
    // False when none took it, or when several records are edited.
    bool TakeListValue(const QString& AListField, const QVariant& AValue);
    bool FieldIsChanged(const QString& AFieldName) const;
    QString GetChangeKey(const QString& AFieldName) const;
    QVariant GetOldValue(const QString& AFieldName);
    void SetOldValue(const QString& AFieldName, const QVariant& AValue);

    // --- Values of the current local row -----------------------------------------
    TDataField* GetField(const QString& AFieldName) const override;
    QVariant GetFieldValue(const QString& AFieldName) const override;
    void SetFieldValue(const QString& AFieldName, const QVariant& AValue) override;
    bool IdIsActive(const QVariant& AId) const override;
    QVariant GetId() const override { return Id(); }
    QString FieldValueAsString(const QString& AFieldName, const QString& ADefault = {}) const;
    virtual double FieldAsFloatDef(const QString& AFieldName, double ADefault) const;
    bool HasField(const QString& AFieldName);
    const QStringList& GetFieldNames();
    virtual QString GetRecordCaption() const;
    const QString& SelectSQL() const { return FDataSet->SQL(); }

    // --- The shop's text form (model/ShopText.h) -------------------------------
    // The local rows hold texts as typed: a column the shop keeps escaped is
    // decoded when loaded, and its changes are escaped once, when GetChanges
    // collects them.
    virtual bool IsShopTextField(const QString& AFieldName) const;
    // A value of that field in the shop's stored form (a pasted one) as the
    // rows hold it.
    QString FromStoredText(const QString& AFieldName, const QString& AStored) const;

protected:
    // A child when AOwner is an edit model. Only CreateModel constructs.
    TSharedModelEditDataBase(QObject* AOwner, const QVariant& ALanguage);
    void AfterConstruction();

    virtual QString GetIdFieldName() const = 0;
    virtual QString GetMainTableName() const = 0;
    virtual QString GetCaptionFieldName() const { return FIdFieldName; }
    // The table the SELECT reads from (alias "t"): the main table, or for a
    // child over reference rows (categories, stores) the reference table.
    virtual QString SelectTableName() const { return FMainTableName; }
    // The table the per-language columns of the rows ("name__langfield_id_2")
    // come from: the main table, or the description table a model joins.
    virtual QString LanguageColumnsTable() const { return FMainTableName; }
    virtual void CreateChildModels() { }
    virtual void BeforeFreeChildren() { }
    // Every column of the table under "t", then the key condition.
    virtual void BuildSelectSQL(TSelectSQLBuilder& ABuilder);
    // t.<key> = the loaded id (a child: the parent's key column).
    virtual void AddKeyCondition(TSelectSQLBuilder& ABuilder);
    virtual void InitNewRecord() { }
    virtual void BeforeCollectChanges();
    virtual void BeforeApply();
    virtual void ResetEditState();
    virtual void LoadData();
    virtual void LoadIdle();
    virtual void LoadRecords();
    virtual void PrepareEditRecord();
    virtual void PrepareChangeForPost(TDataChangeOperator& AChange, int AId, bool& AHandled);
    virtual void ResetEditing(bool ACancel);
    // Kind, table and the key condition of an item this model records.
    virtual bool InitDataChange(TDataChangeOperator& AChange);
    virtual bool AddDeleteChanges(const QList<int>& AIds);
    virtual QString GetLanguageFieldName(const QString& AFieldName) const;
    // Whether values typed into the list reach this model: the root's do;
    // a child says so when it edits columns the list shows.
    virtual bool CanBindWithQuery() const { return IsRoot(); }
    virtual void ChangesPosted(const QList<TDataChangeItem>& AChanges);
    virtual void OnParentCheck(
        const QString& AFieldName, const QVariant& AOldValue, const QVariant& ANewValue);
    virtual void DoBeforeDeleteRecord();
    virtual int GetIdForInsert();

    // One child of class T per store language; a child of this model's own
    // class leaves out the current language, which this model edits.
    template <class T> QList<T*> CreateLanguageChildren()
    {
        QList<T*> made;
        for (const QVariant& language : LanguagesForChildren(typeid(T) == typeid(*this)))
            made.append(CreateModel<T>(this, language));
        return made;
    }
    // AKeepLateChanges: changes recorded while they are written stay pending
    // (a delete drops them: their rows go).
    void ApplyChanges(const QList<TDataChangeItem>& AChanges, bool AKeepLateChanges);
    void CommitCurrentChange() { cm().Commit(); }
    // The kind the next recorded items get (a row being inserted records
    // its columns as changes of the insert).
    TUpdateKind CurrentKind() const { return FCurrentUK; }
    void SetCurrentKind(TUpdateKind AKind) { FCurrentUK = AKind; }
    void RebuildSql();
    IStoreConnection& Store() const;
    // The column the key condition of this model's SELECT uses.
    QString KeyColumn() const;
    // While BuildSelectSQL runs: true when only the statement's text is
    // built (the edited id stands as the parameter ":<key>"), false when it
    // is built to load (the id as a literal, see LoadedId).
    bool BuildingWithParam() const { return FBuildingWithParam; }
    // The one id being loaded, or an integer Null for none or several.
    QVariant LoadedId() const;

private:
    void FieldChanged(TDataField& AField);
    void AttachFields();
    QString OldValueKey(const QString& AFieldName) const;
    QList<QVariant> LanguagesForChildren(bool ASkipCurrent) const;
    QString BuildSql(bool AWithParam);
    void RefreshInsertId();
    void SetActiveIdsInTree(const QList<int>& AIds);
    // The items APending gives for each id of the list, prepared for the
    // post and in the shop's text form (GetChanges after its
    // BeforeCollectChanges).
    QList<TDataChangeItem> CollectChanges(const TChangesManager::TChanges& APending,
        const std::function<bool(const TDataChangeItem&)>& AWhich, QStringList* AKeys);

    std::unique_ptr<TSharedApplierBase> FOwnApplier;
    std::unique_ptr<TChangesManager> FOwnChangesManager;
    std::shared_ptr<QList<int>> FIdList;
    TSharedApplierBase* FApplier = nullptr;
    TChangesManager* FChangesManager = nullptr;
    TSharedModelEditDataBase* FParent = nullptr;
    TSharedModelEditDataBase* FRoot = nullptr;
    QList<TSharedModelEditDataBase*> FChildren;
    QString FIdFieldName;
    QString FMainTableName;
    QHash<QString, QVariant> FOldValues;
    std::unique_ptr<TTbModelQuery> FDataSet;
    QVariant FLanguage;
    QList<int> FActiveIds;
    TNotifyEvent FOnPostChangesEvent;
    TNotifyEvent FOnBeforeDeleteRecord;
    TUpdateKind FCurrentUK = TUpdateKind::ukModify;
    QStringList FFieldsNames;
    QString FSelectFieldsOnlySQL;
    bool FIsIdle = false;
    bool FLeftOutInBatch = false;
    // The rows were made by LoadIdle for the record, not read.
    bool FFreshBatchRow = false;
    bool FInsertCalled = false;
    int FIdFromServer = 0;  // the new id Insert took from the server; 0 = none
    bool FApplyInThread = false;
    bool FBuildingWithParam = true;
    int FIdForInsert = 0;
    QString FLastError;
};

}  // namespace tb
