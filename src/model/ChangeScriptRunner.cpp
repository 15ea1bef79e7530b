#include "model/ChangeScriptRunner.h"

#include "platform/mysql/MySqlConnection.h"
#include "platform/mysql/MySqlResult.h"
#include "platform/sql/SqlScriptSplitter.h"
#include "platform/sql/SqlTokenizer.h"

#include <QtCore/QRegularExpression>

namespace tb {

namespace {

// The longest part of a failing statement quoted in the error text.
constexpr qsizetype kQuotedStatementLength = 300;
// The most bytes sent in one batch, and at most half the server's packet
// limit: a batch refused as too large would fail a script whose statements
// each fit.
constexpr qint64 kBatchLength = 1 << 20;
// The column of the marker query that follows each statement of a batch.
const QString kDoneMarker = QStringLiteral("tb_statement_done");

QString Shortened(const QString& AStatement)
{
    if (AStatement.size() <= kQuotedStatementLength)
        return AStatement;
    return AStatement.left(kQuotedStatementLength) + QStringLiteral("...");
}

// The bytes of the text in UTF-8, the widest encoding a session uses here.
qint64 Utf8Length(QStringView AText)
{
    qint64 n = 0;
    for (const QChar c : AText) {
        const char16_t u = c.unicode();
        n += u < 0x80 ? 1 : u < 0x800 || QChar::isSurrogate(u) ? 2 : 3;
    }
    return n;
}

qint64 BatchBudget(TMySqlConnection& AConnection)
{
    const auto result = AConnection.query(QStringLiteral("SELECT @@max_allowed_packet"));
    bool ok = false;
    const qint64 packet = result->rowCount() == 1 ? result->text(0, 0).toLongLong(&ok) : 0;
    return ok && packet > 0 ? qMin(kBatchLength, packet / 2) : kBatchLength;
}

// The kind and table of a typed statement, read from its head; the table
// stays empty when the statement may write another one too.
void ReadChangeStatementHead(TChangeStatement& AStatement)
{
    static const QRegularExpression verb(QStringLiteral("^\\s*(DELETE|INSERT|UPDATE)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression head(
        QStringLiteral("^\\s*(DELETE\\s+FROM|INSERT\\s+INTO|UPDATE)\\s+"
                       "(?:`((?:[^`]|``)+)`(?!\\.)|([0-9A-Za-z_$]+)(?![0-9A-Za-z_$.`]))"),
        QRegularExpression::CaseInsensitiveOption);
    // What follows the table of a one-table UPDATE: an optional alias, then
    // SET. A join or a list of tables writes tables the head does not name.
    static const QRegularExpression oneTableUpdate(
        QStringLiteral("^(?:\\s+(?:AS\\s+)?(?:`(?:[^`]|``)+`|[0-9A-Za-z_$]+))?\\s+SET\\b"),
        QRegularExpression::CaseInsensitiveOption);
    // "DELETE FROM a, b USING ..." deletes from every table of the list.
    static const QRegularExpression tableList(QStringLiteral("^\\s*,"));
    AStatement.kind = TChangeStatementKind::Other;
    AStatement.table.clear();
    const QRegularExpressionMatch v = verb.match(AStatement.text);
    if (!v.hasMatch())
        return;
    const QChar kind = v.capturedView(1).at(0).toUpper();
    AStatement.kind = kind == u'D' ? TChangeStatementKind::Delete
        : kind == u'I'             ? TChangeStatementKind::Insert
                                   : TChangeStatementKind::Update;
    const QRegularExpressionMatch m = head.match(AStatement.text);
    if (!m.hasMatch())
        return;
    const QStringView rest = QStringView(AStatement.text).mid(m.capturedEnd());
    if (kind == u'U' && !oneTableUpdate.match(rest).hasMatch())
        return;
    if (kind == u'D' && tableList.match(rest).hasMatch())
        return;
    AStatement.table = m.hasCaptured(2) ? m.captured(2) : m.captured(3);
    AStatement.table.replace(QStringLiteral("``"), QStringLiteral("`"));
}

// The statements of these kinds give the server's one status each (a
// guard's SET too); a statement of another form may be a CALL or a query.
bool GivesOneResult(TChangeStatementKind AKind)
{
    return AKind != TChangeStatementKind::Other;
}

}  // namespace

TChangeStatements TypedChangeStatements(const QString& AScript, const QString& APrefix)
{
    TSqlScriptSplitter splitter;
    splitter.feed(ExpandPrefixOutsideStrings(AScript, APrefix));
    splitter.finish();
    TChangeStatements statements;
    TSqlStatement statement;
    while (splitter.next(statement)) {
        if (statement.text.trimmed().isEmpty())
            continue;
        TChangeStatement& made = statements.emplace_back();
        made.text = statement.text;
        ReadChangeStatementHead(made);
    }
    return statements;
}

QString JoinedChangeScript(const TChangeStatements& AStatements)
{
    QString script;
    for (const TChangeStatement& statement : AStatements)
        script += statement.text + QStringLiteral(";\n");
    return script;
}

QString ExpandPrefixOutsideStrings(const QString& ASQL, const QString& APrefix)
{
    static const QString macro = QStringLiteral("/*PREFIX*/");
    if (!ASQL.contains(macro))
        return ASQL;
    QString out;
    out.reserve(ASQL.size());
    TSqlTokenizer tokenizer(ASQL);
    TSqlToken token;
    while (tokenizer.next(token)) {
        if (token.kind == TSqlTokenKind::String || !token.text.contains(macro))
            out += token.text;
        else
            out += token.text.toString().replace(macro, APrefix);
    }
    return out;
}

bool AllTablesTransactional(TMySqlConnection& AConnection, const QStringList& ATables)
{
    if (ATables.isEmpty())
        return false;
    QStringList names;
    for (const QString& table : ATables)
        names.append(AConnection.quoteString(table));
    // BINARY: the names compare exactly, as the server's table names do.
    const auto result = AConnection.query(
        QStringLiteral("SELECT COUNT(DISTINCT t.TABLE_NAME) FROM information_schema.TABLES t"
                       " JOIN information_schema.ENGINES e ON e.ENGINE = t.ENGINE"
                       " WHERE t.TABLE_SCHEMA = DATABASE() AND e.TRANSACTIONS = 'YES'"
                       " AND BINARY t.TABLE_NAME IN (")
        + names.join(u',') + u')');
    return result->rowCount() == 1 && result->text(0, 0).toLongLong() == ATables.size();
}

qint64 RunChangeScript(TMySqlConnection& AConnection, const TChangeStatements& AStatements,
    const TChangeScriptOptions& AOptions)
{
    if (AStatements.isEmpty())
        return 0;
    // A statement whose table is not known may write any: no transaction.
    QStringList tables;
    bool tablesKnown = true;
    for (const TChangeStatement& statement : AStatements) {
        if (statement.table.isEmpty()) {
            tablesKnown = false;
            break;
        }
        if (!tables.contains(statement.table))
            tables.append(statement.table);
    }
    bool transaction = !AOptions.captured && tablesKnown;
    if (transaction) {
        if (AOptions.facts) {
            QStringList sorted = tables;
            sorted.sort();
            const QString key = sorted.join(u'\n');
            const auto known = AOptions.facts->transactional.constFind(key);
            if (known != AOptions.facts->transactional.cend()) {
                transaction = *known;
            } else {
                transaction = AllTablesTransactional(AConnection, tables);
                AOptions.facts->transactional.insert(key, transaction);
            }
        } else {
            transaction = AllTablesTransactional(AConnection, tables);
        }
    }
    const qsizetype count = AStatements.size();
    const int perBatch = AOptions.captured ? 1 : qMax(1, AOptions.statementsPerBatch);
    // One statement goes by itself anyway: no need to ask for the limit.
    qint64 budget = 0;
    if (perBatch > 1 && count > 1) {
        if (AOptions.facts && AOptions.facts->batchBudget > 0) {
            budget = AOptions.facts->batchBudget;
        } else {
            budget = BatchBudget(AConnection);
            if (AOptions.facts)
                AOptions.facts->batchBudget = budget;
        }
    }
    if (transaction)
        AConnection.execute(QStringLiteral("START TRANSACTION"), AOptions.sender);
    qint64 rows = 0;
    qsizetype done = 0;  // statements known to have run
    bool committing = false;
    try {
        while (done < count) {
            if (perBatch == 1) {
                const qint64 n = AConnection.execute(AStatements.at(done).text, AOptions.sender);
                if (n > 0)
                    rows += n;
                ++done;
                continue;
            }
            QString batch;
            qint64 bytes = 0;
            qsizetype end = done;
            // A batch of statements that give one result each needs no
            // marker: the results the server returned before the failing
            // one count the statements that ran.
            bool counted = true;
            for (qsizetype i = done; i < count && i - done < perBatch && counted; ++i)
                counted = GivesOneResult(AStatements.at(i).kind);
            while (end < count && end - done < perBatch) {
                // The line break ends a "--" or "#" comment the statement may
                // close with, which would otherwise swallow the ";" and the marker.
                const QString part = counted ? AStatements.at(end).text + QStringLiteral("\n;\n")
                                             : AStatements.at(end).text
                        + QStringLiteral("\n;\nSELECT %1 AS %2;\n").arg(end + 1).arg(kDoneMarker);
                const qint64 size = Utf8Length(part);
                if (end > done && bytes + size > budget)
                    break;
                batch += part;
                bytes += size;
                ++end;
            }
            const qsizetype start = done;
            try {
                const TMySqlScriptResult result = AConnection.executeScript(
                    batch, AOptions.sender, [&done](const TMySqlResult& AResult) {
                        if (AResult.columnCount() == 1 && AResult.rowCount() == 1
                            && AResult.fields().at(0).name == kDoneMarker)
                            done = AResult.text(0, 0).toLongLong();
                    });
                rows += result.affectedRows;
            } catch (const TMySqlError& e) {
                if (counted && e.completedStatements() >= 0)
                    done = qMin(start + e.completedStatements(), end);
                throw;
            }
            done = end;
        }
        if (transaction) {
            committing = true;
            AConnection.execute(QStringLiteral("COMMIT"), AOptions.sender);
        }
    } catch (const TMySqlError& e) {
        const int index = static_cast<int>(qMin(done + 1, count));
        bool rolledBack = false;
        if (transaction) {
            try {
                AConnection.execute(QStringLiteral("ROLLBACK"), AOptions.sender);
                rolledBack = true;
            } catch (const TMySqlError&) {
                // A lost session ends its transaction on the server: nothing stays.
                rolledBack = e.isConnectionLost();
            }
            // A link that broke while COMMIT was on its way says nothing of
            // whether the server committed: a rollback after it proves nothing.
            if (committing && e.isConnectionLost())
                rolledBack = false;
        }
        QString text = committing
            ? QStringLiteral("The changes could not be committed: %1").arg(e.message())
            : QStringLiteral("Statement %1 of %2 failed: %3\n%4")
                  .arg(index)
                  .arg(count)
                  .arg(e.message(), Shortened(AStatements.at(index - 1).text));
        if (committing && !rolledBack)
            text += QStringLiteral("\nThe server did not confirm the commit: check the data.");
        else if (rolledBack)
            text += QStringLiteral("\nNothing was changed: the whole script was rolled back.");
        else if (index > 1)
            text += QStringLiteral("\nThe %1 statement(s) before it were applied.").arg(index - 1);
        else
            text += QStringLiteral("\nNothing was changed.");
        throw ESqlScriptError(
            text, index, static_cast<int>(count), rolledBack, e.code(), e.message());
    }
    return rows;
}

}  // namespace tb
