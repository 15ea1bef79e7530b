/*
 * Pages through the rows of a table, or of one statement's result held in memory, and keeps cell
 * edits and new rows pending until ApplyChanges() writes them. Rows are addressed by number: the
 * stored ones come first, up to baseRows_, and the new ones follow. seen_, lastOfBlock_ and edits_
 * are keyed by those numbers, so a new filter or order empties the first two and is refused while
 * changes are pending. UPDATE and DELETE find their row through the identity worked out in
 * OpenTable() and the values the row had when it was read.
 */
#include "sqltools/RawTableRows.h"

#include "foundation/UserAccess.h"
#include "foundation/UserRights.h"
#include "model/SharedModelGetDataBaseFilters.h"
#include "platform/mysql/MySqlConnection.h"

#include <QtCore/QRegularExpression>

#include <algorithm>
#include <mysql.h>

namespace tb {

namespace {

// Limit of seen_, tested before a block is added: the cache is emptied once it holds more than
// 5000 rows, and the newest block is then stored whole.
constexpr size_t kRawSeenRows = 5000;
// Tables of up to this many rows are counted exactly when they open; the
// probe reads no more than this many index entries.
constexpr qint64 kRawCountProbe = 1000;

// Bytes without character set: the binary strings and blobs, and BIT.
bool IsRawBinaryField(const TMySqlField& AField)
{
    // The server reports TEXT columns with the BLOB type codes, so the type alone does not
    // separate text from bytes and isBinary() has to decide.
    switch (AField.type) {
    case MYSQL_TYPE_VARCHAR:
    case MYSQL_TYPE_VAR_STRING:
    case MYSQL_TYPE_STRING:
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
    case MYSQL_TYPE_BLOB:
        return AField.isBinary();
    case MYSQL_TYPE_BIT:
        return true;
    default:
        return false;
    }
}

QString QuotedRawName(const QString& AName)
{
    return TMySqlConnection::quoteIdentifier(AName);
}

// "Rows matched: N" of the last UPDATE; -1 when the server did not say.
qint64 MatchedRowsOfRawUpdate(TMySqlConnection& AConnection)
{
    // mysql_info() describes the connection's latest statement, so this has to run before anything
    // else is sent on it. From "Rows matched: 1  Changed: 0  Warnings: 0" the result is 1.
    const char* info = mysql_info(AConnection.handle());
    if (!info)
        return -1;
    static const QRegularExpression matched(QStringLiteral("Rows matched:\\s*(\\d+)"));
    const QRegularExpressionMatch m = matched.match(QString::fromLatin1(info));
    return m.hasMatch() ? m.captured(1).toLongLong() : -1;
}

}  // namespace

ERawRowNotFound::ERawRowNotFound(const QString& AMessage) : Exception(AMessage) { }

// Picks the columns that tell one row from another: the primary key, else the first unique key
// whose columns cannot be NULL, else all columns together.
TRawRowIdentity ReadRawRowIdentity(TMySqlConnection& AConnection, const QString& ATable)
{
    const auto keys = AConnection.query(QStringLiteral("SHOW KEYS FROM ") + QuotedRawName(ATable));
    const int keyName = keys->fieldIndex(u"Key_name");
    const int nonUnique = keys->fieldIndex(u"Non_unique");
    const int column = keys->fieldIndex(u"Column_name");
    const int nullable = keys->fieldIndex(u"Null");
    // Key name -> columns in index order (the server lists them so).
    QList<QPair<QString, QStringList>> unique;
    QStringList withNulls;
    for (qsizetype row = 0; row < keys->rowCount(); ++row) {
        if (keys->text(row, nonUnique) != u"0")
            continue;
        const QString name = keys->text(row, keyName);
        // The rows of one key are adjacent, so a change of name starts a new entry. Example:
        // PRIMARY/a, PRIMARY/b, u1/c become PRIMARY with [a, b] and u1 with [c].
        if (unique.isEmpty() || unique.last().first != name)
            unique.append({name, {}});
        unique.last().second << keys->text(row, column);
        // A unique index admits many rows with NULL in it, so a key with a nullable column cannot
        // identify a row.
        if (nullable >= 0
            && keys->text(row, nullable).trimmed().compare(u"YES", Qt::CaseInsensitive) == 0)
            withNulls << name;
    }
    TRawRowIdentity identity;
    for (const auto& [name, columns] : unique) {
        if (name == u"PRIMARY") {
            identity.columns = columns;
            return identity;
        }
    }
    for (const auto& [name, columns] : unique) {
        if (!withNulls.contains(name)) {
            identity.columns = columns;
            return identity;
        }
    }
    const auto described =
        AConnection.query(QStringLiteral("SHOW COLUMNS FROM ") + QuotedRawName(ATable));
    for (qsizetype row = 0; row < described->rowCount(); ++row)
        identity.columns << described->text(row, 0);
    identity.byAllValues = true;
    return identity;
}

// Calls AReadKeys, which costs a query, only where the flags leave the identity open: several
// primary key columns, a unique key without a primary one, or a primary key column that belongs to
// another table than ATable.
TRawRowIdentity RawRowIdentityOfFields(const TMySqlFields& AFields, const QString& ATable,
    const std::function<TRawRowIdentity()>& AReadKeys)
{
    // The columns' key flags answer the common cases without asking the
    // server for the keys: one primary key column, or no key at all. A
    // key of several columns needs their order, which only the keys list gives.
    QList<int> primary;
    bool unique = false;
    for (int column = 0; column < AFields.count(); ++column) {
        const TMySqlField& field = AFields.at(column);
        if (field.flags & PRI_KEY_FLAG)
            primary << column;
        if (field.flags & UNIQUE_KEY_FLAG)
            unique = true;
    }
    TRawRowIdentity identity;
    if (primary.size() == 1
        && AFields.at(primary.first()).orgTable.compare(ATable, Qt::CaseInsensitive) == 0) {
        identity.columns << AFields.at(primary.first()).name;
        return identity;
    }
    if (primary.isEmpty() && !unique) {
        identity.columns = AFields.names();
        identity.byAllValues = true;
        return identity;
    }
    return AReadKeys();
}

TRawTableRows::TRawTableRows(TMySqlConnection& AConnection) : connection_(AConnection) { }

TRawTableRows::~TRawTableRows() = default;

void TRawTableRows::clearRows()
{
    lastOfBlock_.clear();
    seen_.clear();
    edits_.clear();
    newRows_.clear();
}

// Resets to the closed state, in which SetValue() refuses because readOnly_ is true. filter_ and
// orderField_ are left alone: OpenTable() on the same table, and so reopen(), depends on them
// surviving.
void TRawTableRows::Close()
{
    clearRows();
    whole_.reset();
    fields_ = {};
    identity_ = {};
    identityColumns_.clear();
    table_.clear();
    tableMode_ = false;
    readOnly_ = true;
    tableRows_ = 0;
    countExact_ = true;
    limitCount_ = 0;
    baseRows_ = 0;
}

void TRawTableRows::OpenTable(const QString& ATable, qint64 ALimitCount, bool AReadOnly)
{
    // Another table: its own filter and order.
    if (ATable != table_) {
        filter_.clear();
        orderField_.clear();
    }
    Close();
    const QString table = QuotedRawName(ATable);
    // The inner LIMIT of 1001 stops the count early on a large table. 300 rows give 300 and an
    // exact count; a million give 1001, which only means more than 1000, and countExact_ becomes
    // false.
    tableRows_ =
        connection_
            .query(QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 FROM %1%2 LIMIT %3) AS p")
                       .arg(table, whereClause())
                       .arg(kRawCountProbe + 1))
            ->text(0, 0)
            .toLongLong();
    countExact_ = tableRows_ <= kRawCountProbe;
    // The columns without reading a row.
    fields_ =
        connection_.query(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" LIMIT 0"))
            ->fields();
    identity_ = RawRowIdentityOfFields(
        fields_, ATable, [&] { return ReadRawRowIdentity(connection_, ATable); });
    for (const QString& column : identity_.columns)
        identityColumns_ << fields_.indexOf(column);
    identityColumns_.removeAll(-1);
    table_ = ATable;
    tableMode_ = true;
    readOnly_ = AReadOnly;
    limitCount_ = ALimitCount;
    // A limit of 0 or less means no limit. With an inexact count this is at most 1001 rows until
    // countExactly() runs.
    baseRows_ = ALimitCount > 0 ? std::min<qint64>(tableRows_, ALimitCount) : tableRows_;
}

