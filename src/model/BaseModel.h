#pragma once
// TBaseModel: the list model of the older entity windows. It loads one page
// of the entity's main table (the columns the entity knows, the shop's
// further columns and computed ones) into a local dataset, keeps dependent
// datasets (detail rows, per-language rows, store assignments, the SEO
// keyword) that reload when the current record changes, and records every
// edit of them as a change record in the change inspector. The datasets use
// local updates only: the edit model (ModelEditBase.h) is what writes.
//
// The current record changes through MoveTo, which first asks the
// before-scroll handler (the controller's automatic post; it may refuse the
// move), and after a quiet time of ScrollInterval ms runs the
// after-record-changed handling once for a run of moves.
//
// Models are made in two steps, the C++ constructor and CreateModel (which
// calls the entity's virtual operations); MakeModel does both.
// Thread: main thread.

#include "db/DataOperator.h"
#include "db/SimpleSQLProcessor.h"
#include "foundation/PubSubEntityChange.h"
#include "model/ChangesInspector.h"
#include "model/ConnectionInfoComponent.h"
#include "model/DORefreshInfoOperator.h"
#include "model/ModelInterfaces.h"

#include <QtCore/QStringList>
#include <QtCore/QTimer>

#include <functional>
#include <map>
#include <memory>

namespace tb {

class TSelectSQLBuilder;
class TBaseModel;

// The current record of a dataset as the editor frames' model (ui's
// TEditorFieldsFrame): every value set goes into the record and is posted
// locally at once, so that the list model's change tracking sees it. The
// list model's editor dataset (main or multi-edit) is one; a dependent
// dataset (the SEO keyword row) can be another.
class TDataSetFields : public IModel {
public:
    TDataSetFields(std::function<TDataSet*()> ADataSet, std::function<QVariant()> AId)
        : FDataSet(std::move(ADataSet)), FId(std::move(AId))
    {
    }
    void SetFieldValue(const QString& AFieldName, const QVariant& AValue) override;
    QVariant GetFieldValue(const QString& AFieldName) const override;
    TDataField* GetField(const QString& AFieldName) const override;
    bool IdIsActive(const QVariant& AId) const override;
    QVariant GetId() const override { return FId ? FId() : QVariant(); }

private:
    std::function<TDataSet*()> FDataSet;
    std::function<QVariant()> FId;
};

class TBaseModel : public TOCComponent, protected IChangeMonitoring {
public:
    using TNotify = std::function<void()>;
    // False keeps the current record (the move is refused).
    using TBeforeScroll = std::function<bool()>;

    enum TSQLMode { smPage = 0, smRefresh = 1, smRecordCount = 2, smMultiEdit = 3 };

    explicit TBaseModel(QObject* AOwner = nullptr);
    ~TBaseModel() override;
    // The second step: column lists, entity-change subscription, dependent
    // data operators.
    void CreateModel();

    int RowsPerPage() const { return FRowsPerPage; }
    void SetRowsPerPage(int A) { FRowsPerPage = qMax(0, A); }
    int PageNumber() const { return FPageNumber; }
    void SetPageNumber(int A) { FPageNumber = qMax(0, A); }
    const QString& OrderByField() const { return FOrderByField; }
    void SetOrderByField(const QString& A) { FOrderByField = A; }
    bool OrderByDescending() const { return FOrderByDescending; }
    void SetOrderByDescending(bool A) { FOrderByDescending = A; }
    bool OrderAsNumeric() const { return FOrderAsNumeric; }
    void SetOrderAsNumeric(bool A) { FOrderAsNumeric = A; }
    int ScrollInterval() const { return FScrollTimer.interval(); }
    void SetScrollInterval(int AMs) { FScrollTimer.setInterval(AMs); }
    // A move whose after-record-changed handling has not run yet.
    bool RecordChangePending() const { return FScrollTimer.isActive(); }
    // Runs the record change handling now (the dependent data read again
    // for the current record), as a move does once the scroll timer fires;
    // a pending one is done with it.
    void SettleRecordChange() { ScrollTimerFired(); }

    // Scroll handling pauses while the counter is above 0.
    bool StopScrollMonitor() const { return FStopDSScrollMonitor > 0; }
    void SuspendScrollMonitor() { ++FStopDSScrollMonitor; }
    void ResumeScrollMonitor();

    TChangesInspector* ChangesInspector() const { return FChangesInspector; }
    void SetChangesInspector(TChangesInspector* A) { FChangesInspector = A; }
    bool IsNew() const { return FIsNew; }
    void SetOnScrollAction(TNotify A) { FOnDSScrollAction = std::move(A); }
    void SetBeforeScrollActions(TBeforeScroll A) { FBeforeScrollActions = std::move(A); }
    // Fired when the editor dataset switches between main and multi-edit.
    void SetOnEditorDataSetChanged(TNotify A) { FOnEditorDataSetChanged = std::move(A); }

