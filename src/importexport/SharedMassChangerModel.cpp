/*
 * Applies the chosen actions to many records portion by portion, or fills two grids with old and
 * new values as a preview. PrepareUpdate resets the cursor and sets up a read model for the
 * columns the actions need; then each portion is loaded, turned into changes by the edit model,
 * and written as one batch of statements on a worker. While that batch runs, the next portion is
 * prepared into FAhead on the main session. FRecordIds and FChangesForPost describe the current
 * portion and match index by index. AfterConstruction has to run before anything else.
 */
#include "importexport/SharedMassChangerModel.h"

#include "foundation/Log.h"
#include "foundation/LogFacade.h"
#include "foundation/ScopeGuard.h"
#include "foundation/SharedTexts.h"
#include "importexport/ExpressionEvaluator.h"
#include "model/SharedApplierBase.h"
#include "model/SharedModelEditDataBase.h"
#include "model/SharedModelGetDataBase.h"
#include "model/TbThreadQuery.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QHash>

#include <algorithm>
#include <utility>

namespace tb {

namespace {

// A function-local static exists from its first use, so it can be set during static initialization
// whatever the order of the source files.
TMassChangerProgressOpener& massChangerProgressOpener()
{
    static TMassChangerProgressOpener opener;
    return opener;
}

QHash<QString, TMassChangerModelClass>& massChangerModelClasses()
{
    static QHash<QString, TMassChangerModelClass> classes;
    return classes;
}

QString massChangerText(const char* AName, const char* ADefault)
{
    return SharedCV(QLatin1String(AName), QLatin1String(ADefault));
}

QString massChangerIdsText(const QList<qint32>& AIds)
{
    QStringList texts;
    texts.reserve(AIds.size());
    for (const qint32 id : AIds)
        texts.append(QString::number(id));
    return texts.join(QStringLiteral(", "));
}

}  // namespace

void SetMassChangerProgressOpener(TMassChangerProgressOpener AOpener)
{
    massChangerProgressOpener() = std::move(AOpener);
}

const TMassChangerProgressOpener& MassChangerProgressOpener()
{
    return massChangerProgressOpener();
}

void RegisterMassChangerModelClass(const QString& AClassName, TMassChangerModelClass AClass)
{
    // A second registration under the same name replaces the first.
    massChangerModelClasses().insert(AClassName, std::move(AClass));
}

TMassChangerModelClass MassChangerModelClass(const QString& AClassName)
{
    // An unknown name gives a default-constructed class, which the caller has to test before using
    // it.
    return massChangerModelClasses().value(AClassName);
}

// --- Construction ----------------------------------------------------------------------

TSharedMassChangerModel::TSharedMassChangerModel(QObject* AOwner, const TIntList& AIds)
    : TConnectionInfoComponent(AOwner), FProgressOpener(MassChangerProgressOpener())
{
    // In linear time: a selection may be every record of a large shop.
    FIds.AddMany(AIds);
}

// Defaulted here, where the headers included above make the types behind the owning pointers
// complete, as deleting them requires.
TSharedMassChangerModel::~TSharedMassChangerModel() = default;

// The second half of construction. GetFieldValue, IdFieldTitle and the run use FModelEditData
// unchecked, so none of them may be called before this has finished.
void TSharedMassChangerModel::AfterConstruction()
{
    if (FIds.Count() == 0)
        throw EInvalidArgument(QStringLiteral("a bulk change needs at least one record"));
    FModelEditData = GetModelEditDataClass()(this);
    // The first selected record is opened as a sample: its values are what GetFieldValue returns
    // and what the macro list below shows.
    FModelEditData->StartEditing(FIds.Ids().first(), false);
    FillFields();
    // An unavailable engine is logged and the model stays usable. Only expression actions suffer,
    // as their CalculateNewValue throws without an engine.
    try {
        FExpressionEngine = CreateExpressionEvaluator();
    } catch (const EExpressionEvaluatorUnavailable& e) {
        WriteLog(ExceptionText(e), QStringLiteral("TSharedMassChangerModel.Create"));
    }
    if (!FExpressionEngine)
        return;
    FExpressionEngine->SetMacroValueNamePrefix(QStringLiteral("["));
    FExpressionEngine->SetMacroValueNameSufix(QStringLiteral("]"));
    FExpressionEngine->SetFieldValueMacroName(QString());
    QStringList values;
    // Names, descriptions and values are matched by position, so each field adds one entry to all
    // three. A null value becomes an empty text to keep its place.
    for (const TSharedMassChangerField* field : std::as_const(FFieldsList)) {
        FExpressionEngine->MacroIndexNamesList().append(field->Name());
        FExpressionEngine->MacroDescriptionsList().append(field->Title());
        const QVariant value = GetFieldValue(field->Name());
        values.append(value.isNull() ? QString() : value.toString());
    }
    FExpressionEngine->SetMacroValuesList(values);
}

TSharedMassChangerField* TSharedMassChangerModel::AddField(const QString& AFieldName)
{
    auto* field = new TSharedMassChangerField(this, AFieldName);
    FFieldsList.append(field);
    return field;
}

// Compares exactly, case included, whereas PrepareUpdate matches macro names to fields ignoring
// case.
TSharedMassChangerField* TSharedMassChangerModel::GetFieldByName(const QString& AFieldName) const
{
    for (TSharedMassChangerField* field : FFieldsList)
        if (field->Name() == AFieldName)
            return field;
    return nullptr;
}

TSharedMassChangerField* TSharedMassChangerModel::GetFieldByTitle(const QString& AFieldTitle) const
{
    for (TSharedMassChangerField* field : FFieldsList)
        if (field->Title() == AFieldTitle)
            return field;
    return nullptr;
}

QVariant TSharedMassChangerModel::GetFieldValue(const QString& AFieldName) const
{
    return FModelEditData->GetFieldValue(AFieldName);
}

QString TSharedMassChangerModel::IdFieldTitle() const
{
    return Fci ? Fci->FieldCaption(FModelEditData->IdFieldName()) : FModelEditData->IdFieldName();
}

QString TSharedMassChangerModel::EntityName() const
{
    // A class named TMassChangerModelX gives "X".
    return ClassName().remove(QStringLiteral("TMassChangerModel"), Qt::CaseSensitive);
}

// --- The run -----------------------------------------------------------------------------

bool TSharedMassChangerModel::AddProgressItem(const QString& AText, TProgressImageType AKind)
{
    // While the next portion is prepared ahead, lines are stored with the index of their record
    // instead of shown. TakePreparedPortion shows them when the portion's turn comes.
    if (FLineBuffer) {
        if (!AText.trimmed().isEmpty())
            FLineBuffer->append({AText, AKind, FLineRecord});
        return true;
    }
    if (!FProgress)
        return true;
    // Trouble in the progress window must not stop the data change, so it is logged and the run
    // goes on with the Cancel state known so far.
    try {
        // FCancelled is only ever set here, not cleared, so one press counts until the next
        // PostChanges.
        if (FProgress->CancelPressed())
            FCancelled = true;
        if (!AText.trimmed().isEmpty())
            FProgress->AddItem(AText, AKind);
    } catch (const std::exception& e) {
        WriteLog(ExceptionText(e), QStringLiteral("TSharedMassChangerModel.AddProgressItem"));
    }
    return !FCancelled;
}

bool TSharedMassChangerModel::Cancelled()
{
    // The window is asked until Cancel is first seen. During preparation ahead it is not asked,
    // and the last known state is returned.
    if (FProgress && !FCancelled && !FLineBuffer) {
        try {
            FCancelled = FProgress->CancelPressed();
        } catch (const std::exception& e) {
            WriteLog(ExceptionText(e), QStringLiteral("TSharedMassChangerModel.AddProgressItem"));
        }
    }
    return FCancelled;
}

void TSharedMassChangerModel::PostChanges(const TActions& AActionsList, bool AIsUpdateAll)
{
    FIsUpdateAll = AIsUpdateAll;
    FCancelled = false;
    FPortionCount = 0;
    FFailedPortionCount = 0;
    const QString caption = massChangerText("cvUpdatingData", "Updating data. Please wait...");
    if (FProgressOpener)
        FProgress = FProgressOpener(this, caption);
    AddProgressItem(caption, TProgressImageType::piInfo);
    // Declared before the guard below and therefore run after it: the applier's setting is
    // restored and the prepared portion dropped before FinishAndWait holds up the return.
    const TScopeExit finish([this] { FinishProgress(); });
    // The portions' scripts run on one worker session.
    TSharedApplierBase& applier = FModelEditData->Applier();
    // The applier belongs to the edit model and outlives the run, so its earlier setting is put
    // back at the end.
    const bool keptBefore = applier.KeepWorkerSession();
    applier.SetKeepWorkerSession(true);
    // Points at the caller's list and is valid only during this call. Being non-null is also what
    // allows PrepareNextPortionAhead to work.
    FRunActions = &AActionsList;
    const TScopeExit release([this, &applier, keptBefore] {
        applier.SetKeepWorkerSession(keptBefore);
        FRunActions = nullptr;
        FAhead.reset();
    });
    try {
        PrepareUpdate(AActionsList, false);
        QList<qint32> portion;
        // Cancel takes effect between portions here and between records in ApplyPortion. Portions
        // already written stay written.
        while (!Cancelled() && NextPortion(portion)) {
            // Counted before the attempt, so that the closing "%d of %d" includes a portion that
            // fails.
            ++FPortionCount;
            LoadPortion(portion);
            ApplyPortion(portion, AActionsList);
        }
    } catch (const std::exception& e) {
        // The run stops here; the log says why before it is finished.
        LogException(e, QStringLiteral("TSharedMassChangerModel.PostChanges"));
        AddProgressItem(ExceptionText(e), TProgressImageType::piError);
    }
}

void TSharedMassChangerModel::FinishProgress()
{
    // Comes before the closing line, so the summary of failures is still part of the log when the
    // window is told to finish.
    if (FFailedPortionCount > 0)
        AddProgressItem(SharedCVFmt(QStringLiteral("cvMassChangerPortionsFailed"),
                            {FFailedPortionCount, FPortionCount},
                            QStringLiteral("%d of %d portions failed: their IDs listed as not "
                                           "changed keep their old values")),
            TProgressImageType::piError);
    const QString finished = massChangerText("cvProcessFinished", "Process finished");
    AddProgressItem(finished, TProgressImageType::piInfo);
    if (!FProgress)
        return;
    // This runs from a scope guard, so a failing window is logged and the error goes no further.
    try {
        FProgress->FinishAndWait(finished);
    } catch (const std::exception& e) {
        WriteLog(ExceptionText(e), QStringLiteral("TSharedMassChangerModel.PostChanges"));
    }
    FProgress.reset();
}

// Takes the next ids and moves the cursor past them. With 25 ids and a portion size of 10 the
// calls give 10, 10 and 5 ids, then an empty list and false.
bool TSharedMassChangerModel::NextPortion(QList<qint32>& AList)
{
    PeekPortion(AList);
    FCursor += AList.size();
    return !AList.isEmpty();
}

// Leaves the cursor alone, so preparation ahead sees the same ids that NextPortion hands out
// afterwards. LoadPortion and ApplyPortion rely on that when they compare the lists.
void TSharedMassChangerModel::PeekPortion(QList<qint32>& AList) const
{
    AList.clear();
    const TIntList& source = FIsUpdateAll ? FIdsUpdateAll.Ids() : FIds.Ids();
    // A size of 0 would give an empty portion, which the callers take as the end of the list.
    const int size = qMax(1, GetPortionSize());
    for (qsizetype at = FCursor; at < source.size() && AList.size() < size; ++at)
        AList.append(source.at(at));
}

void TSharedMassChangerModel::PrepareUpdate(const TActions& AActions, bool APreview)
{
    FCursor = 0;
    FAhead.reset();
    FModelGetData.reset();
    // A preview computes its values from the read model alone, so the edit model's mode is left as
    // it is.
    if (!APreview) {
        FModelEditData->SetIsIdle(true);
        FModelEditData->ResetIdleMode();
    }
    // Gives the engine the macro's value from the record the read model stands on at the moment of
    // the call, so locating the record has to come before executing an expression.
    const auto macroValue = [this](const QString& AName) { return GetOldFieldValue(AName); };
    if (FExpressionEngine)
        FExpressionEngine->SetOnGetMacroValueEvent(macroValue);
    QStringList columns;
    // Several actions or macros may name the same column, also in different case; it is loaded
    // once.
    const auto need = [&columns](const QString& AName) {
        if (!AName.isEmpty() && !columns.contains(AName, Qt::CaseInsensitive))
            columns.append(AName);
    };
    for (TSharedMassChangerFieldActionBase* action : AActions) {
        if (action->IsNeedGetData()) {
            if (action->IsExpressionKind()) {
                if (FExpressionEngine && !action->ValueBoxList.isEmpty()) {
                    // The expression is run once just to learn which macros it uses. The sample
                    // values of the first record are blanked for this, with one empty entry per
                    // name to keep the lists the same length.
                    FExpressionEngine->SetMacroValuesList(
                        QStringList(FExpressionEngine->MacroIndexNamesList().size(), QString()));
                    // Without this, text still being typed would be missed and its columns not
                    // loaded.
                    action->PostEditValues();
                    const QString text = action->ValueBoxList.first()->Text();
                    QStringList used;
                    // A failing trial adds no columns and raises nothing here. The expression is
                    // executed again for each record, where a failure is reported with the
                    // record's ID.
                    if (!text.trimmed().isEmpty()
                        && FExpressionEngine->Execute(text, &used) == eerExecuted) {
                        for (const QString& name : std::as_const(used)) {
                            const TSharedMassChangerField* field = nullptr;
                            // Finds the field behind the macro to use its own spelling of the
                            // name. A macro that matches no field is taken as a column name as it
                            // stands.
                            for (const TSharedMassChangerField* f : std::as_const(FFieldsList))
                                if (f->Name().compare(name, Qt::CaseInsensitive) == 0)
                                    field = f;
                            need(field ? field->Name() : name);
                        }
                    }
                }
            } else {
                need(action->FieldName);
            }
        }
        // The old-value grid shows the field of each action, including those that, like Set Value,
        // do not read it themselves.
        if (APreview)
            need(action->FieldName);
    }
    // When no action needs data, FModelGetData stays null. The run then reads no records,
    // LoadPortion has nothing to do, and CalculateRecordValue does not check that the record still
    // exists.
    if (!columns.isEmpty()) {
        FModelGetData.reset(GetModelGetDataClass()(this));
        // The id column is needed as well, since records are located by their id.
        FModelGetData->DataFields().Add(FModelGetData->IdFieldName());
        for (const QString& column : std::as_const(columns))
            FModelGetData->DataFields().Add(column);
        FModelGetData->EnableInstantLocate();
        if (FExpressionEngine)
            FExpressionEngine->SetOnGetMacroValueEvent(macroValue);
    }
    // Read once and kept in the model, so a run after a preview works on the same ids the preview
    // showed.
    if (FIsUpdateAll && FIdsUpdateAll.Count() == 0) {
        std::unique_ptr<TSharedModelGetDataBase> all(GetModelGetDataClass()(this));
        // Packed ids straight from the server: the list's rows would hold a
        // record of values for each of 100k ids.
        const QList<qint32> ids = all->ReadAllIds();
        FIdsUpdateAll.Clear();
        FIdsUpdateAll.AddMany(ids);
    }
}

void TSharedMassChangerModel::LoadPortion(const QList<qint32>& AIds)
{
    if (!FModelGetData)
        return;
    // Read and prepared while the portion before was written: its line is
    // among the prepared ones.
    if (FAhead && FAhead->Ids == AIds)
        return;
    // Something prepared for other ids is of no use to this portion.
    FAhead.reset();
    AddProgressItem(massChangerText("cvPreparingDataForChunk", "Preparing data for chunk"),
        TProgressImageType::piInfo);
    ReadPortion(AIds);
}

void TSharedMassChangerModel::ReadPortion(const QList<qint32>& AIds)
{
    TIdList& filter = FModelGetData->FilterByIds().IdList();
    // The filter is emptied first; otherwise the query would return the earlier portions again.
    filter.Clear();
    filter.AddMany(AIds);
    FModelGetData->RefreshQuery();
}

// Runs inside the wait for the current portion's write and uses the same ApplyRecord as the normal
// path. That path fills FRecordIds and FChangesForPost, so both are lent out here and restored
// before returning. The edit model is free for this, because the current portion's statements were
// built before the write began.
void TSharedMassChangerModel::PrepareNextPortionAhead()
{
    // After Cancel no further portion starts, so none is prepared.
    if (!FRunActions || FCancelled || FLineBuffer)
        return;
    TPreparedPortion ahead;
    PeekPortion(ahead.Ids);
    if (ahead.Ids.isEmpty())
        return;
    // The records of the portion being written stay as they are, for its
    // report; the lines wait for the portion's turn.
    QList<qint32> writing = std::exchange(FRecordIds, {});
    QList<QList<TDataChangeItem>> writingChanges = std::exchange(FChangesForPost, {});
    FLineBuffer = &ahead.Lines;
    // -1 marks lines that belong to the portion as a whole, such as the one about preparing data.
    FLineRecord = -1;
    bool prepared = false;
    try {
        if (FModelGetData) {
            AddProgressItem(massChangerText("cvPreparingDataForChunk", "Preparing data for chunk"),
                TProgressImageType::piInfo);
            ReadPortion(ahead.Ids);
        }
        for (qsizetype i = 0; i < ahead.Ids.size(); ++i) {
            FLineRecord = int(i);
            ApplyRecord(ahead.Ids.at(i), *FRunActions);
        }
        // Set only after the last record, so a half-prepared portion is not kept.
        prepared = true;
    } catch (const std::exception& e) {
        // Prepared again in its turn, which reports what fails then.
        LogException(e, QStringLiteral("TSharedMassChangerModel.PrepareNextPortionAhead"));
    }
    FLineBuffer = nullptr;
    FLineRecord = -1;
    if (prepared) {
        // Each exchange takes out the list just prepared and puts back that of the portion being
        // written.
        ahead.RecordIds = std::exchange(FRecordIds, std::move(writing));
        ahead.Changes = std::exchange(FChangesForPost, std::move(writingChanges));
        FAhead = std::move(ahead);
    } else {
        FRecordIds = std::move(writing);
        FChangesForPost = std::move(writingChanges);
        // The rows read for the next portion are given up; with FAhead empty, LoadPortion reads
        // them again in its turn.
        if (FModelGetData)
            FModelGetData->CloseQuery();
    }
}

void TSharedMassChangerModel::TakePreparedPortion(TPreparedPortion& APortion)
{
    // The lines as the records were prepared, Cancel asked before each
    // record: the records after it are dropped unseen (nothing of them was
    // written).
    const QList<TPreparedLine>& lines = APortion.Lines;
    qsizetype line = 0;
    // Lines of the portion as a whole come first, whether or not Cancel is pressed before its
    // first record.
    while (line < lines.size() && lines.at(line).Record < 0) {
        AddProgressItem(lines.at(line).Text, lines.at(line).Kind);
        ++line;
    }
    qsizetype records = 0;
    for (; records < APortion.RecordIds.size(); ++records) {
        if (Cancelled())
            break;
        for (; line < lines.size() && lines.at(line).Record == records; ++line)
            AddProgressItem(lines.at(line).Text, lines.at(line).Kind);
    }
    // Both lists are cut to the same length. If Cancel is seen before the fourth of ten records,
    // the first three remain and are still written.
    FRecordIds = APortion.RecordIds.first(records);
    FChangesForPost = APortion.Changes.first(records);
}

// Collects the changes of the portion's records, writes them as one batch and reports the outcome.
// A database error ends here as a failed portion, so the run goes on with the next one.
void TSharedMassChangerModel::ApplyPortion(const QList<qint32>& AIds, const TActions& AActions)
{
    FRecordIds.clear();
    FChangesForPost.clear();
    if (FAhead && FAhead->Ids == AIds) {
        // Moved out and FAhead emptied before the write starts, because RunPortionStatements fills
        // FAhead with the following portion during this same call.
        TPreparedPortion prepared = std::move(*FAhead);
        FAhead.reset();
        TakePreparedPortion(prepared);
    } else {
        FAhead.reset();
        for (const qint32 id : AIds) {
            if (Cancelled())
                break;
            ApplyRecord(id, AActions);
        }
    }
    // Each record's statements after those of the records before it, so
    // that a failing statement names its record.
    TSharedApplierBase& applier = FModelEditData->Applier();
    TChangeStatements statements;
    QList<int> ends;
    for (const QList<TDataChangeItem>& changes : std::as_const(FChangesForPost)) {
        if (!changes.isEmpty())
            statements += applier.GetStatements(changes);
        // Holds the running total after each record: records with 2, 0 and 3 statements give 2, 2,
        // 5. A record without changes gets an entry too, which keeps the list in step with
        // FRecordIds.
        ends.append(int(statements.size()));
    }
    QList<bool> written(FRecordIds.size(), true);
    bool failed = false;
    // With nothing to write there is no wait either, so the next portion is not prepared ahead and
    // LoadPortion reads it.
    if (!statements.isEmpty()) {
        try {
            RunPortionStatements(statements);
        } catch (const std::exception& e) {
            failed = true;
            ++FFailedPortionCount;
            ReportFailedPortion(e, AIds, ends, written);
        }
    }
    // Only records that were really written are announced, so that after a failure nobody is told
    // of values the database does not hold.
    QList<TDataChangeItem> posted;
    for (qsizetype i = 0; i < FChangesForPost.size(); ++i)
        if (written.at(i))
            posted += FChangesForPost.at(i);
    FChangesForPost.clear();
    if (!posted.isEmpty())
        FModelEditData->NotifyChangesPosted(posted);
    // A failed portion has already been reported in detail by ReportFailedPortion.
    if (!failed)
        AddProgressItem(massChangerText("cvChangesWereAppliedForIDsAbove",
                            "Changes were applied for IDs above"),
            TProgressImageType::piModifed);
}

void TSharedMassChangerModel::ReportFailedPortion(const std::exception& AError,
    const QList<qint32>& /*AIds*/, const QList<int>& AStatementEnds, QList<bool>& AWritten)
{
    // What stayed written: nothing when the portion ran in one transaction
    // (or failed before its first statement), else the records before the
    // one whose statement failed.
    std::fill(AWritten.begin(), AWritten.end(), false);
    // Other exceptions carry no statement number, so no record can be shown to be written and all
    // count as unchanged.
    const auto* script = dynamic_cast<const ESqlScriptError*>(&AError);
    if (script && !script->RolledBack() && script->FailedStatement() > 0) {
        // Finds the record that owns the failed statement, counted from 1. With ends 2, 2, 5 and
        // statement 4 failing, the search passes both 2s and stops at index 2, so records 0 and 1
        // count as written. A record only partly written is listed as not changed.
        qsizetype failing = 0;
        while (failing + 1 < AStatementEnds.size()
            && AStatementEnds.at(failing) < script->FailedStatement())
            ++failing;
        for (qsizetype i = 0; i < failing; ++i)
            AWritten[i] = true;
    }
    QList<qint32> changed;
    QList<qint32> unchanged;
    for (qsizetype i = 0; i < FRecordIds.size(); ++i)
        (AWritten.at(i) ? changed : unchanged).append(FRecordIds.at(i));
    if (!changed.isEmpty())
        AddProgressItem(
            massChangerText("cvMassChangerAppliedForIDs", "Changes were applied for IDs") + u' '
                + massChangerIdsText(changed),
            TProgressImageType::piModifed);
    AddProgressItem(massChangerText("cvMassChangerNotAppliedForIDsAbove",
                        "Changes were not applied for IDs above")
            + QStringLiteral(": ") + ExceptionText(AError),
        TProgressImageType::piError);
    if (!unchanged.isEmpty())
        AddProgressItem(massChangerText("cvMassChangerIDsNotChanged", "IDs not changed")
                + QStringLiteral(": ") + massChangerIdsText(unchanged),
            TProgressImageType::piSkipped);
}

void TSharedMassChangerModel::RunPortionStatements(const TChangeStatements& AStatements)
{
    // While the worker writes the portion, the next one is read and
    // prepared on the main session.
    bool ahead = false;
    FModelEditData->Applier().ExecuteInThreadOrThrow(
        AStatements, [this, &ahead](TTbThreadQuery& AThread) {
            if (!ahead) {
                // Set before the call, so there is one attempt per portion however often the
                // callback comes.
                ahead = true;
                PrepareNextPortionAhead();
            }
            // Waits at most 50 ms at a time and then handles events, which keeps the window
            // responsive and lets a press of Cancel arrive during the write.
            AThread.wait(QDeadlineTimer(50));
            QCoreApplication::processEvents();
        });
}

// Turns the actions into the changes of one record without writing them. They are added to
// FChangesForPost, and the batch is written later by ApplyPortion or, if prepared ahead, in the
// portion's turn.
void TSharedMassChangerModel::ApplyRecord(qint32 AId, const TActions& AActions)
{
    FModelEditData->StartEditing(AId, false);
    // Leaves editing on every way out. The changes are safely out by then, as GetChanges is called
    // before the guard runs.
    const TScopeExit cancel([this] { FModelEditData->Cancel(); });
    bool skipped = false;
    for (TSharedMassChangerFieldActionBase* action : AActions) {
        // The try is inside the loop, so an action that fails costs the record only that field and
        // the others are still changed.
        try {
            const QVariant value = CalculateRecordValue(AId, action);
            // The value always counts as a change: the row of a batch
            // holds no old values.
            FModelEditData->SetOldValue(action->FieldName, QStringLiteral("tb_idle_empty"));
            SetNewValue(action, value);
        } catch (const std::exception& e) {
            AddProgressItem(massChangerText("cvErrorForID", "Error for ID") + u' '
                    + QString::number(AId) + QStringLiteral(" (")
                    + massChangerText("cvMassChangerFieldWord", "field") + u' ' + action->FieldTitle
                    + QStringLiteral("): ") + ExceptionText(e),
                TProgressImageType::piError);
            skipped = true;
        }
    }
    // Added even when fields were skipped or nothing changed, together with the changes, so that
    // both lists keep the same indexes.
    FRecordIds.append(AId);
    FChangesForPost.append(FModelEditData->GetChanges());
    const QString prepared =
        massChangerText("cvChangesWerePreparedForID", "Changes were prepared for ID") + u' '
        + QString::number(AId);
    if (skipped)
        AddProgressItem(prepared + QStringLiteral(" (")
                + massChangerText("cvSomeFieldWereSkipped", "Some fields were skipped")
                + QStringLiteral(") "),
            TProgressImageType::piWarning);
    else
        AddProgressItem(prepared, TProgressImageType::piAdded);
}

void TSharedMassChangerModel::SetNewValue(
    TSharedMassChangerFieldActionBase* AAction, const QVariant& AValue)
{
    // Checked first so that the message names the field; ApplyRecord then reports it as an error
    // of this field alone.
    if (FModelEditData->GetField(AAction->FieldName) == nullptr)
        throw EMassChangerError(
            QStringLiteral("the record has no field \"%1\"").arg(AAction->FieldName));
    FModelEditData->SetFieldValue(AAction->FieldName, QVariant(AValue));
}

QVariant TSharedMassChangerModel::CalculateRecordValue(
    qint32 AId, TSharedMassChangerFieldActionBase* AAction)
{
    // Places the read model on the record, which OldValue and the macro callback depend on. A
    // record deleted since the selection was made ends here as an error.
    if (FModelGetData && !FModelGetData->InstantLocate({QString::number(AId)}, true))
        throw EMassChangerError(QStringLiteral("the record is not in the shop any more"));
    AAction->PostEditValues();
    return AAction->CalculateNewValue(FModelGetData.get(), FExpressionEngine.get());
}

QVariant TSharedMassChangerModel::GetOldFieldValue(const QString& AFieldName) const
{
    // There is no row during the trial run in PrepareUpdate, when the read model does not exist
    // yet; the macro then gets a null value.
    if (!FModelGetData || !FModelGetData->Active() || FModelGetData->Eof())
        return {};
    return FModelGetData->GetFieldValue(AFieldName);
}

// --- Preview -----------------------------------------------------------------------------

void TSharedMassChangerModel::FillPreview(const TActions& AActions,
    TMassChangerPreviewRows& AOldGrid, bool AIsUpdateAll, TMassChangerPreviewRows& ANewGrid)
{
    FIsUpdateAll = AIsUpdateAll;
    PrepareUpdate(AActions, true);
    QList<qint32> portion;
    // Goes through all the ids, with no progress window and no Cancel.
    while (NextPortion(portion)) {
        LoadPortion(portion);
        // No read model means no action named a column, so there is nothing to show; the loop just
        // runs the cursor to the end.
        if (!FModelGetData)
            continue;
        for (const qint32 id : std::as_const(portion)) {
            // Both rows start with the id and then hold one cell per action in the same order, so
            // a cell of one grid can be compared with the same cell of the other.
            QVariantList oldRow{id};
            QVariantList newRow{id};
            // For a record that is gone the old cells stay null, and each new cell gets the error
            // text, because CalculateRecordValue locates the record again and throws.
            const bool found = FModelGetData->InstantLocate({QString::number(id)}, true);
            for (TSharedMassChangerFieldActionBase* action : AActions) {
                oldRow.append(found ? FModelGetData->GetFieldValue(action->FieldName) : QVariant());
                try {
                    newRow.append(CalculateRecordValue(id, action));
                } catch (const std::exception& e) {
                    // The cell says why; the run would report it the same way.
                    newRow.append(massChangerText("cvError", "Error") + QStringLiteral(": ")
                        + ExceptionText(e));
                }
            }
            AOldGrid.append(oldRow);
            ANewGrid.append(newRow);
        }
    }
}

}  // namespace tb