void TRawTableRows::countExactly()
{
    tableRows_ =
        connection_
            .query(QStringLiteral("SELECT COUNT(*) FROM ") + QuotedRawName(table_) + whereClause())
            ->text(0, 0)
            .toLongLong();
    countExact_ = true;
    baseRows_ = limitCount_ > 0 ? std::min<qint64>(tableRows_, limitCount_) : tableRows_;
}

qint64 TRawTableRows::CountRows()
{
    if (!tableMode_ || countExact_)
        return tableRows_;
    countExactly();
    changed(true);
    return tableRows_;
}

void TRawTableRows::reopen()
{
    // A table counted before stays counted: the rows shown must not shrink
    // to the probe's after an apply.
    const bool counted = countExact_;
    // The name is passed as a copy because OpenTable() takes a reference and Close() empties
    // table_ in the middle of it.
    OpenTable(QString(table_), limitCount_, readOnly_);
    if (counted && !countExact_)
        countExactly();
}

// Joins the filter conditions and AExtra with AND. AExtra may be a chain of ORs from keyAfter(),
// and AND binds tighter, so beside a filter it needs its own parentheses; alone it does not.
QString TRawTableRows::whereClause(const QString& AExtra) const
{
    QStringList conditions = filter_;
    if (!AExtra.isEmpty())
        conditions << (filter_.isEmpty() ? AExtra : u'(' + AExtra + u')');
    return conditions.isEmpty()
        ? QString()
        : QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
}