    TDataOperator& DataOperator() { return *FDataOperator; }
    TTbQuery& MainDataSet() { return FDataOperator->DataSet(); }
    TDataOperator& MultiEditDataOperator() { return *FMultiEditDO; }
    // What the editor edits: the main or the multi-edit dataset.
    TTbQuery& EditorDataSet()
    {
        return FMultiEditMode ? FMultiEditDO->DataSet() : FDataOperator->DataSet();
    }
    TDataSetFields& EditorFields() { return FEditorFields; }
    bool MultiEditMode() const { return FMultiEditMode; }
    void SetMultiEditMode(bool AValue);

    const QStringList& EtalonFields() const { return FEtalonFields; }
    const QStringList& AdditionalFields() const { return FAdditonalFields; }
    const QStringList& ExtraFields() const { return FExtraFields; }  // name=value lines

    // The id of the current record; -1 without one (and for a new record
    // before the server gave it an id).
    int CurrentID();
    QString IDFieldName() const { return GetIDFieldName(); }
    bool EditMode() const
    {
        return FChangesInspector && FChangesInspector->ModificationsDetected();
    }
    bool IsEmpty();

    virtual void Refresh();
    virtual void HardRefresh();
    // Reads the current record again from the server (untracked).
    void RefreshCurrentRecord();
    void RefreshMultiEdit();
    void RefreshDO(TDataOperator* ADataOperator, bool AForce);
    // A local record for a new entity. Its id stays empty: the server gives
    // it when the record is saved (SetNewRecordId then records it).
    void AddNew();
    void SetNewRecordId(int AId);
    // Makes record ARecNo (1-based) the current one. The before-scroll
    // handler runs first and may refuse; false then, and nothing moved.
    bool MoveTo(qsizetype ARecNo);

    void CheckField(TDataField& AField);
    TPostInfo GetPostInfo();
    // -1 when the count cannot be read.
    int GetAllPagesRecordCount();
    QVariant GetValue(const QString& AField, const QVariant& ADefault = {});
    QString GetValueAsString(const QString& AField, const QString& ADefault = {});
    bool IsMainDataSetField(const TDataField& AField) const;
    // True when the field belongs to a per-language dataset; ALanguageId is
    // then its language (-1 when unreadable), -1 otherwise.
    bool GetFieldLanguageId(const TDataField& AField, int& ALanguageId) const;
    // Per-language data operators of every shop language but the current
    // one, made on first use.
    const std::map<int, std::unique_ptr<TDataOperator>>& AdditionalLanguagesData();
    void ClearAdditionalLanguagesData();
    TDataOperator* GetDataOperatorByDataSet(const TDataSet* ADataSet) const;

    // The statement of a mode (page, refresh, record count, multi-edit).
    QString BuildSQL(TSQLMode AMode) const;
    // The store list, for an assignment frame (with an integer "Assigned")
    // or with the store URLs.
    void GetStoresList(TDataOperator& ADataOperator, bool AForAssignment);
    // Sets "Assigned" of every row to whether its key is in the comma list,
    // and keeps the list's keys (one per line) in the operator's DataInfo
    // as the originally assigned ones.
    static void SetAssignedByIdList(
        TDataOperator& ADataOperator, const QString& AIdList, const QString& AKeyField);
    // The main-table columns of the shop not in AEtalon, in column order.
    void GetAdditionalFieldsList(const QStringList& AEtalon, QStringList& AAdditional);
    // Opens the SEO keyword row of the current record (query AQueryPrefix
    // and the id) with the columns url_alias_id and keyword; a record
    // without a keyword gets an empty local row (url_alias_id Null).
    void OpenUrlAliasData(TDataOperator& ADataOperator, const QString& AQueryPrefix);
    // Records the deletion of the current row of a dependent dataset (see
    // the source) and deletes the row locally.
    void DeleteDetailRow(TDataOperator& ADataOperator);

protected:
    virtual QString GetKeyFieldName() const { return GetIDFieldName(); }
    virtual QString GetIDFieldName() const = 0;
    virtual QString GetMainTableName() const = 0;
    virtual TEntityChanges GetEntityChanges() const { return {}; }
    virtual QString GetDOKeyFieldName(TDataOperator*) const { return {}; }
    virtual QString GetExtraFieldExpression(const TSelectSQLBuilder&, const QString&) const
    {
        return {};
    }
    virtual QString GetFieldExpression(
        const TSelectSQLBuilder& ABuilder, const QString& AField) const;
    virtual void AddSelectField(TSelectSQLBuilder& ABuilder, const QString& AField) const;
    virtual void AddFilterConditions(TSelectSQLBuilder&) const { }
    // The base clears the lists; entity models call it, then fill theirs.
    virtual void FillFieldLists();
    virtual void RefreshDependentData(TEntityChanges&) { }
    // Marks the dependent datasets outdated, clears the inspector, loads
    // what LoadDependentData loads and fires OnScrollAction.
    virtual void AfterRecordChanged();
    // Entity models load the dependent datasets they always show. Empty here.
    virtual void LoadDependentData() { }
    virtual void CreateDataOperators() { }
    virtual void FreeDataOperators() { }
    virtual void DataSetDataEvent(TDataEvent AEvent, TDataField* AField);
    virtual void InitNewRecord() { }
    virtual void RefreshAdditionalLanguageData(QObject*) { }
    // Fills the change record of a field; the edited thing it belongs to,
    // or null when the field is not tracked.
    virtual TChangesInspector::TThing FillObjectInfo(
        TObjectInfoOperator& AOperator, TDataField& AField) = 0;
    virtual bool CanOrderByField(const QString& AField) const;
    // The statement whose columns are the main table's.
    virtual QString GetMainTableFieldsSQL() const;

