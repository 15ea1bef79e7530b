#pragma once
// The bulk change of one entity: chosen fields of many records set in one
// run. A subclass names the entity's edit and read models and its fields
// with their actions; the base computes the new values record by record,
// writes them through the edit model portion by portion (100 ids, one
// applier call each, on the applier's worker) and reports every step in a
// progress log: prepared, applied, skipped or failed with the reason. A
// portion the shop refuses is reported with the server's words and the
// ids that were not changed: all of them when the portion ran in one
// transaction (transactional tables), else those from the refused record
// on. The preview computes old and new values without writing.
//
// The portions' scripts run one after the other on one worker session;
// while the worker writes a portion, the next one is read and prepared on
// the main session, unseen: its lines are shown in its turn, Cancel asked
// before each of its records as it would have been, and the records after
// Cancel dropped (nothing of them was written).
//
// The progress log is opened through the opener registered at start (the
// progress window, ui/ProgressListInfo.h); without one the run reports
// nothing. Models are registered by class name for the entity windows'
// controllers. Main thread.

#include "foundation/IdList.h"
#include "importexport/ProgressImageType.h"
#include "importexport/SharedMassChangerField.h"
#include "model/ChangeScriptRunner.h"
#include "model/ChangesManager.h"

#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtCore/QVariantList>

#include <functional>
#include <memory>
#include <optional>

namespace tb {

class IExpressionEvaluator;
class TSharedModelEditDataBase;
class TSharedModelGetDataBase;

// The progress log of one run.
class IMassChangerProgress {
public:
    virtual ~IMassChangerProgress() = default;
    virtual void AddItem(const QString& AText, TProgressImageType AKind) = 0;
    // Processes pending events first; true once the user pressed Cancel.
    virtual bool CancelPressed() = 0;
    // The run is over: the Close button in place of Cancel, the bar
    // completed, AFinishedText as its hint. Returns once the user closed
    // the log (or it was freed).
    virtual void FinishAndWait(const QString& AFinishedText) = 0;
};

using TMassChangerProgressOpener =
    std::function<std::unique_ptr<IMassChangerProgress>(QObject* AOwner, const QString& ACaption)>;
// A later registration replaces the earlier one; an empty one removes it.
void SetMassChangerProgressOpener(TMassChangerProgressOpener AOpener);
const TMassChangerProgressOpener& MassChangerProgressOpener();

// The rows of one preview grid: the id, then one value per action.
using TMassChangerPreviewRows = QList<QVariantList>;

class TSharedMassChangerModel : public TConnectionInfoComponent {
public:
    using TModelEditDataClass = std::function<TSharedModelEditDataBase*(QObject* AOwner)>;
    using TModelGetDataClass = std::function<TSharedModelGetDataBase*(QObject* AOwner)>;
    using TActions = QList<TSharedMassChangerFieldActionBase*>;

    // A model of class T over the selected ids (not empty): editing the
    // first of them, its fields filled. Throws what loading the record throws.
    template <class T> static T* CreateModel(QObject* AOwner, const TIntList& AIds)
    {
        auto* model = new T(AOwner, AIds);
        try {
            model->AfterConstruction();
        } catch (...) {
            delete model;
            throw;
        }
        return model;
    }
    ~TSharedMassChangerModel() override;

    const QList<TSharedMassChangerField*>& FieldsList() const { return FFieldsList; }
    TSharedMassChangerField* GetFieldByName(const QString& AFieldName) const;
    TSharedMassChangerField* GetFieldByTitle(const QString& AFieldTitle) const;
    // The value in the edit model's current record (the first selected one
    // until a run starts).
    QVariant GetFieldValue(const QString& AFieldName) const;
    // Null when no expression engine is registered.
    IExpressionEvaluator* ExpressionEngine() const { return FExpressionEngine.get(); }
    TSharedModelEditDataBase* ModelEditData() const { return FModelEditData; }
    const TIdList& Ids() const { return FIds; }
    // Every id of the entity, ascending, as read at the first run over all.
    const TIdList& IdsUpdateAll() const { return FIdsUpdateAll; }
    bool IsUpdateAll() const { return FIsUpdateAll; }
    QString IdFieldTitle() const;
    // The class name with every "TMassChangerModel" removed.
    QString EntityName() const;
    // For subclasses; the base neither sets nor reads it.
    TSharedMassChangerField* CurrentField = nullptr;

    // The run over the selected records or all of them; returns once the
    // progress log was closed. An error that stops the run (a portion that
    // cannot be read) ends it with an error line and goes to the program log.
    void PostChanges(const TActions& AActionsList, bool AIsUpdateAll);
    // Old and new values of every record of the scope; changes nothing.
    virtual void FillPreview(const TActions& AActions, TMassChangerPreviewRows& AOldGrid,
        bool AIsUpdateAll, TMassChangerPreviewRows& ANewGrid);
    // False once the user pressed Cancel. A blank text adds no line.
    bool AddProgressItem(const QString& AText, TProgressImageType AKind);