// True means refused, with the reason in AError. Pending edits hang on row numbers, which a new
// filter or order would give to other rows.
bool TRawTableRows::refuseWhilePending(QString& AError) const
{
    if (!tableMode_) {
        AError = QStringLiteral("The rows of a statement cannot be filtered or grouped.");
        return true;
    }
    if (HasPendingChanges()) {
        AError = QStringLiteral("Apply or cancel the changes first.");
        return true;
    }
    return false;
}

bool TRawTableRows::SetFilter(const QList<QPair<QString, QString>>& ATexts, QString& AError)
{
    QStringList conditions;
    for (const auto& [field, text] : ATexts) {
        if (fields_.indexOf(field) < 0 || text.isEmpty())
            continue;
        const QString pattern = u'%' + LikeEscapeSearchText(text, QChar(kLikeEscape)) + u'%';
        conditions << QuotedRawName(field) + QStringLiteral(" LIKE ")
                + connection_.quoteString(pattern) + QStringLiteral(" ESCAPE '")
                + QChar(kLikeEscape) + u'\'';
    }
    // Compared before the refusal: setting the same filter again succeeds even with changes
    // pending.
    if (conditions == filter_)
        return true;
    if (refuseWhilePending(AError))
        return false;
    filter_ = conditions;
    // Both hold rows under their old numbers; a kept key would make Fetch() continue from the
    // wrong place.
    lastOfBlock_.clear();
    seen_.clear();
    countExactly();
    changed(true);
    return true;
}

bool TRawTableRows::SetOrder(const QString& AField, QString& AError)
{
    const QString field = fields_.indexOf(AField) >= 0 ? AField : QString();
    if (field == orderField_)
        return true;
    if (refuseWhilePending(AError))
        return false;
    orderField_ = field;
    lastOfBlock_.clear();
    seen_.clear();
    changed(true);
    return true;
}

