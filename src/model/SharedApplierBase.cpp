#include "model/SharedApplierBase.h"

#include "db/SqlText.h"
#include "foundation/TextHelpers.h"

#include <QtCore/QDateTime>
#include <QtCore/QRegularExpression>

namespace tb {

namespace {

const QString kIdField = QStringLiteral(":[IDFIELD]");
const QString kIdValue = QStringLiteral(":[IDVALUE]");

QString dateText(const QDateTime& AValue)
{
    if (!AValue.isValid() || AValue.date().year() < 1)
        return QStringLiteral("0000-00-00 00:00:00");
    if (AValue.time() == QTime(0, 0))
        return AValue.date().toString(QStringLiteral("yyyy-MM-dd"));
    return AValue.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

bool isText(const QVariant& AValue)
{
    const int type = AValue.metaType().id();
    return type == QMetaType::QString || type == QMetaType::QChar || type == QMetaType::QByteArray;
}

// What may stand in a condition outside quotes: one number, a comma list of
// whole numbers, or null.
bool isBareValue(const QString& AText)
{
    static const QRegularExpression numbers(
        QStringLiteral("^\\s*(?:null|-?\\d+(?:\\.\\d+)?|-?\\d+(?:\\s*,\\s*-?\\d+)+)\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    return numbers.match(AText).hasMatch();
}

}  // namespace

QString VariantToDbString(const QVariant& AValue)
{
    if (AValue.isNull())
        return QStringLiteral("null");
    switch (AValue.metaType().id()) {
    case QMetaType::Bool:
        return AValue.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Double:
    case QMetaType::Float:
        return SqlNumberText(AValue.toDouble());
    case QMetaType::QDateTime:
        return dateText(AValue.toDateTime());
    case QMetaType::QDate:
        return dateText(AValue.toDate().startOfDay());
    default:
        return AValue.toString();
    }
}

TSharedApplierBase::TSharedApplierBase(
    const QString& tablePrefix, const ISqlLiteralRenderer& renderer)
    : FRenderer(renderer), FInsertSQLBuilder(QString(), tablePrefix, renderer),
      FUpdateSQLBuilder(QString(), tablePrefix, renderer)
{
}

QString TSharedApplierBase::ExpandIdTemplate(const TDataChangeID& AID) const
{
    QString condition = AID.Condition;
    condition.replace(kIdField, QuoteMySQLIdentifier(AID.Field));
    const QString text = VariantToDbString(AID.Value);
    // Each place decides how the value goes in: between the template's
    // quotes it is escaped by the connection, anywhere else only numbers
    // may stand.
    QString out;
    qsizetype from = 0;
    for (qsizetype at = condition.indexOf(kIdValue); at >= 0;
         at = condition.indexOf(kIdValue, from)) {
        out += QStringView(condition).mid(from, at - from);
        const qsizetype after = at + kIdValue.size();
        const bool quoted = at > 0 && condition.at(at - 1) == u'\'' && after < condition.size()
            && condition.at(after) == u'\'';
        if (quoted) {
            out += isText(AID.Value) ? FRenderer.EscapeString(text) : text;
        } else {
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
    FDeletes.clear();
    FInserts.clear();
    FUpdates.clear();
}

QString TSharedApplierBase::Finish() const
{
    QString script;
    AppendSQLStatement(script, FDeletes);
    AppendSQLStatement(script, FInserts);
    AppendSQLStatement(script, FUpdates);
    return script;
}

QString TSharedApplierBase::GetSQL(const QList<TDataChangeItem>& AChanges)
{
    Begin();
    for (const TDataChangeItem& item : AChanges)
        AddItemSQL(item);
    return Finish();
}

QString TSharedApplierBase::GetSQL(const TChangesManager::TChanges& AChanges)
{
    Begin();
    for (const auto& [key, item] : AChanges)
        AddItemSQL(item);
    return Finish();
}

void TSharedApplierBase::AddItemSQL(const TDataChangeItem& AItem)
{
    TDataChangeOperator& op = FDataChangeOperator;
    op.Item = AItem;
    if (op.HasFlag(dcfDeleted))
        AddDeleteSQL();
    if (op.HasFlag(dcfOnKeyDublicateUpdate))
        op.SetKind(TUpdateKind::ukInsert);
    op.AddIDsToChanges();
    switch (op.Item.Kind) {
    case TUpdateKind::ukModify:
        AddUpdateSQL();
        break;
    case TUpdateKind::ukInsert:
        AddInsertSQL();
        break;
    case TUpdateKind::ukDelete:
        AddDeleteSQL();
        break;
    }
    FLastChanges.append(op.Item);
}

void TSharedApplierBase::AddDeleteSQL()
{
    const TDataChangeItem& item = FDataChangeOperator.Item;
    QString where;
    for (const TDataChangeID& id : item.IDs) {
        if (!where.isEmpty())
            where += QStringLiteral(" AND");
        where += QStringLiteral(" (") + ExpandIdTemplate(id) + u')';
    }
    FDeletes += QStringLiteral("DELETE FROM ")
        + QuoteMySQLIdentifier(QStringLiteral("/*PREFIX*/") + item.Table)
        + QStringLiteral(" WHERE ") + where + QStringLiteral(";\n");
}

void TSharedApplierBase::AddInsertSQL()
{
    const TDataChangeItem& item = FDataChangeOperator.Item;
    TInsertSQLBuilder& b = FInsertSQLBuilder;
    b.Clear();
    b.SetTableName(item.Table);
    for (const TFieldChange& change : item.Changes)
        b.AddFieldAsValue(change.Field, change.NewValue, {}, change.NewValue.isNull());
    b.SetAddOnDuplicateKeySection(FDataChangeOperator.HasFlag(dcfOnKeyDublicateUpdate));
    FInserts += b.ToString() + u'\n';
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
    for (const TDataChangeID& id : item.IDs)
        b.AddWhereValue(ExpandIdTemplate(id));
    FUpdates += b.ToString() + u'\n';
}

}  // namespace tb