    virtual QString GetFieldNameForConfigSave(const QString& AFieldName) const
    {
        return AFieldName;
    }
    virtual QString GetFieldNameForConfigLoad(const QString& AFieldName) const
    {
        return AFieldName;
    }

    // The last run's portions, and those the shop refused.
    int PortionCount() const { return FPortionCount; }
    int FailedPortionCount() const { return FFailedPortionCount; }
    // Replaces the registered opener for this model.
    void SetProgressOpener(TMassChangerProgressOpener AOpener)
    {
        FProgressOpener = std::move(AOpener);
    }

protected:
    TSharedMassChangerModel(QObject* AOwner, const TIntList& AIds);
    void AfterConstruction();

    // The entity's class name, which EntityName is made of.
    virtual QString ClassName() const = 0;
    virtual TModelEditDataClass GetModelEditDataClass() const = 0;
    virtual TModelGetDataClass GetModelGetDataClass() const = 0;
    virtual void FillFields() = 0;
    virtual int GetPortionSize() const { return 100; }
    virtual void PrepareUpdate(const TActions& AActions, bool APreview);
    virtual void LoadPortion(const QList<qint32>& AIds);
    virtual void ApplyPortion(const QList<qint32>& AIds, const TActions& AActions);
    virtual void ApplyRecord(qint32 AId, const TActions& AActions);
    virtual void SetNewValue(TSharedMassChangerFieldActionBase* AAction, const QVariant& AValue);
    virtual QVariant CalculateRecordValue(qint32 AId, TSharedMassChangerFieldActionBase* AAction);
    // The read model's value of the column on its record; null without one.
    virtual QVariant GetOldFieldValue(const QString& AFieldName) const;
    // Runs the statements of one portion on the applier's worker. Throws
    // what the script throws (ESqlScriptError names the failed statement).
    virtual void RunPortionStatements(const TChangeStatements& AStatements);

    // A field of the column, appended to FieldsList.
    TSharedMassChangerField* AddField(const QString& AFieldName);
    TSharedModelGetDataBase* ModelGetData() const { return FModelGetData.get(); }

private:
    bool NextPortion(QList<qint32>& AList);
    // The portion NextPortion gives next, the cursor left where it is.
    void PeekPortion(QList<qint32>& AList) const;
    void ReadPortion(const QList<qint32>& AIds);

    // A line of a record prepared ahead; Record is its index in the
    // portion (-1 for the portion's own line).
    struct TPreparedLine {
        QString Text;
        TProgressImageType Kind;
        int Record;
    };
    // The next portion, read and prepared while the one before it is
    // written: nothing of it is shown or written until its turn.
    struct TPreparedPortion {
        QList<qint32> Ids;
        QList<qint32> RecordIds;
        QList<QList<TDataChangeItem>> Changes;
        QList<TPreparedLine> Lines;
    };
    void PrepareNextPortionAhead();
    // Shows the lines of the prepared portion and makes its records the
    // current ones, up to the record before which Cancel was pressed.
    void TakePreparedPortion(TPreparedPortion& APortion);
    bool Cancelled();
    void FinishProgress();
    void ReportFailedPortion(const std::exception& AError, const QList<qint32>& AIds,
        const QList<int>& AStatementEnds, QList<bool>& AWritten);

    TIdList FIds;
    TIdList FIdsUpdateAll;
    qsizetype FCursor = 0;
    bool FIsUpdateAll = false;
    QList<TSharedMassChangerField*> FFieldsList;
    TSharedModelEditDataBase* FModelEditData = nullptr;
    std::unique_ptr<TSharedModelGetDataBase> FModelGetData;
    std::unique_ptr<IExpressionEvaluator> FExpressionEngine;
    // The change items of the current portion, per record in portion order.
    QList<qint32> FRecordIds;
    QList<QList<TDataChangeItem>> FChangesForPost;
    std::optional<TPreparedPortion> FAhead;
    // While a portion is prepared ahead: where its lines go, and the record
    // they belong to.
    QList<TPreparedLine>* FLineBuffer = nullptr;
    int FLineRecord = -1;
    // The actions of the run under way.
    const TActions* FRunActions = nullptr;
    std::unique_ptr<IMassChangerProgress> FProgress;
    TMassChangerProgressOpener FProgressOpener;
    bool FCancelled = false;
    int FPortionCount = 0;
    int FFailedPortionCount = 0;
};

using TMassChangerModelClass =
    std::function<TSharedMassChangerModel*(QObject* AOwner, const TIntList& AIds)>;
template <class T> TMassChangerModelClass MassChangerModelClassOf()
{
    return [](QObject* AOwner, const TIntList& AIds) -> TSharedMassChangerModel* {
        return TSharedMassChangerModel::CreateModel<T>(AOwner, AIds);
    };
}
void RegisterMassChangerModelClass(const QString& AClassName, TMassChangerModelClass AClass);
// Empty when the name is not registered.
TMassChangerModelClass MassChangerModelClass(const QString& AClassName);

}  // namespace tb