void TRawTableRows::SetRowLimit(qint64 ALimitCount)
{
    limitCount_ = ALimitCount;
    baseRows_ = ALimitCount > 0 ? std::min<qint64>(tableRows_, ALimitCount) : tableRows_;
    changed(true);
}

// The whole result stays in whole_, from which Fetch() copies rows without another query. A
// statement that returns no result set is still run, and leaves the object empty.
void TRawTableRows::OpenStatement(const QString& ASQL)
{
    Close();
    whole_ = connection_.query(ASQL);
    if (!whole_->hasResultSet()) {
        whole_.reset();
        return;
    }
    fields_ = whole_->fields();
    baseRows_ = whole_->rowCount();
}

// NULL becomes an invalid QVariant, which keeps it apart from an empty string, and binary columns
// stay bytes so that literal() can write them back unchanged.
QVariantList TRawTableRows::readValues(const TMySqlResult& AResult, qsizetype ARow) const
{
    QVariantList values;
    values.reserve(AResult.columnCount());
    for (int column = 0; column < AResult.columnCount(); ++column) {
        if (AResult.isNull(ARow, column))
            values << QVariant();
        else if (IsRawBinaryField(AResult.fields().at(column)))
            values << AResult.raw(ARow, column).toByteArray();
        else
            values << AResult.text(ARow, column);
    }
    return values;
}

// Fetch() replaces the leading " ORDER BY " with a comma to add the key after a grouping column,
// so that prefix has to stay exactly as it is.
QString TRawTableRows::orderBy() const
{
    QStringList keys;
    for (const QString& column : identity_.columns)
        keys << QuotedRawName(column);
    return QStringLiteral(" ORDER BY ") + keys.join(QStringLiteral(", "));
}

// Binary values go out as hex, so no character set conversion touches them: the bytes 01 FF become
// X'01ff'. A string given for a binary column is taken as UTF-8.
QString TRawTableRows::literal(const QVariant& AValue, int AColumn) const
{
    if (!AValue.isValid() || AValue.isNull())
        return QStringLiteral("NULL");
    if (AColumn >= 0 && AColumn < fields_.count() && IsRawBinaryField(fields_.at(AColumn))) {
        const QByteArray bytes = AValue.typeId() == QMetaType::QByteArray
            ? AValue.toByteArray()
            : AValue.toString().toUtf8();
        return bytes.isEmpty() ? QStringLiteral("''")
                               : QStringLiteral("X'") + QString::fromLatin1(bytes.toHex()) + u'\'';
    }
    return connection_.quoteString(AValue.toString());
}

QString TRawTableRows::keyAfter(const QVariantList& ALastRow) const
{
    // (k1 > v1) OR (k1 = v1 AND k2 > v2) ...: the rows after the last one in key order.
    QStringList alternatives;
    // Example: for key columns a and b and a last row of 5 and 9, the first round gives a > 5 and
    // the second a = 5 AND b > 9. Rows that share a = 5 are thus neither skipped nor repeated.
    QString equalSoFar;
    for (int column : identityColumns_) {
        const QString name = QuotedRawName(fields_.at(column).name);
        const QString value = literal(ALastRow.value(column), column);
        alternatives << u'(' + equalSoFar + name + QStringLiteral(" > ") + value + u')';
        equalSoFar += name + QStringLiteral(" = ") + value + QStringLiteral(" AND ");
    }
    return alternatives.join(QStringLiteral(" OR "));
}

qsizetype TRawTableRows::RowCount() const
{
    return baseRows_ + static_cast<qsizetype>(newRows_.size());
}

