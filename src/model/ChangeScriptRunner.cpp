#include "model/ChangeScriptRunner.h"

#include "platform/mysql/MySqlConnection.h"
#include "platform/sql/SqlScriptSplitter.h"
#include "platform/sql/SqlTokenizer.h"

#include <QtCore/QRegularExpression>

namespace tb {

namespace {

// The longest part of a failing statement quoted in the error text.
constexpr qsizetype kQuotedStatementLength = 300;

QString Shortened(const QString& AStatement)
{
    if (AStatement.size() <= kQuotedStatementLength)
        return AStatement;
    return AStatement.left(kQuotedStatementLength) + QStringLiteral("...");
}

}  // namespace

QString ExceptionText(const std::exception& AError)
{
    const auto* own = dynamic_cast<const Exception*>(&AError);
    return own ? own->message() : QString::fromUtf8(AError.what());
}

QStringList SplitChangeScript(const QString& AScript)
{
    TSqlScriptSplitter splitter;
    splitter.feed(AScript);
    splitter.finish();
    QStringList statements;
    TSqlStatement statement;
    while (splitter.next(statement)) {
        if (!statement.text.trimmed().isEmpty())
            statements.append(statement.text);
    }
    return statements;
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

bool ChangedTables(const QStringList& AStatements, QStringList& ATables)
{
    static const QRegularExpression head(
        QStringLiteral("^\\s*(?:DELETE\\s+FROM|INSERT\\s+INTO|UPDATE)\\s+`((?:[^`]|``)+)`"),
        QRegularExpression::CaseInsensitiveOption);
    ATables.clear();
    for (const QString& statement : AStatements) {
        const QRegularExpressionMatch m = head.match(statement);
        if (!m.hasMatch())
            return false;
        QString table = m.captured(1);
        table.replace(QStringLiteral("``"), QStringLiteral("`"));
        if (!ATables.contains(table))
            ATables.append(table);
    }
    return true;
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

qint64 RunChangeScript(TMySqlConnection& AConnection, const QStringList& AStatements,
    const TChangeScriptOptions& AOptions)
{
    if (AStatements.isEmpty())
        return 0;
    QStringList tables;
    const bool transaction = AOptions.allowTransaction && ChangedTables(AStatements, tables)
        && AllTablesTransactional(AConnection, tables);
    if (transaction)
        AConnection.execute(QStringLiteral("START TRANSACTION"), AOptions.sender);
    qint64 rows = 0;
    int index = 0;
    bool committing = false;
    try {
        for (const QString& statement : AStatements) {
            ++index;
            const qint64 n = AConnection.execute(statement, AOptions.sender);
            if (n > 0)
                rows += n;
        }
        if (transaction) {
            committing = true;
            AConnection.execute(QStringLiteral("COMMIT"), AOptions.sender);
        }
    } catch (const TMySqlError& e) {
        bool rolledBack = false;
        if (transaction) {
            try {
                AConnection.execute(QStringLiteral("ROLLBACK"), AOptions.sender);
                rolledBack = true;
            } catch (const TMySqlError&) {
                // A lost session ends its transaction on the server: nothing stays.
                rolledBack = e.isConnectionLost();
            }
        }
        QString text = committing
            ? QStringLiteral("The changes could not be committed: %1").arg(e.message())
            : QStringLiteral("Statement %1 of %2 failed: %3\n%4")
                  .arg(index)
                  .arg(AStatements.size())
                  .arg(e.message(), Shortened(AStatements.at(index - 1)));
        if (committing && !rolledBack)
            text += QStringLiteral("\nThe server did not confirm the commit: check the data.");
        else if (rolledBack)
            text += QStringLiteral("\nNothing was changed: the whole script was rolled back.");
        else if (index > 1)
            text += QStringLiteral("\nThe %1 statement(s) before it were applied.").arg(index - 1);
        else
            text += QStringLiteral("\nNothing was changed.");
        throw ESqlScriptError(
            text, index, static_cast<int>(AStatements.size()), rolledBack, e.code(), e.message());
    }
    return rows;
}

}  // namespace tb
