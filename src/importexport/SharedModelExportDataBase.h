#pragma once
// TSharedModelExportDataBase: the export engine of one entity. It knows the
// columns that can be exported (Fields), the ones written and their order
// (FieldsForExport) and which records go out (all, or IdList); it reads the
// records through the entity's read model in portions of ids and writes
// every value as text (numbers, dates and times by its regional converter)
// through an IExportWriter. An entity names its read model and may add
// fields, hooks and options.
//
// Computed columns: a simple expression is evaluated by the expression
// engine with the row's values as literals made by the server's escaping,
// so only the user's own expression text is SQL. An extended expression is
// one SQL statement run per record on the shop inside a read-only
// transaction, the record's id bound as its parameter; it runs only while
// the user may run custom SQL, and one carried by a configuration file
// only after the caller's confirmation (SetExtendedExpressionApproval).
//
// A run that an exception ends is a failure (Failed, FailureMessage) and
// its rows are dropped by the writer; errors of single values leave the
// value empty, are logged and counted (ValueErrorCount).
//
// While a portion is written, the next portion's rows are read on a session
// of its own (opened like the store connection's; not for a tunnel, bridge
// or cloud profile), so the server's time overlaps with the writing; the
// read model then takes those rows instead of running its statement. The
// run's ids are streamed into a packed list.
// Thread: main thread; the read ahead runs on a worker thread that uses its
// own session only.

#include "importexport/SharedExportTypes.h"

#include "foundation/FormatSettings.h"
#include "foundation/IdList.h"
#include "foundation/StringList.h"
#include "model/ConnectionInfoComponent.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <algorithm>
#include <functional>
#include <memory>

namespace tb {

class IExpressionEvaluator;
class IModelGetData;
class TDataField;
class TFormatConverter;
class TRegionalDataConverter;
class TSharedModelExportDataBase;
class TSharedModelGetDataBase;
class TExportReadAhead;

// True asks to cancel. ATotal -1: the total is unchanged.
using TOnExportProgressChange = std::function<bool(int APos, int ATotal)>;
// Asked before extended expressions that a configuration file carried are
// used: their captions and SQL texts; true lets them run.
using TExtendedExpressionApproval =
    std::function<bool(const QList<sharedexport::TExportFieldInfo>& AFields)>;

// The export models by class name, registered at start by the libraries
// that make them (a window's GetExportModelClass names one).
using TExportModelClass = std::function<TSharedModelExportDataBase*(QObject* AOwner)>;
void RegisterExportModelClass(const QString& AClassName, TExportModelClass AClass);
// Null when none is registered under that name.
TExportModelClass ExportModelClass(const QString& AClassName);

// The text a column's value is exported as: empty for a missing field or
// NULL; integers in full (64 bits); Booleans "1"/"0"; floats by the
// converter (its decimal separator, no thousands separator); dates and
// times by the converter (no time part at midnight); anything else its text.
QString ExportValueText(const TDataField* AField, const TFormatConverter& AConverter);

class TSharedModelExportDataBase : public TConnectionInfoComponent {
public:
    using TModelGetDataClass = std::function<TSharedModelGetDataBase*(QObject* AOwner)>;

    static constexpr int kProgressDone = 2147483647;

    explicit TSharedModelExportDataBase(QObject* AOwner = nullptr);
    ~TSharedModelExportDataBase() override;

    // Fills the default fields; call once after construction
    // (CreateExportModel does).
    void AfterConstruction();
    template <class T, class... TArgs> static T* CreateExportModel(QObject* AOwner, TArgs&&... A)
    {
        auto* model = new T(AOwner, std::forward<TArgs>(A)...);
        model->AfterConstruction();
        return model;
    }

    // One complete run through AWriter (not owned). Exceptions do not
    // leave it: the run is then Failed.
    void ExecuteExport(IExportWriter* AWriter, bool AIsNeedBuildLog);
    // The records a full export would write; -1 when it cannot be read.
    int GetAllRecordsCount();
    // The record of the AIndex-th export column; false when it is not a field.
    bool GetExportFieldInfo(int AIndex, sharedexport::TExportFieldInfo& AExportFieldInfo) const;