// Builds a block from stored rows, then new ones. Example: with 10 stored and 2 new rows, Fetch(8,
// 5) reads rows 8 and 9 from the table, adds 10 and 11 from newRows_ and ends there with four
// rows.
TRawRowsBlock TRawTableRows::Fetch(qsizetype first, qsizetype count)
{
    std::vector<QVariantList> rows;
    const qsizetype baseEnd = std::min(first + count, baseRows_);
    if (first < baseEnd) {
        const qsizetype n = baseEnd - first;
        if (!tableMode_) {
            for (qsizetype row = first; row < baseEnd; ++row)
                rows.push_back(readValues(*whole_, row));
        } else {
            QString sql = QStringLiteral("SELECT * FROM ") + QuotedRawName(table_);
            const bool keyed = !identity_.byAllValues && !identityColumns_.isEmpty();
            // A block that follows straight on one read before starts after that block's last key,
            // which spares the server stepping over the skipped rows. Example: Fetch(0, 100)
            // records row 99, and Fetch(100, 100) finds it; a jump to row 500 finds no entry at
            // 499 and uses the offset.
            const auto previous = lastOfBlock_.find(first - 1);
            if (!orderField_.isEmpty())
                // Grouped: by offset in the column's order, the key breaking ties.
                sql += whereClause() + QStringLiteral(" ORDER BY ") + QuotedRawName(orderField_)
                    + (keyed ? orderBy().replace(QStringLiteral(" ORDER BY "), QStringLiteral(", "))
                             : QString())
                    + QStringLiteral(" LIMIT %1, %2").arg(first).arg(n);
            else if (keyed && first > 0 && previous != lastOfBlock_.end())
                sql += whereClause(keyAfter(previous->second)) + orderBy()
                    + QStringLiteral(" LIMIT %1").arg(n);
            else if (keyed)
                sql +=
                    whereClause() + orderBy() + QStringLiteral(" LIMIT %1, %2").arg(first).arg(n);
            else
                sql += whereClause() + QStringLiteral(" LIMIT %1, %2").arg(first).arg(n);
            lastFetchSql_ = sql;
            const auto result = connection_.query(sql);
            ++fetches_;
            for (qsizetype row = 0; row < result->rowCount(); ++row)
                rows.push_back(readValues(*result, row));
            // Taken before the edits are laid over the rows below: the next block has to continue
            // from the key that the table holds, not from an edited one.
            if (!rows.empty())
                lastOfBlock_[first + static_cast<qsizetype>(rows.size()) - 1] = rows.back();
        }
        if (seen_.size() > kRawSeenRows)
            seen_.clear();
        for (size_t i = 0; i < rows.size(); ++i) {
            const qsizetype row = first + static_cast<qsizetype>(i);
            // seen_ gets the stored values, while the edits go only into the copy handed out.
            // rowValues() and the WHERE of later statements rely on that.
            seen_[row] = rows[i];
            const auto edit = edits_.find(row);
            if (edit != edits_.end()) {
                for (auto it = edit->second.values.cbegin(); it != edit->second.values.cend(); ++it)
                    rows[i][it.key()] = it.value();
            }
        }
    }
    for (qsizetype row = std::max(first, baseRows_); row < first + count && row < RowCount();
         ++row) {
        QVariantList values;
        const auto& given = newRows_[static_cast<size_t>(row - baseRows_)];
        for (int column = 0; column < fields_.count(); ++column)
            values << given.value(column);
        rows.push_back(values);
    }
    return {fields_.names(), std::make_shared<TVariantListRows>(std::move(rows), fields_.count())};
}

QVariantList TRawTableRows::rowValues(qsizetype ARow)
{
    const auto seen = seen_.find(ARow);
    if (seen != seen_.end())
        return seen->second;
    const TRawRowsBlock one = Fetch(ARow, 1);
    QVariantList values;
    if (one.rows->rowCount() == 1) {
        for (int column = 0; column < fields_.count(); ++column)
            values << one.rows->value(0, column);
    }
    // The fetch showed pending edits; the old values are the stored ones.
    const auto again = seen_.find(ARow);
    return again != seen_.end() ? again->second : values;
}

