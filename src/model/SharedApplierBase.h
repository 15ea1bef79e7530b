#pragma once
// Change items made into the statements of one change script, each with
// its table and kind (ChangeScriptRunner.h): every uniqueness guard first,
// then every delete, every insert, every update, in the order the items
// come within each group. Values go through the literal renderer of the
// connection the script will run on; key values are put into their
// condition templates the same way, and a key value outside quotes must be
// a number or a list of whole numbers. The prefix macro is expanded as
// each statement is made, outside string literals.
//
// Bound to a store connection the applier also runs its scripts there:
// in the calling thread (Apply, ExecuteSQL), or on a worker thread's own
// session while the caller's event loop keeps turning (ApplyInThread,
// ExecuteSQLInThread). A store connection whose session a worker cannot
// reproduce runs the script itself, in the calling thread. Either way the
// script runs in batches, in one transaction when every table it writes is
// transactional; a failing statement is named in the error. A script given
// as text (ExecuteSQL and its worker forms) is typed SQL: it is split into
// statements once, by TypedChangeStatements.
//
// Threads: main thread (like the change items it writes).

#include "db/EditSQLBuilder.h"
#include "db/SqlLiteralRenderer.h"
#include "foundation/Exception.h"
#include "model/ChangeScriptRunner.h"
#include "model/ChangesManager.h"
#include "platform/dataset/FieldType.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>

#include <exception>
#include <functional>
#include <memory>

namespace tb {

class IStoreConnection;
class TTbThreadQuery;

// A script asked of an applier that is still running one (from an event
// handled while it waits for its worker): the same changes would go twice.
class EApplierBusy : public Exception {
public:
    EApplierBusy();
};

// The applier, or the model that waited on it, was freed while its worker
// ran the script (an event handled during the wait closed the window); what
// became of the script is in the message.
class EApplierGone : public Exception {
public:
    explicit EApplierGone(const QString& AScriptError);
    // The script ran to its end (no error met).
    bool Written() const { return FWritten; }

private:
    bool FWritten;
};

class TSharedApplierBase {
public:
    // (error text, empty on success; rows affected)
    using TCompleteProc = std::function<void(const QString&, qint64)>;
    // Called again and again while the worker runs.
    using TWaitProc = std::function<void(TTbThreadQuery&)>;

    // The statements carry tablePrefix. An applier made this way only
    // writes scripts.
    TSharedApplierBase(const QString& tablePrefix, const ISqlLiteralRenderer& renderer);
    // Writes with the connection's escaping and runs on it. The INSERT and
    // UPDATE statements carry tablePrefix, the others the prefix of the
    // connection's database.
    TSharedApplierBase(IStoreConnection& AConnection, const QString& tablePrefix);
    ~TSharedApplierBase();

    // The private operator each item is copied into while it is written.
    TDataChangeOperator& dco() { return FDataChangeOperator; }
    // The items of the last script as they were written (kind included).
    const QList<TDataChangeItem>& LastChanges() const { return FLastChanges; }

    // The statements of the items (none for items that change nothing).
    TChangeStatements GetStatements(const QList<TDataChangeItem>& AChanges);
    TChangeStatements GetStatements(const TChangesManager::TChanges& AChanges);
    // The same statements in the same order as rows (TChangeRow).
    TChangeRows GetChangeRows(const QList<TDataChangeItem>& AChanges);
    // The same as one script text (JoinedChangeScript), to be read.
    QString GetSQL(const QList<TDataChangeItem>& AChanges)
    {
        return JoinedChangeScript(GetStatements(AChanges));
    }
    QString GetSQL(const TChangesManager::TChanges& AChanges)
    {
        return JoinedChangeScript(GetStatements(AChanges));
    }

    // The condition template of AID with the back-quoted field name and the
    // key value in it. Throws ESqlBuilderError for a key value that stands
    // outside quotes and is not a number or a list of whole numbers.
    QString ExpandIdTemplate(const TDataChangeID& AID) const;

