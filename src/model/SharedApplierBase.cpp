/*
 * Turns recorded data changes into SQL statements and runs them on the store connection or in a
 * worker thread. GetStatements and GetChangeRows call Begin and pass each item to AddItemSQL,
 * which works on the shared FDataChangeOperator and sorts the results into guards, deletes,
 * inserts and updates. Scripts run through RunScript or RunInThread. FRunning refuses both
 * building and running while a worker is busy, because events are handled meanwhile. FAlive tells
 * RunInThread whether the applier was freed during those events.
 */
#include "model/SharedApplierBase.h"

#include "db/ConnectionLiteralRenderer.h"
#include "db/DatabaseInfo.h"
#include "db/SqlText.h"
#include "foundation/Exception.h"
#include "foundation/Log.h"
#include "foundation/LogFacade.h"
#include "foundation/ScopeGuard.h"
#include "model/ChangeScriptRunner.h"
#include "model/StoreConnection.h"
#include "model/TbThreadQuery.h"
#include "settings/ConfigItem.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QRegularExpression>

#include <algorithm>
#include <stdexcept>

namespace tb {

namespace {

// The two places a key condition may hold; ExpandIdTemplate fills them with the field name and the
// value.
const QString kIdField = QStringLiteral(":[IDFIELD]");
const QString kIdValue = QStringLiteral(":[IDVALUE]");

QString dateText(const QDateTime& AValue)
{
    // An invalid date and one before year 1 both become the zero date of MySQL.
    if (!AValue.isValid() || AValue.date().year() < 1)
        return QStringLiteral("0000-00-00 00:00:00");
    // Midnight is written as the date alone: 2024-05-01 00:00:00 gives 2024-05-01, which MySQL
    // reads as midnight in a datetime column.
    if (AValue.time() == QTime(0, 0))
        return AValue.date().toString(QStringLiteral("yyyy-MM-dd"));
    return AValue.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

// Tells ExpandIdTemplate which values must be escaped between quotes.
bool isText(const QVariant& AValue)
{
    const int type = AValue.metaType().id();
    return type == QMetaType::QString || type == QMetaType::QChar || type == QMetaType::QByteArray;
}

// What may stand in a condition outside quotes: one number, a comma list of
// whole numbers, or null.
bool isBareValue(const QString& AText)
{
    // Passes 12, -3.5, null and 1, 2, -3. An empty text fails, and so does 1.5, 2, because a list
    // may hold whole numbers only.
    static const QRegularExpression numbers(
        QStringLiteral("^\\s*(?:null|-?\\d+(?:\\.\\d+)?|-?\\d+(?:\\s*,\\s*-?\\d+)+)\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    return numbers.match(AText).hasMatch();
}

}  // namespace

// Gives the bare text of a value, neither quoted nor escaped; that is left to the caller. A null
// becomes the word null, which is right only outside quotes.
QString VariantToDbString(const QVariant& AValue)
{
    if (AValue.isNull())
        return QStringLiteral("null");
    switch (AValue.metaType().id()) {
    case QMetaType::Bool:
        return AValue.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Double:
    case QMetaType::Float:
        // Floating-point numbers take their own way to text instead of QVariant's toString in the
        // default case.
        return SqlNumberText(AValue.toDouble());
    case QMetaType::QDateTime:
        return dateText(AValue.toDateTime());
    case QMetaType::QDate:
        // Goes through dateText so that an invalid date gives the same zero date as an invalid
        // time stamp.
        return dateText(AValue.toDate().startOfDay());
    default:
        return AValue.toString();
    }
}

TFieldType VariantToFieldType(const QVariant& AValue)
{
    // Tested before the type: a null QString is ftUnknown, not ftWideString.
    if (AValue.isNull())
        return ftUnknown;
    switch (AValue.metaType().id()) {
    case QMetaType::SChar:
        return ftShortint;
    case QMetaType::UChar:
        return ftByte;
    case QMetaType::Short:
        return ftSmallint;
    case QMetaType::UShort:
        return ftWord;
    case QMetaType::Int:
        return ftInteger;
    case QMetaType::UInt:
        return ftLongWord;
    case QMetaType::LongLong:
    // Signed and unsigned 64-bit values share one field type, so the sign is not told by the
    // result.
    case QMetaType::ULongLong:
        return ftLargeint;
    case QMetaType::Float:
    case QMetaType::Double:
        return ftFloat;
    case QMetaType::Bool:
        return ftBoolean;
    case QMetaType::QDate:
        return ftDate;
    case QMetaType::QTime:
        return ftTime;
    case QMetaType::QDateTime:
        return ftDateTime;
    case QMetaType::QString:
    case QMetaType::QChar:
        return ftWideString;
    case QMetaType::QByteArray:
        return ftBlob;
    default:
        return ftUnknown;
    }
}

// Without a store connection the applier can build statements, while whatever reaches
// RequireConnection throws. The table prefix then comes from the builders, see Begin.
TSharedApplierBase::TSharedApplierBase(
    const QString& tablePrefix, const ISqlLiteralRenderer& renderer)
    : FRenderer(renderer), FInsertSQLBuilder(QString(), tablePrefix, renderer),
      FUpdateSQLBuilder(QString(), tablePrefix, renderer)
{
}

namespace {

// Escapes on the session the store connection has now: an adapter of the
// connection information may be led to another connection after a reconnect.
class TStoreLiteralRenderer final : public ISqlLiteralRenderer {
public:
    explicit TStoreLiteralRenderer(IStoreConnection& AConnection) : FConnection(AConnection) { }
    QString EscapeString(const QString& text) const override
    {
        return TConnectionLiteralRenderer(FConnection.Connection()).EscapeString(text);
    }

private:
    IStoreConnection& FConnection;
};

}  // namespace

// The own renderer has to be made before FRenderer and the builders, which refer to it. Members
// are initialised in the order of their declaration, so that order must be kept in the class.
TSharedApplierBase::TSharedApplierBase(IStoreConnection& AConnection, const QString& tablePrefix)
    : FConnection(&AConnection), FOwnRenderer(std::make_unique<TStoreLiteralRenderer>(AConnection)),
      FRenderer(*FOwnRenderer), FInsertSQLBuilder(QString(), tablePrefix, FRenderer),
      FUpdateSQLBuilder(QString(), tablePrefix, FRenderer)
{
}

// A RunInThread still on the stack holds a share of this flag, so it can read the answer after the
// applier is gone.
TSharedApplierBase::~TSharedApplierBase()
{
    *FAlive = false;
}

void TSharedApplierBase::SetKeepWorkerSession(bool AKeep)
{
    FKeepWorker = AKeep;
    // A worker kept from an earlier script is dropped at once, not at the next script.
    if (!AKeep)
        FKeptWorker.reset();
}

EApplierBusy::EApplierBusy()
    : Exception(QStringLiteral("The changes are still being written; try again when that is done."))
{
}

// An empty script error means that the changes were written. FWritten carries that to the catcher,
// who need not read the message.
EApplierGone::EApplierGone(const QString& AScriptError)
    : Exception(AScriptError.isEmpty()
            ? QStringLiteral("The window was closed while its changes were being written; "
                             "they were written.")
            : QStringLiteral("The window was closed while its changes were being written; "
                             "writing them failed: %1")
                  .arg(AScriptError)),
      FWritten(AScriptError.isEmpty())
{
}

// Called before building as well as before running, because both change members that the script
// under way may still need.
void TSharedApplierBase::RefuseWhileRunning() const
{
    if (FRunning)
        throw EApplierBusy();
}

IStoreConnection& TSharedApplierBase::RequireConnection() const
{
    if (!FConnection)
        throw EProgrammingError(
            QStringLiteral("this applier writes scripts only: it has no store connection"));
    return *FConnection;
}

TChangeStatements TSharedApplierBase::TypedStatements(const QString& ASQL) const
{
    return TypedChangeStatements(ASQL, RequireConnection().DatabaseInfo().Prefix());
}

bool TSharedApplierBase::StatementsCaptured() const
{
    const TConfigItem* profile = RequireConnection().Profile();
    // Without a profile the statements do not count as captured.
    return profile && (profile->IsBridge() || profile->IsCloud());
}

qint64 TSharedApplierBase::Execute(const TChangeStatements& AStatements)
{
    // Nothing to run gives -1, which tells it from a script that ran and changed 0 rows. The test
    // comes before the busy check, so an empty script is accepted even while another runs.
    if (AStatements.isEmpty())
        return -1;
    RefuseWhileRunning();
    return RunScript(AStatements);
}

qint64 TSharedApplierBase::ExecuteSQL(const QString& ASQL)
{
    if (ASQL.trimmed().isEmpty())
        return -1;
    RefuseWhileRunning();
    return RunScript(TypedStatements(ASQL));
}

qint64 TSharedApplierBase::RunScript(const TChangeStatements& AStatements)
{
    TChangeScriptOptions options;
    options.captured = StatementsCaptured();
    return RunChangeScript(RequireConnection().Connection(), AStatements, options);
}

// Runs the script in a worker and returns when it has ended. An empty script gives false without a
// call of AComplete; otherwise AComplete gets the outcome, errors included, and the result is
// true. If the applier is freed meanwhile, AComplete is not called and EApplierGone is thrown
// instead.
bool TSharedApplierBase::RunInThread(
    const TChangeStatements& AStatements, const TOutcomeProc& AComplete, const TWaitProc& AWaitProc)
{
    static const QString context = QStringLiteral("TSharedApplierBase.ExecuteSQLInThread");
    if (AStatements.isEmpty())
        return false;
    RefuseWhileRunning();
    IStoreConnection& connection = RequireConnection();
    QString reason;
    if (!TTbThreadQuery::CanCloneConnection(connection, &reason)) {
        // What a worker cannot reproduce runs here, on the store connection.
        WriteLog(
            QStringLiteral("The script runs on the store connection: %1").arg(reason), context);
        TScriptOutcome outcome;
        // An error is put into the outcome rather than thrown, as on the worker's path, so callers
        // handle both alike. The exception itself is kept too, so that ExecuteInThreadOrThrow can
        // rethrow it with its type.
        try {
            outcome.rows = RunScript(AStatements);
        } catch (const std::exception& e) {
            LogException(e, context);
            outcome.error = ExceptionText(e);
            outcome.failure = std::current_exception();
        }
        AComplete(outcome);
        return true;
    }

    // While the worker runs, events are handled: one may ask for another
    // script (refused while FRunning) or free this applier (then only the
    // locals below are used).
    const std::shared_ptr<bool> alive = FAlive;
    FRunning = true;
    // Lowers FRunning on each way out, by return or by exception. The shared flag is read first,
    // since the reference points into the applier. This happens after AComplete, so a script
    // started from that callback on the worker's path is still refused.
    struct TRunning {
        bool& flag;
        const std::shared_ptr<bool>& alive;
        ~TRunning()
        {
            if (*alive)
                flag = false;
        }
    } running{FRunning, alive};

    std::unique_ptr<TTbThreadQuery> thread;
    TScriptOutcome outcome;
    // Takes the results before the worker is moved or destroyed. Only a worker that ended without
    // error and was not terminated is kept. AMayKeep is tested first: with false, no member of the
    // applier is touched, which matters once it is freed.
    const auto finish = [&](bool AMayKeep) {
        outcome.error = thread->Error();
        outcome.rows = thread->RowsAffected();
        outcome.failure = thread->ErrorObject();
        if (AMayKeep && FKeepWorker && outcome.error.isEmpty() && !outcome.failure
            && !thread->Terminated())
            FKeptWorker = std::move(thread);
        thread.reset();
    };
    {
        // Acts only when the block is left by an exception, such as one from AWaitProc. The worker
        // is stopped and waited for before it is destroyed, and AComplete still gets the outcome
        // if the applier lives. The exception then goes on to the caller.
        TScopeFail stop([&] {
            if (thread) {
                thread->Terminate();
                thread->wait();
                finish(false);
                if (*alive)
                    AComplete(outcome);
            }
        });
        // A kept worker is finished and holds its open session.
        if (FKeptWorker && &FKeptWorker->Connection() == &connection)
            thread = std::move(FKeptWorker);
        else
            thread = std::make_unique<TTbThreadQuery>(connection);
        // After the move nothing is left here; otherwise this drops a kept worker that belongs to
        // another connection.
        FKeptWorker.reset();
        thread->SetStatements(AStatements);
        thread->SetRunOnce(true);
        thread->SetQueryAction(qaExecute);
        thread->SetStatementsCaptured(StatementsCaptured());
        thread->start();
        // The loop also ends when a handled event has freed the applier; the worker may then still
        // be running.
        while (!thread->isFinished() && *alive) {
            if (AWaitProc) {
                AWaitProc(*thread);
            } else {
                // Waits at most 50 ms at a time, less when the worker ends, so that events are
                // handled between the waits.
                thread->wait(QDeadlineTimer(50));
                QCoreApplication::processEvents();
            }
        }
    }
    if (!*alive) {
        // Freed meanwhile: the script still ends, and only the caller learns how.
        thread->wait();
        finish(false);
        const EApplierGone gone(outcome.error);
        WriteLog(gone.message(), context);
        throw gone;
    }
    // The worker is put away or destroyed before AComplete runs, so the callback meets no
    // half-finished state.
    finish(true);
    AComplete(outcome);
    return true;
}

void TSharedApplierBase::ExecuteSQLInThread(
    const QString& ASQL, const TCompleteProc& ACompleteProc, const TWaitProc& AWaitProc)
{
    // For a blank script ACompleteProc is not called at all, so a caller must not wait for it.
    if (!ASQL.trimmed().isEmpty())
        ExecuteInThread(TypedStatements(ASQL), ACompleteProc, AWaitProc);
}

qint64 TSharedApplierBase::ExecuteSQLInThread(
    const QString& ASQL, QString& AError, const TWaitProc& AWaitProc)
{
    // Blank input gives 0 here, not the -1 of ExecuteSQLInThreadOrThrow, and clears the error as a
    // successful run would.
    if (ASQL.trimmed().isEmpty()) {
        AError.clear();
        return 0;
    }
    return ExecuteInThread(TypedStatements(ASQL), AError, AWaitProc);
}

qint64 TSharedApplierBase::ExecuteSQLInThreadOrThrow(
    const QString& ASQL, const TWaitProc& AWaitProc)
{
    if (ASQL.trimmed().isEmpty())
        return -1;
    return ExecuteInThreadOrThrow(TypedStatements(ASQL), AWaitProc);
}

void TSharedApplierBase::ExecuteInThread(const TChangeStatements& AStatements,
    const TCompleteProc& ACompleteProc, const TWaitProc& AWaitProc)
{
    RunInThread(
        AStatements,
        [&](const TScriptOutcome& AOutcome) {
            // The callback may be empty; the error of the script then reaches only the outcome and
            // is not thrown.
            if (ACompleteProc)
                ACompleteProc(AOutcome.error, AOutcome.rows);
        },
        AWaitProc);
}

qint64 TSharedApplierBase::ExecuteInThread(
    const TChangeStatements& AStatements, QString& AError, const TWaitProc& AWaitProc)
{
    // A caller that reuses its error text must not see an old error as new.
    AError.clear();
    qint64 result = 0;
    // The callback has run before RunInThread returns, so it may fill locals by reference. For an
    // empty script it does not run, and the 0 and the cleared error stand.
    RunInThread(
        AStatements,
        [&](const TScriptOutcome& AOutcome) {
            AError = AOutcome.error;
            result = AOutcome.rows;
        },
        AWaitProc);
    return result;
}

qint64 TSharedApplierBase::ExecuteInThreadOrThrow(
    const TChangeStatements& AStatements, const TWaitProc& AWaitProc)
{
    TScriptOutcome outcome;
    if (!RunInThread(
            AStatements, [&](const TScriptOutcome& AOutcome) { outcome = AOutcome; }, AWaitProc))
        return -1;
    // The kept exception goes first, because it preserves the type that a caller may catch, such
    // as a script error with its server code. The text alone is the fallback.
    if (outcome.failure)
        std::rethrow_exception(outcome.failure);
    if (!outcome.error.isEmpty())
        throw Exception(outcome.error);
    return outcome.rows;
}

// Fills a key condition: :[IDFIELD] = ':[IDVALUE]' with field product_id and value 42 becomes
// `product_id` = '42'. A condition may hold the value several times, and each place is judged by
// itself.
QString TSharedApplierBase::ExpandIdTemplate(const TDataChangeID& AID) const
{
    QString condition = AID.Condition;
    condition.replace(kIdField, QuoteMySQLIdentifier(AID.Field));
    const QString text = VariantToDbString(AID.Value);
    // Each place decides how the value goes in: between the template's
    // quotes it is escaped by the connection, anywhere else only numbers
    // may stand.
    QString out;
    // The search goes on in the template behind the place just filled, not in the output, so a
    // value that contains :[IDVALUE] is not expanded again.
    qsizetype from = 0;
    for (qsizetype at = condition.indexOf(kIdValue); at >= 0;
         at = condition.indexOf(kIdValue, from)) {
        out += QStringView(condition).mid(from, at - from);
        const qsizetype after = at + kIdValue.size();
        // Quoted means a quote directly on both sides. In '%:[IDVALUE]%' the percent signs stand
        // between, so the value there must pass as a bare one.
        const bool quoted = at > 0 && condition.at(at - 1) == u'\'' && after < condition.size()
            && condition.at(after) == u'\'';
        if (quoted) {
            out += isText(AID.Value) ? FRenderer.EscapeString(text) : text;
        } else {
            // A text such as 1 OR 1=1 is refused here, since it would change the condition itself.
            if (!isBareValue(text))
                throw ESqlBuilderError(
                    QStringLiteral("The key value of %1 is not a number or a list of whole "
                                   "numbers: %2")
                        .arg(AID.Field, text.left(100)));
            out += text;
        }
        from = after;
    }
    out += QStringView(condition).mid(from);
    return out;
}

void TSharedApplierBase::Begin()
{
    FLastChanges.clear();
    // The prefix is read again for each script, so a changed one takes effect with the next.
    // AddStatement relies on it, so Begin must come first.
    FPrefix = FConnection ? FConnection->DatabaseInfo().Prefix() : FInsertSQLBuilder.Prefix();
    FGuards.clear();
    FDeletes.clear();
    FInserts.clear();
    FUpdates.clear();
}

// Joins the groups in the order in which they must run. Guards come first, so that a clash stops
// the script before a write; deletes precede inserts, so that the key of a deleted row is free
// again. Within a group the order of the changes is kept.
TChangeStatements TSharedApplierBase::Finish() const
{
    TChangeStatements statements;
    statements.reserve(FGuards.size() + FDeletes.size() + FInserts.size() + FUpdates.size());
    statements << FGuards << FDeletes << FInserts << FUpdates;
    return statements;
}

void TSharedApplierBase::AddStatement(TChangeStatements& AGroup, TChangeStatementKind AKind,
    const QString& ATable, const QString& AText) const
{
    // A builder's text ends with its ";": the statement goes without it.
    QString text = AText.trimmed();
    if (text.endsWith(u';'))
        text.chop(1);
    // The prefix mark is replaced only outside string literals, so a stored value containing the
    // same characters stays as it is.
    AGroup.append({AKind, ATable, ExpandPrefixOutsideStrings(text.trimmed(), FPrefix)});
}

TChangeStatements TSharedApplierBase::GetStatements(const QList<TDataChangeItem>& AChanges)
{
    // LastChanges belong to the script under way until it is done.
    RefuseWhileRunning();
    Begin();
    for (const TDataChangeItem& item : AChanges)
        AddItemSQL(item);
    return Finish();
}

TChangeStatements TSharedApplierBase::GetStatements(const TChangesManager::TChanges& AChanges)
{
    RefuseWhileRunning();
    Begin();
    for (const auto& [key, item] : AChanges)
        AddItemSQL(item);
    return Finish();
}

// Sends one item to the method for its flags and kind. With AInserts or AUpdates given, inserts
// and updates become rows there; with null they become statements in the groups. Guards and
// deletes are statements in both cases.
void TSharedApplierBase::AddItemSQL(
    const TDataChangeItem& AItem, TChangeRows* AInserts, TChangeRows* AUpdates)
{
    TDataChangeOperator& op = FDataChangeOperator;
    op.Item = AItem;
    // A guard writes nothing, so it leaves before the ids are added and does not appear in
    // FLastChanges.
    if (op.HasFlag(dcfUniqueGuard)) {
        AddGuardSQL();
        return;
    }
    // A flagged item gets its DELETE and still goes on to its own kind: with ukInsert the row is
    // replaced, as the DELETE stands in an earlier group.
    if (op.HasFlag(dcfDeleted))
        AddDeleteSQL();
    // The duplicate-key clause belongs to INSERT, so such an item becomes one whatever kind it
    // had.
    if (op.HasFlag(dcfOnKeyDublicateUpdate))
        op.SetKind(TUpdateKind::ukInsert);
    op.AddIDsToChanges();
    switch (op.Item.Kind) {
    case TUpdateKind::ukModify:
        if (AUpdates != nullptr)
            AddUpdateRow(*AUpdates);
        else
            AddUpdateSQL();
        break;
    case TUpdateKind::ukInsert:
        if (AInserts != nullptr)
            AInserts->append(InsertRow());
        else
            AddInsertSQL();
        break;
    case TUpdateKind::ukDelete:
        AddDeleteSQL();
        break;
    }
    // Stores the item as the operator left it, with kind and ids adjusted, not as it was passed
    // in.
    FLastChanges.append(op.Item);
}

void TSharedApplierBase::AddGuardSQL()
{
    const TDataChangeItem& item = FDataChangeOperator.Item;
    // A null is refused because a comparison with = NULL is never true in SQL: the guard would let
    // every script pass.
    if (item.Changes.size() != 1 || item.Changes.first().NewValue.isNull())
        throw ESqlBuilderError(
            QStringLiteral("A uniqueness guard of %1 needs exactly one value").arg(item.Table));
    const TFieldChange& change = item.Changes.first();
    QString where = QStringLiteral(" (") + QuoteMySQLIdentifier(change.Field)
        + QStringLiteral(" = ") + FRenderer.QuotedString(change.NewValue.toString()) + u')';
    // Each id condition narrows the rows that count as a clash; a condition that leaves out the
    // edited row lets it keep its own value.
    for (const TDataChangeID& id : item.IDs)
        where += QStringLiteral(" AND (") + ExpandIdTemplate(id) + u')';
    // The subquery has one row while no row holds the value, and more when
    // one does: the server then refuses the statement (1242), and the script
    // stops before its first write. (A DO statement would not do: the server
    // does not evaluate its subquery.)
    AddStatement(FGuards, TChangeStatementKind::Guard, FPrefix + item.Table,
        QStringLiteral("SET @tb_unique_guard = (SELECT 1 UNION ALL SELECT 1 FROM ")
            + QuoteMySQLIdentifier(QStringLiteral("/*PREFIX*/") + item.Table)
            + QStringLiteral(" WHERE") + where + QStringLiteral(" LIMIT 2)"));
}

// Goes by the server code alone: any other statement whose subquery returns more than one row
// gives the same answer.
bool IsUniqueGuardFailure(const ESqlScriptError& AError)
{
    return AError.ServerCode() == 1242;
}

void TSharedApplierBase::AddDeleteSQL()
{
    const TDataChangeItem& item = FDataChangeOperator.Item;
    QString where;
    // A row has to meet all its id conditions: two of them give (first) AND (second).
    for (const TDataChangeID& id : item.IDs) {
        if (!where.isEmpty())
            where += QStringLiteral(" AND");
        where += QStringLiteral(" (") + ExpandIdTemplate(id) + u')';
    }
    AddStatement(FDeletes, TChangeStatementKind::Delete, FPrefix + item.Table,
        QStringLiteral("DELETE FROM ")
            + QuoteMySQLIdentifier(QStringLiteral("/*PREFIX*/") + item.Table)
            + QStringLiteral(" WHERE ") + where);
}

void TSharedApplierBase::AddInsertSQL()
{
    const TDataChangeItem& item = FDataChangeOperator.Item;
    TInsertSQLBuilder& b = FInsertSQLBuilder;
    // The builder is reused for each insert, so the columns of the item before must go first.
    b.Clear();
    b.SetTableName(item.Table);
    // The last argument marks a null, so that it is told apart from an empty text.
    for (const TFieldChange& change : item.Changes)
        b.AddFieldAsValue(change.Field, change.NewValue, {}, change.NewValue.isNull());
    b.SetAddOnDuplicateKeySection(FDataChangeOperator.HasFlag(dcfOnKeyDublicateUpdate));
    AddStatement(FInserts, TChangeStatementKind::Insert, b.Prefix() + item.Table, b.ToString());
}

void TSharedApplierBase::AddUpdateSQL()
{
    const TDataChangeItem& item = FDataChangeOperator.Item;
    // A row flagged as deleted with nothing to change has only its DELETE:
    // an UPDATE without columns would fail the script after that DELETE ran.
    if (item.Changes.isEmpty())
        return;
    TUpdateSQLBuilder& b = FUpdateSQLBuilder;
    b.Clear();
    b.SetTableName(item.Table);
    for (const TFieldChange& change : item.Changes)
        b.AddFieldAsValue(change.Field, change.NewValue, {}, change.NewValue.isNull());
    // The id conditions arrive fully expanded and are added as they are.
    for (const TDataChangeID& id : item.IDs)
        b.AddWhereValue(ExpandIdTemplate(id));
    AddStatement(FUpdates, TChangeStatementKind::Update, b.Prefix() + item.Table, b.ToString());
}

// The counterpart of AddInsertSQL for GetChangeRows: columns and literals stay apart instead of
// being joined into one text. Both lists are filled in the same loop, so a column and its value
// share an index.
TChangeRow TSharedApplierBase::InsertRow()
{
    const TDataChangeItem& item = FDataChangeOperator.Item;
    TChangeRow row;
    row.statement.kind = TChangeStatementKind::Insert;
    row.statement.table = FInsertSQLBuilder.Prefix() + item.Table;
    row.columns.reserve(item.Changes.size());
    row.values.reserve(item.Changes.size());
    for (const TFieldChange& change : item.Changes) {
        row.columns.append(RowColumn(change.Field));
        row.values.append(
            FInsertSQLBuilder.ValueLiteral(change.NewValue, change.NewValue.isNull()));
    }
    row.onDuplicateKeyUpdate = FDataChangeOperator.HasFlag(dcfOnKeyDublicateUpdate);
    return row;
}

// Fills ARow when the item has one plain whole-number key. On false ARow is untouched, as the
// tests come before the first write, and AddUpdateRow falls back to a finished statement.
bool TSharedApplierBase::UpdateRow(TChangeRow& ARow)
{
    const TDataChangeItem& item = FDataChangeOperator.Item;
    if (item.IDs.size() != 1)
        return false;
    // The key's template as the edit models write it, the value put in
    // quotes or bare; only a whole number is taken out of it.
    static const QString quotedKey = kIdField + QStringLiteral(" = '") + kIdValue + u'\'';
    static const QString bareKey = kIdField + QStringLiteral(" = ") + kIdValue;
    const TDataChangeID& id = item.IDs.first();
    // The comparison is exact: a condition with other spacing or an added term is not taken apart.
    if (id.Condition != quotedKey && id.Condition != bareKey)
        return false;
    const QString key = VariantToDbString(id.Value);
    // At most 18 digits fit a signed 64-bit integer whatever they are. A sign, a fraction, a list
    // or the word null fails the digit test.
    if (key.isEmpty() || key.size() > 18
        || !std::all_of(key.begin(), key.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return false;
    ARow.statement.kind = TChangeStatementKind::Update;
    ARow.statement.table = FUpdateSQLBuilder.Prefix() + item.Table;
    ARow.columns.reserve(item.Changes.size());
    ARow.values.reserve(item.Changes.size());
    for (const TFieldChange& change : item.Changes) {
        ARow.columns.append(RowColumn(change.Field));
        ARow.values.append(
            FUpdateSQLBuilder.ValueLiteral(change.NewValue, change.NewValue.isNull()));
    }
    ARow.keyColumn = RowColumn(id.Field);
    ARow.keyValue = key;
    return true;
}

// Keeps the column name made for each field, so that many rows of the same fields build it once.
// Inserts and updates share the cache.
QString TSharedApplierBase::RowColumn(const QString& AField)
{
    const auto known = FRowColumns.constFind(AField);
    if (known != FRowColumns.cend())
        return *known;
    // The cache is emptied as a whole at 1024 names, which bounds its size; the names are simply
    // made again.
    if (FRowColumns.size() >= 1024)
        FRowColumns.clear();
    return *FRowColumns.insert(AField, FInsertSQLBuilder.ColumnName(AField, {}));
}

void TSharedApplierBase::AddUpdateRow(TChangeRows& AUpdates)
{
    // As AddUpdateSQL: a row with nothing to change has no UPDATE.
    if (FDataChangeOperator.Item.Changes.isEmpty())
        return;
    TChangeRow row;
    if (UpdateRow(row)) {
        AUpdates.append(std::move(row));
        return;
    }
    // FUpdates serves as a scratch list here: AddUpdateSQL writes to it, and the statement moves
    // to AUpdates at once. That keeps it in its place among the other updates.
    FUpdates.clear();
    AddUpdateSQL();
    for (const TChangeStatement& statement : std::as_const(FUpdates))
        AUpdates.append(TChangeRow{statement, {}, {}, false, {}, {}});
    FUpdates.clear();
}

// Builds the same changes as GetStatements, but leaves inserts and plain updates as rows of
// separate columns and values.
TChangeRows TSharedApplierBase::GetChangeRows(const QList<TDataChangeItem>& AChanges)
{
    RefuseWhileRunning();
    Begin();
    // The statements that keep their text are made as GetStatements makes
    // them, in their groups; the rows of the others go into theirs.
    TChangeRows inserts;
    TChangeRows updates;
    for (const TDataChangeItem& item : AChanges)
        AddItemSQL(item, &inserts, &updates);
    const auto asRows = [](const TChangeStatements& AStatements) {
        TChangeRows rows;
        rows.reserve(AStatements.size());
        for (const TChangeStatement& statement : AStatements)
            rows.append(TChangeRow{statement, {}, {}, false, {}, {}});
        return rows;
    };
    // The groups follow the order of Finish: guards, deletes, inserts, updates.
    TChangeRows rows = asRows(FGuards);
    rows += asRows(FDeletes);
    rows += inserts;
    rows += updates;
    // The results now live in rows, so the groups are emptied. FInserts took nothing, because the
    // inserts went to the local list.
    FGuards.clear();
    FDeletes.clear();
    FUpdates.clear();
    return rows;
}

}  // namespace tb