    sharedexport::TExportFields& Fields() { return FFields; }
    const sharedexport::TExportFields& Fields() const { return FFields; }
    QStringList& FieldsForExport() { return FFieldsForExport; }
    const QStringList& FieldsForExport() const { return FFieldsForExport; }
    TIdList& IdList() { return FIdList; }
    int PortionSize() const { return FPortionSize; }
    void SetPortionSize(int AValue) { FPortionSize = std::max(1, AValue); }
    bool ExportAll() const { return FExportAll; }
    void SetExportAll(bool AValue) { FExportAll = AValue; }
    const QString& ExportLog() const { return FExportLog; }
    bool FieldNamesInFirstRow() const { return FFieldNamesInFirstRow; }
    void SetFieldNamesInFirstRow(bool AValue) { FFieldNamesInFirstRow = AValue; }
    const QString& MultipleValuesSeparator() const { return FMultipleValuesSeparator; }
    void SetMultipleValuesSeparator(const QString& AValue) { FMultipleValuesSeparator = AValue; }
    const QString& MultipleRecordsSeparator() const { return FMultipleRecordsSeparator; }
    void SetMultipleRecordsSeparator(const QString& AValue) { FMultipleRecordsSeparator = AValue; }
    TFormatSettings FormatSettings() const;
    void SetFormatSettings(const TFormatSettings& AValue);
    bool Canceled() const { return FCanceled; }
    // The last run ended on an exception (its text in FailureMessage).
    bool Failed() const { return FFailed; }
    const QString& FailureMessage() const { return FFailureMessage; }
    // Values of the last run left empty for an error.
    int ValueErrorCount() const { return FValueErrorCount; }
    // Data rows the last run wrote (the header row not counted).
    int ExportedRowCount() const { return FExportedRowCount; }
    void SetOnExportProgressChange(TOnExportProgressChange AEvent)
    {
        FOnExportProgressChange = std::move(AEvent);
    }
    const QString& SimpleExpressionFieldValueMacroName() const
    {
        return FSimpleExpressionFieldValueMacroName;
    }
    void SetSimpleExpressionFieldValueMacroName(const QString& A)
    {
        FSimpleExpressionFieldValueMacroName = A;
    }
    const QString& SimpleExpressionMacroValueNamePrefix() const
    {
        return FSimpleExpressionMacroValueNamePrefix;
    }
    void SetSimpleExpressionMacroValueNamePrefix(const QString& A)
    {
        FSimpleExpressionMacroValueNamePrefix = A;
    }
    const QString& SimpleExpressionMacroValueNameSufix() const
    {
        return FSimpleExpressionMacroValueNameSufix;
    }
    void SetSimpleExpressionMacroValueNameSufix(const QString& A)
    {
        FSimpleExpressionMacroValueNameSufix = A;
    }

    // The extended expressions a configuration file carried, waiting for
    // the caller's approval; they do not run until it was given.
    const QList<sharedexport::TExportFieldInfo>& UnapprovedExtendedFields() const
    {
        return FUnapproved;
    }
    // Asked once per run while some wait; without it they do not run.
    void SetExtendedExpressionApproval(TExtendedExpressionApproval AApproval)
    {
        FApproval = std::move(AApproval);
    }
    // Marks the extended expressions of AFromFile origin as waiting (the
    // job's configuration load calls it).
    void MarkExtendedFieldsUnapproved(const QList<sharedexport::TExportFieldInfo>& AFields)
    {
        FUnapproved = AFields;
    }
    // Whether extended expressions may be offered and run: the user's
    // right to run custom SQL.
    static bool ExtendedExpressionsAllowed();

    QString EntityName() const { return GetEntityName(); }
    QString EntityCaption() const { return GetEntityCaption(); }
    static QString CurrentIdMacro() { return QStringLiteral("CurrentId"); }