    // Runs the statements on the store connection; -1 for none, else the
    // rows affected. A failing statement throws ESqlScriptError.
    qint64 Execute(const TChangeStatements& AStatements);
    qint64 Apply(const QList<TDataChangeItem>& AChanges)
    {
        return Execute(GetStatements(AChanges));
    }
    qint64 Apply(const TChangesManager::TChanges& AChanges)
    {
        return Execute(GetStatements(AChanges));
    }
    // A typed script: -1 for a blank one, else the rows affected.
    qint64 ExecuteSQL(const QString& ASQL);

    // The same on a worker thread (the text forms for a typed script). A
    // blank script, or no statements, runs nothing and calls nothing.
    // ACompleteProc receives the error text (empty on success) and the rows
    // affected; an exception of AWaitProc or of an event handled meanwhile
    // still calls it, then passes on.
    void ExecuteSQLInThread(
        const QString& ASQL, const TCompleteProc& ACompleteProc, const TWaitProc& AWaitProc = {});
    // AError is cleared first and receives the error text; returns the rows
    // affected (0 for a blank script).
    qint64 ExecuteSQLInThread(
        const QString& ASQL, QString& AError, const TWaitProc& AWaitProc = {});
    // The same, failing as ExecuteSQL fails: -1 for a blank script, else the
    // rows affected; the error the worker met is thrown as it was
    // (ESqlScriptError with the failed statement, rollback and server code).
    qint64 ExecuteSQLInThreadOrThrow(const QString& ASQL, const TWaitProc& AWaitProc = {});
    // The same for statements: -1 for none.
    qint64 ExecuteInThreadOrThrow(
        const TChangeStatements& AStatements, const TWaitProc& AWaitProc = {});
    // A worker runs a script of this applier now; while it does, every
    // request for another script throws EApplierBusy. If the applier is
    // freed meanwhile, the wait ends with EApplierGone once the worker is
    // done, and nothing of the freed applier or the caller's procedures is
    // touched any more.
    bool IsRunning() const { return FRunning; }
    void ApplyInThread(const QList<TDataChangeItem>& AChanges, const TCompleteProc& ACompleteProc,
        const TWaitProc& AWaitProc = {})
    {
        ExecuteInThread(GetStatements(AChanges), ACompleteProc, AWaitProc);
    }
    void ApplyInThread(const TChangesManager::TChanges& AChanges,
        const TCompleteProc& ACompleteProc, const TWaitProc& AWaitProc = {})
    {
        ExecuteInThread(GetStatements(AChanges), ACompleteProc, AWaitProc);
    }
    qint64 ApplyInThread(
        const QList<TDataChangeItem>& AChanges, QString& AError, const TWaitProc& AWaitProc = {})
    {
        return ExecuteInThread(GetStatements(AChanges), AError, AWaitProc);
    }
    qint64 ApplyInThread(
        const TChangesManager::TChanges& AChanges, QString& AError, const TWaitProc& AWaitProc = {})
    {
        return ExecuteInThread(GetStatements(AChanges), AError, AWaitProc);
    }
    qint64 ApplyInThreadOrThrow(
        const QList<TDataChangeItem>& AChanges, const TWaitProc& AWaitProc = {})
    {
        return ExecuteInThreadOrThrow(GetStatements(AChanges), AWaitProc);
    }

    IStoreConnection* StoreConnection() const { return FConnection; }