    // A dependent data operator with local updates and the model's data
    // event, refreshed through ARefreshEvent.
    TDataOperator* CreateDataOperator(TDORefreshInfoOperator::TRefreshEvent ARefreshEvent);
    // The change record of a main-table column (or of a per-language one).
    TChangesInspector::TThing FillFieldObjectInfo(
        TObjectInfoOperator& AOperator, TDataField& AField, const QString& ATable);
    // The change record of a whole row of a dependent dataset for ATable:
    // its name/value list as loaded and as it is now, named by its key
    // (GetDOKeyFieldName), "-1" and no old value for a row added in this
    // edit. The row's object is the thing.
    TChangesInspector::TThing FillDetailRowObjectInfo(
        TObjectInfoOperator& AOperator, TDataOperator& ADataOperator, const QString& ATable);
    // The change record of an SEO keyword field (of OpenUrlAliasData's rows).
    TChangesInspector::TThing FillUrlAliasObjectInfo(
        TObjectInfoOperator& AOperator, TDataField& AField);
    // The field's value as the text a change record holds.
    static QString FieldText(const QVariant& AValue, const TDataField& AField);

    TSimpleSQLProcessor& SQLProcessor() { return FSQLProcessor; }
    TDORefreshInfoOperator& DOList() { return FDOList; }

    QStringList FEtalonFields;
    QStringList FAdditonalFields;
    QStringList FExtraFields;

private:
    void PauseMonitoring() override;
    void ResumeMonitoring() override;
    void SetupDataSet(TTbQuery& ADataSet);
    void ScrollTimerFired();
    void CreateAndFillAdditionalLanguagesData();
    void OnEntityChanged(TEntityChanges& AEntityChanges) { RefreshDependentData(AEntityChanges); }
    QString OrderColumnExpression() const;

    int FRowsPerPage = 0;
    int FPageNumber = 0;
    QString FOrderByField;
    bool FOrderByDescending = false;
    bool FOrderAsNumeric = false;
    QTimer FScrollTimer;
    int FStopDSScrollMonitor = 0;
    TChangesInspector* FChangesInspector = nullptr;
    bool FIsNew = false;
    TNotify FOnDSScrollAction;
    TBeforeScroll FBeforeScrollActions;
    TNotify FOnEditorDataSetChanged;
    std::map<int, std::unique_ptr<TDataOperator>> FAdditionalLanguages;
    bool FLanguagesMade = false;
    std::unique_ptr<TDataOperator> FDataOperator;
    std::unique_ptr<TDataOperator> FMultiEditDO;
    std::unique_ptr<TDataOperator> FRefreshDO;
    bool FMultiEditMode = false;
    TSimpleSQLProcessor FSQLProcessor;
    std::vector<std::unique_ptr<TDataOperator>> FDependent;
    TDORefreshInfoOperator FDOList;
    TEntityChanges FSubscribed;
    TDataSetFields FEditorFields{[this] { return static_cast<TDataSet*>(&EditorDataSet()); },
        [this] { return CurrentID(); }};
};

template <class T, class... Args> std::unique_ptr<T> MakeModel(Args&&... AArgs)
{
    auto model = std::make_unique<T>(std::forward<Args>(AArgs)...);
    model->CreateModel();
    return model;
}

}  // namespace tb
