#pragma once
// One stored SQL query: its text file "<name>[.v<n>].sql" (the relation line
// "#<digit>" first, CR LF line ends, written back in the encoding and with
// the byte-order mark it was read in), its parameter file ".prm", the
// Base64 string forms that other settings keep, and its run.
//
// A run splits the text into statements outside literals and comments,
// collects the ":" parameters and "&" macros, takes the values an outside
// caller supplies, asks the user for the rest (not in silent mode), checks
// them, pastes macros and binds parameters as string literals, and runs the
// statements one after another through the store connection, keeping one
// log item per statement. The id-list macros ("prod", "cust", "ord") must be
// comma-separated whole numbers whoever supplied them; anything else ends the
// run before a statement goes out. A SELECT before further statements is read
// to its end first; the last one stays open as Result(), its rows arriving
// while the event loop runs. A failing statement (or a lost connection) stops
// the run as cserError, with its message in the log, even after a SELECT.
//
// The parameter dialog and the wait splash are hooks the window library
// registers (a run without a dialog hook goes on with the values it holds).
// Thread: main thread (the connection's).

#include "sqltools/CustomSqlResult.h"
#include "sqltools/CustomSqlTypes.h"

#include "foundation/Exception.h"

#include <QtCore/QDateTime>
#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <functional>
#include <memory>

namespace tb {

class TTbConnection;
class TCustomSql;

// A query file that cannot be created, renamed or deleted, or a name refused.
class ECustomSqlError : public Exception {
public:
    using Exception::Exception;
};

// The parameter dialog over ASql.ParamValues(); false when cancelled.
using TCustomSqlParamsAsk = std::function<bool(TCustomSql& ASql)>;
void SetCustomSqlParamsAsk(TCustomSqlParamsAsk AAsk);
// Shows (true) and hides (false) the "Executing SQL..." splash.
using TCustomSqlWaitSplash = std::function<void(bool AShow, const QString& ACaption)>;
void SetCustomSqlWaitSplash(TCustomSqlWaitSplash ASplash);
// The connection queries run on when they were given none (the main one).
using TCustomSqlConnectionSource = std::function<TTbConnection*()>;
void SetCustomSqlConnectionSource(TCustomSqlConnectionSource ASource);

// The shop's manufacturers (id, name) by name, for the "manf" editor.
// Throws the server's error.
QList<QPair<QVariant, QString>> LoadCustomSqlManufacturers(TTbConnection& AConnection);

// A parameter value as a date and time: a date or date-time value, or a text
// in the regional short form, ISO or "yyyy-MM-dd HH:mm:ss"; invalid otherwise.
QDateTime CustomSqlDateTimeOf(const QVariant& AValue);

class TCustomSql : public QObject {
    Q_OBJECT
public:
    using TGetParamValue = std::function<bool(const QString& AParamName, QVariant& AValue)>;

    // Reads the relation from the file, or creates the file ("#0") when
    // there is none and ADirectory is not empty. Throws ECustomSqlError
    // when the file cannot be created.
    TCustomSql(const QString& AName, const QString& ADirectory,
        const TCustomSqlRelationInfoList* ARelationInfos, QObject* AOwner = nullptr);
    ~TCustomSql() override;

    const QString& Name() const { return FName; }
    const QString& Directory() const { return FDirectory; }
    int Version() const { return FVersion; }
    void SetVersion(int AVersion) { FVersion = AVersion; }
    QString SqlFileName() const;
    QString PrmFileName() const;
    // The text without the relation line (read from the file on first use).
    QString Sql();
    void SetSql(const QString& AText);
    int Encoding() const { return FEncoding; }

    TCustomSqlRelation CustomSqlRelation() const { return FRelation; }
    const TCustomSqlRelationInfo* CustomSqlRelationInfo() const { return FRelationInfo; }
    // Saves at once and tells OnCustomSqlRelationChange.
    void SetCustomSqlRelation(TCustomSqlRelation AValue);
    bool SaveCustomSqlRelation() const { return FSaveCustomSqlRelation; }
    void SetSaveCustomSqlRelation(bool AOn) { FSaveCustomSqlRelation = AOn; }
    void SetOnCustomSqlRelationChange(std::function<void(TCustomSql&)> AEvent)
    {
        FOnCustomSqlRelationChange = std::move(AEvent);
    }

    const TParamKindList& ParamKinds() const { return FParamKinds; }
    const QList<TMacro>& Macroses() const { return FMacroses; }
    // The kind of a name's code; "uknw" for codes not registered.
    TParamKind ParamKindByCode(const QString& AParamCode) const;
    TParamKind ParamKindByName(const QString& AParamName) const;
    QString GetParamKindCode(const QString& AParamName) const;
    // The predefined caption of the relation, else the short name (the full
    // name for unknown kinds).
    QString GetParamCaption(const QString& AParamName) const;