    // While on, the worker of the *InThread forms stays with its session
    // after a script that went well, and the next script runs on it: a run
    // of many scripts (the portions of a bulk change) connects once, and
    // the session's facts (the packet limit, which tables are
    // transactional) are asked once. A script that failed takes its worker
    // with it; the next one opens a new session. Turning it off (or
    // freeing the applier) closes the kept session.
    void SetKeepWorkerSession(bool AKeep);
    bool KeepWorkerSession() const { return FKeepWorker; }

private:
    struct TScriptOutcome {
        QString error;
        qint64 rows = 0;
        std::exception_ptr failure;
    };
    using TOutcomeProc = std::function<void(const TScriptOutcome&)>;
    void ExecuteInThread(const TChangeStatements& AStatements, const TCompleteProc& ACompleteProc,
        const TWaitProc& AWaitProc);
    qint64 ExecuteInThread(
        const TChangeStatements& AStatements, QString& AError, const TWaitProc& AWaitProc);
    // False for no statements (nothing ran, AComplete not called).
    bool RunInThread(const TChangeStatements& AStatements, const TOutcomeProc& AComplete,
        const TWaitProc& AWaitProc);
    qint64 RunScript(const TChangeStatements& AStatements);
    void RefuseWhileRunning() const;
    IStoreConnection& RequireConnection() const;
    // The statements of a typed script, its macro expanded with the prefix
    // of the connection's database.
    TChangeStatements TypedStatements(const QString& ASQL) const;
    // A statement made from the item under way, its prefix macro expanded.
    void AddStatement(TChangeStatements& AGroup, TChangeStatementKind AKind, const QString& ATable,
        const QString& AText) const;
    // A bridge or cloud profile's capture records what is sent.
    bool StatementsCaptured() const;
    void Begin();
    // The item's statements into their groups; with AInserts and AUpdates,
    // its INSERT and its UPDATE of one whole-number key go there as rows.
    void AddItemSQL(const TDataChangeItem& AItem, TChangeRows* AInserts = nullptr,
        TChangeRows* AUpdates = nullptr);
    void AddGuardSQL();
    void AddDeleteSQL();
    void AddInsertSQL();
    void AddUpdateSQL();
    TChangeStatements Finish() const;
    // The item under way as its INSERT's parts; its UPDATE's parts, false
    // when the update names its row by another condition than one
    // whole-number key (or changes nothing: no row at all).
    TChangeRow InsertRow();
    bool UpdateRow(TChangeRow& ARow);
    // The item under way's UPDATE into AUpdates: its row, or its text as one.
    void AddUpdateRow(TChangeRows& AUpdates);
    // A row's column as the SQL builder writes it; a run's rows name the
    // same few columns over and over.
    QString RowColumn(const QString& AField);

    IStoreConnection* FConnection = nullptr;
    std::unique_ptr<ISqlLiteralRenderer> FOwnRenderer;
    const ISqlLiteralRenderer& FRenderer;
    TDataChangeOperator FDataChangeOperator;
    TInsertSQLBuilder FInsertSQLBuilder;
    TUpdateSQLBuilder FUpdateSQLBuilder;
    QList<TDataChangeItem> FLastChanges;
    // The prefix of the statements that carry the macro, for the script
    // under way.
    QString FPrefix;
    TChangeStatements FGuards;
    TChangeStatements FDeletes;
    TChangeStatements FInserts;
    TChangeStatements FUpdates;
    QHash<QString, QString> FRowColumns;  // field -> RowColumn
    bool FRunning = false;
    bool FKeepWorker = false;
    std::unique_ptr<TTbThreadQuery> FKeptWorker;
    // False once the applier is freed; a wait under way holds a copy.
    std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

// The server's answer when a guard item (dcfUniqueGuard) found the value
// taken: the script stopped before it wrote anything.
bool IsUniqueGuardFailure(const ESqlScriptError& AError);

// The text of a value in a key condition: null as "null", flags and booleans
// as 1 / 0, small integers as their number, floats with ".", dates as
// "yyyy-MM-dd" at midnight and "yyyy-MM-dd hh:mm:ss" else ("0000-00-00
// 00:00:00" for an empty date), everything else as its plain text.
QString VariantToDbString(const QVariant& AValue);

// The field type of a value's type (small integer, integer, float, date and
// time, wide string, boolean, large integer...); ftUnknown for null and for
// types without one.
TFieldType VariantToFieldType(const QVariant& AValue);

}  // namespace tb