    virtual void SaveOptions(TStringList&) { }
    virtual void LoadOptions(const TStringList&, bool /*AFromFile*/) { }

protected:
    virtual void InitializeExport();
    virtual void FinalizeExport();
    // The run's ids, packed (a million of them take 4 MB).
    virtual void FillIdList(QList<qint32>& AList);
    virtual void FillExportFields(sharedexport::TExportFields& AFields);
    virtual void PrepareModelGetData(TSharedModelGetDataBase&, const QList<qint32>&) { }
    virtual void RefreshModelGetData(TSharedModelGetDataBase& AModelGetData);
    virtual void AddExternalField(const QString&) { }
    virtual void AfterExport(int) { }
    virtual void BeforeWriteRow(IExportWriter&, IModelGetData&) { }
    virtual void AfterWriteRow(IExportWriter&, IModelGetData&) { }
    virtual TModelGetDataClass GetModelGetDataClass() const = 0;
    std::unique_ptr<TSharedModelGetDataBase> CreateModelGetData();
    virtual QString GetFieldValue(
        const sharedexport::TExportFieldInfo& AFieldInfo, IModelGetData& ARow);
    virtual QString GetTableFieldValue(
        const sharedexport::TExportFieldInfo& AFieldInfo, IModelGetData& ARow);
    virtual QString GetSimpleExpressionValue(
        const sharedexport::TExportFieldInfo& AFieldInfo, IModelGetData& ARow);
    virtual QString GetExtendedExpressionValue(
        const sharedexport::TExportFieldInfo& AFieldInfo, IModelGetData& ARow);
    QString GetFieldNameForLog();
    virtual QString GetEntityName() const;
    virtual QString GetEntityCaption() const = 0;

    // The read model's main table (empty before a read model was made).
    QString MainTableName();

private:
    void PrepareExpressions();
    void PrepareDataFields(TSharedModelGetDataBase& AModelGetData);
    // ANext: the ids of the portion after this one (empty for the last).
    void ExportPortion(TSharedModelGetDataBase& AModelGetData, const QList<qint32>& ANext);
    // A session of a worker that reads the next portion while this one is
    // written; null when the store connection cannot be reproduced.
    std::unique_ptr<TExportReadAhead> CreateReadAhead();
    // ARow: the record's number within the portion, from 1.
    void WriteRow(TSharedModelGetDataBase& AModelGetData, int ARow);
    void ReportProgress(int APos, int ATotal);
    void Run();
    bool ExtendedFieldMayRun(const sharedexport::TExportFieldInfo& AFieldInfo);

    TSharedModelGetDataBase* FModelGetData = nullptr;  // during a run
    // During a run: the export columns' records, and the read model's
    // columns of the current portion by name.
    QList<const sharedexport::TExportFieldInfo*> FColumns;
    QHash<QString, TDataField*> FPortionFields;
    sharedexport::TExportFields FFields;
    QStringList FFieldsForExport;
    TIdList FIdList;
    int FPortionSize = 1000;
    bool FExportAll = true;
    bool FIsNeedBuildLog = false;
    QString FExportLog;
    QString FFieldNameForLog;
    QString FMainTableName;
    mutable QString FEntityName;
    std::unique_ptr<TRegionalDataConverter> FRegionalDataConverter;
    bool FFieldNamesInFirstRow = false;
    QString FMultipleValuesSeparator = QStringLiteral("|");
    QString FMultipleRecordsSeparator = QStringLiteral("[TRANSITION_TO_NEW_LINE]");
    int FIdCounter = -1;
    int FPortionCounter = -1;
    IExportWriter* FWriter = nullptr;
    bool FCanceled = false;
    bool FFailed = false;
    QString FFailureMessage;
    int FValueErrorCount = 0;
    int FExportedRowCount = 0;
    std::unique_ptr<IExpressionEvaluator> FExpressionEngine;
    QStringList FMacroNames;
    TOnExportProgressChange FOnExportProgressChange;
    QString FSimpleExpressionFieldValueMacroName;
    QString FSimpleExpressionMacroValueNamePrefix = QStringLiteral("[");
    QString FSimpleExpressionMacroValueNameSufix = QStringLiteral("]");
    QList<sharedexport::TExportFieldInfo> FUnapproved;
    TExtendedExpressionApproval FApproval;
    std::unique_ptr<TExportReadAhead> FReadAhead;  // during a run
    // Per run: whether extended expressions run (the right, and approval).
    bool FExtendedAllowed = false;
    bool FCarriedApproved = false;
};

}  // namespace tb