    // Writes the SQL file (nothing for a query without a folder). Throws
    // ECustomSqlError.
    virtual void Save();
    // Moves all of the query's files (text, versions, parameter file) to
    // ANewName or none. Throws ECustomSqlError (the name refused, a file
    // there already, a move that failed: the moved ones are moved back).
    void Rename(const QString& ANewName);
    // Deletes the query's own files. Throws ECustomSqlError.
    void Delete();

    // The Base64 of exactly the bytes Save writes.
    QString SaveToString();
    // The bytes (Base64 when ADecode, else the text in the 8-bit code page)
    // read as the file would be; then saved.
    void LoadFromString(const QString& AString, bool ADecode);

    // --- The run ---
    TCustomSqlExecuteResult Execute();
    TCustomSqlExecuteResult Execute(const QString& ASql);
    // Collects the parameters of the stored text (each Null); false on error.
    bool PrepareParams();
    // The dialog hook when there are parameters; true when nothing to ask or confirmed.
    bool ShowParamsDialogIfNeed();

    bool IsSilentMode() const { return FIsSilentMode; }
    void SetIsSilentMode(bool AOn) { FIsSilentMode = AOn; }
    void SetOnGetParamValue(TGetParamValue AEvent) { FOnGetParamValue = std::move(AEvent); }
    TParamValueList& ParamValues() { return FParamValues; }
    const TParamValueList& ParamValuesPrefilled() const { return FParamValuesPrefilled; }
    const TCustomSqlLog& Log() const { return FLog; }
    // The rows of the SELECT the last run ended with; null when none is open.
    TCustomSqlResult* Result() const;
    // Closes the rows (the windows showing them close too).
    void CloseResult();

    // The connection of this query (the source's when none was given).
    void SetConnection(TTbConnection* AConnection) { FConnection = AConnection; }
    virtual TTbConnection* GetConnection() const;
    // Table-prefix macro expanded by the connection's profile.
    virtual QString ReplaceMacroses(const QString& AText) const;

    // Runs through Execute's tests with shorter spool slices and a first block.
    void SetFirstRows(int ARows) { FFirstRows = ARows; }

    // True when AName is a name a new query may take; else false with the reason.
    static bool IsValidNewName(const QString& AName, QString& AReason);
    // True when AValue is a list of whole numbers separated by commas
    // (blanks allowed, empty allowed).
    static bool IsIdListValue(const QString& AValue);

signals:
    // The result of a SELECT that was still arriving is now complete.
    void ResultFinished();

protected:
    virtual void InitParamKinds();
    virtual void InitMacroses();

    TParamKindList FParamKinds;
    QList<TMacro> FMacroses;

private:
    void LoadSql();
    void ApplyRelation(TCustomSqlRelation ARelation);
    // The text's relation line taken off (the relation set from it).
    QString TakeRelationLine(const QString& AText);
    QByteArray FileBytes();
    void ReadBytes(const QByteArray& ABytes);
    QStringList OwnFiles() const;
    void LoadParamValuesFromPrmFile();
    void SaveParamValuesToPrmFile();
    void AddLogItem(const QString& ASql, const QString& AResult);

    QString FName;
    QString FDirectory;
    int FVersion = 0;
    QString FSql;
    bool FSqlLoaded = false;
    int FEncoding = 1;  // tfeAnsi
    TCustomSqlRelation FRelation = csrSimple;
    const TCustomSqlRelationInfo* FRelationInfo = nullptr;
    const TCustomSqlRelationInfoList* FRelationInfos = nullptr;
    bool FSaveCustomSqlRelation = true;
    std::function<void(TCustomSql&)> FOnCustomSqlRelationChange;

    TParamValueList FParamValues;
    TParamValueList FParamValuesPrefilled;
    std::unique_ptr<TParamValueList> FSavedValues;
    bool FSavedValuesBroken = false;
    TCustomSqlLog FLog;
    std::unique_ptr<TCustomSqlResult> FResult;
    TTbConnection* FConnection = nullptr;
    bool FIsSilentMode = false;
    bool FIsOnlyPrepareParamsMode = false;
    bool FExecuteWithErrors = false;
    int FExecuteStatementIndex = 0;
    // Read before Execute returns: a block of the result grid, more than a
    // screen shows; the rest arrives while the first rows are painted.
    int FFirstRows = 100;
    TGetParamValue FOnGetParamValue;
};

// The shop's query: the id-list macros and the manufacturer first.
class TCustomSqlOpenCart : public TCustomSql {
    Q_OBJECT
public:
    TCustomSqlOpenCart(const QString& AName, const QString& ADirectory,
        const TCustomSqlRelationInfoList* ARelationInfos, QObject* AOwner = nullptr);

protected:
    void InitParamKinds() override;
};

}  // namespace tb