QVariant TRawTableRows::CellValue(qsizetype ARow, int AColumn)
{
    if (IsNewRow(ARow))
        return ARow - baseRows_ < static_cast<qsizetype>(newRows_.size())
            ? newRows_[static_cast<size_t>(ARow - baseRows_)].value(AColumn)
            : QVariant();
    const auto edit = edits_.find(ARow);
    if (edit != edits_.end() && edit->second.values.contains(AColumn))
        return edit->second.values.value(AColumn);
    return rowValues(ARow).value(AColumn);
}

bool TRawTableRows::SetValue(
    qsizetype row, const QString& field, const QVariant& value, QString& error)
{
    const int column = fields_.indexOf(field);
    if (readOnly_ || !tableMode_) {
        error = QStringLiteral("The rows shown cannot be changed.");
        return false;
    }
    if (!AccessGranted(kRawTableRight)) {
        error = EUserAccessDenied().message().trimmed();
        return false;
    }
    if (column < 0 || row < 0 || row >= RowCount()) {
        error = QStringLiteral("There is no such cell.");
        return false;
    }
    if (IsNewRow(row)) {
        newRows_[static_cast<size_t>(row - baseRows_)][column] = value;
        return true;
    }
    // The old row is captured at the first edit only. Later edits of the row add to the values but
    // keep that snapshot, from which ApplyChanges() finds the row.
    auto edit = edits_.find(row);
    if (edit == edits_.end())
        edit = edits_.emplace(row, TRawEdit{rowValues(row), {}}).first;
    edit->second.values[column] = value;
    return true;
}

// Columns that are not given stay out of the INSERT, so the server fills in their defaults; names
// that match no field are ignored. Returns the number of the new row, which is the last one.
qsizetype TRawTableRows::AppendRow(const QHash<QString, QVariant>& AValues)
{
    QHash<int, QVariant> given;
    for (auto it = AValues.cbegin(); it != AValues.cend(); ++it) {
        const int column = fields_.indexOf(it.key());
        if (column >= 0)
            given.insert(column, it.value());
    }
    newRows_.push_back(given);
    changed(true);
    return RowCount() - 1;
}

// Copies the row with its pending edits, since CellValue() supplies the values. An auto-increment
// column is left out so that the server numbers the copy itself.
qsizetype TRawTableRows::CloneRow(qsizetype ARow)
{
    QHash<QString, QVariant> values;
    for (int column = 0; column < fields_.count(); ++column) {
        const QVariant value = CellValue(ARow, column);
        if (!fields_.at(column).isAutoIncrement() && value.isValid())
            values.insert(fields_.at(column).name, value);
    }
    return AppendRow(values);
}

// With a key, = is enough, as its columns cannot be NULL. By all values, <=> is needed because =
// does not match a NULL, and LIMIT 1 keeps the statement to one of several identical rows.
QString TRawTableRows::whereOf(const QVariantList& AOld) const
{
    QStringList conditions;
    for (int column : identityColumns_) {
        const QString name = QuotedRawName(fields_.at(column).name);
        const QVariant old = AOld.value(column);
        conditions << name
                + (identity_.byAllValues ? QStringLiteral(" <=> ") : QStringLiteral(" = "))
                + literal(old, column);
    }
    return QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "))
        + (identity_.byAllValues ? QStringLiteral(" LIMIT 1") : QString());
}

void TRawTableRows::execRowStatement(const QString& ASQL, bool AMustMatch)
{
    lastStatements_ << ASQL;
    const qint64 affected = connection_.execute(ASQL);
    if (!AMustMatch)
        return;
    // For an UPDATE the affected rows are not enough: writing the value a row already has can
    // match 1 row and affect 0. Only a count of 0 is an error; -1, when the server gave no count,
    // passes.
    const qint64 found =
        ASQL.startsWith(QLatin1String("UPDATE")) ? MatchedRowsOfRawUpdate(connection_) : affected;
    if (found == 0)
        throw ERawRowNotFound(QStringLiteral("The row was changed or removed by someone else "
                                             "meanwhile: nothing was written, and your edit is "
                                             "kept. Refresh the table to see its rows now."));
}

// Writes the edits first, then the new rows, one statement each. A failed statement does not stop
// the rest: its change stays in the container, the written ones are removed, and the first error
// is thrown after the reload.
void TRawTableRows::ApplyChanges()
{
    lastStatements_.clear();
    if (!AccessGranted(kRawTableRight)) {
        CancelChanges();
        throw EUserAccessDenied();
    }
    std::exception_ptr firstError;
    const QString table = QuotedRawName(table_);
    for (auto it = edits_.begin(); it != edits_.end();) {
        QStringList sets;
        for (auto value = it->second.values.cbegin(); value != it->second.values.cend(); ++value)
            sets << QuotedRawName(fields_.at(value.key()).name) + QStringLiteral(" = ")
                    + literal(value.value(), value.key());
        try {
            if (!sets.isEmpty())
                execRowStatement(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ")
                        + sets.join(QStringLiteral(", ")) + whereOf(it->second.old),
                    true);
            it = edits_.erase(it);
        } catch (...) {
            if (!firstError)
                firstError = std::current_exception();
            ++it;
        }
    }
    for (auto it = newRows_.begin(); it != newRows_.end();) {
        QStringList names, values;
        for (auto value = it->cbegin(); value != it->cend(); ++value) {
            names << QuotedRawName(fields_.at(value.key()).name);
            values << literal(value.value(), value.key());
        }
        try {
            execRowStatement(QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (")
                    + names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (")
                    + values.join(QStringLiteral(", ")) + u')',
                false);
            it = newRows_.erase(it);
        } catch (...) {
            if (!firstError)
                firstError = std::current_exception();
            ++it;
        }
    }
    // The rows as the table has them now; what failed stays pending.
    auto keptEdits = std::move(edits_);
    // Moved aside because reopen() leads to Close(), which empties both containers.
    auto keptNew = std::move(newRows_);
    reopen();
    edits_ = std::move(keptEdits);
    newRows_ = std::move(keptNew);
    changed(true);
    if (firstError)
        std::rethrow_exception(firstError);
}

void TRawTableRows::CancelChanges()
{
    const bool hadNew = !newRows_.empty();
    edits_.clear();
    newRows_.clear();
    changed(hadNew);
    if (!hadNew)
        changed(false);
}

void TRawTableRows::DeleteRows(QList<qsizetype> ARows)
{
    lastStatements_.clear();
    CheckAccessGranted(kRawTableRight);
    // Highest first, since erasing a new row moves the ones after it. Example: with 10 stored and
    // three new rows, deleting 10 and 12 erases index 2, then index 0; the other way round, index
    // 2 would be gone before its turn. A duplicate could erase a second new row, and unique()
    // needs the sorted order to remove it.
    std::sort(ARows.begin(), ARows.end(), std::greater<>());
    ARows.erase(std::unique(ARows.begin(), ARows.end()), ARows.end());
    std::exception_ptr firstError;
    for (qsizetype row : ARows) {
        if (IsNewRow(row)) {
            if (row - baseRows_ < static_cast<qsizetype>(newRows_.size()))
                newRows_.erase(newRows_.begin() + (row - baseRows_));
            continue;
        }
        try {
            const auto edit = edits_.find(row);
            const QVariantList old = edit != edits_.end() ? edit->second.old : rowValues(row);
            execRowStatement(
                QStringLiteral("DELETE FROM ") + QuotedRawName(table_) + whereOf(old), true);
        } catch (...) {
            if (!firstError)
                firstError = std::current_exception();
        }
    }
    // The edits are dropped because the rows behind a deleted one get new numbers; new rows carry
    // no number and are put back after the reload.
    edits_.clear();
    auto keptNew = std::move(newRows_);
    reopen();
    newRows_ = std::move(keptNew);
    changed(true);
    if (firstError)
        std::rethrow_exception(firstError);
}

}  // namespace tb
