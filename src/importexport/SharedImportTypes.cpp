/*
 * Keeps the field relations, skip rules, record values and cell errors of an import, and turns
 * relations and rules into settings text and back. Both texts are comma-joined items with Base64
 * around the whole, so loading decodes, splits and checks the item count before using any item.
 * Relations have to be registered with AddField before they are loaded, because loading only
 * updates fields it finds. Relations and records pair ordered lists with a hash from name to
 * position, and the two must change together. A record is read through two independent cursors,
 * one over fields and one over values.
 */
#include "importexport/SharedImportTypes.h"

#include "foundation/Base64.h"

#include <algorithm>

namespace tb::sharedimport {

namespace {

// The items of a comma list; an empty text is no item at all.
QStringList SplitItems(const QString& AText)
{
    // QString::split gives one empty item for an empty text, which would fail the group-size
    // checks of the callers. With no items, 0 % 4 and 0 % 5 pass and the loops simply do not run.
    if (AText.isEmpty())
        return {};
    // Empty parts are kept, so a relation without a source column still fills its place in the
    // group.
    return AText.split(QLatin1Char(','));
}

bool CanIdentify(TFieldType AType)
{
    switch (AType) {
    case ftUnknown:
    case ftSmallint:
    case ftBoolean:
    case ftDate:
    case ftTime:
    case ftDateTime:
        return false;
    default:
        return true;
    }
}

// Text that is not a number becomes 0, the first ordinal of the enumeration being read.
int OrdinalOf(const QString& AText)
{
    bool ok = false;
    const int value = AText.trimmed().toInt(&ok);
    return ok ? value : 0;
}

}  // namespace

// --- TImportFields --------------------------------------------------------------

TImportFieldInfo TImportFields::AddField(
    const QString& AFieldName, TImportFieldOptions AOptions, TFieldType AFieldType)
{
    if (AFieldName.trimmed().isEmpty())
        return {};
    // The first registration wins: options and type passed for a known name are ignored. The
    // caller gets a copy, so changes to the stored relation have to go through Find or Items.
    if (const TImportFieldInfo* known = Find(AFieldName))
        return *known;
    TImportFieldInfo info;
    info.DbFieldName = AFieldName;
    info.FieldType = AFieldType;
    info.Options = AOptions;
    if (!CanIdentify(AFieldType))
        info.Options.Exclude(ifoCanBeId);
    // The index entry is made before the append, while the list size still equals the position the
    // new item will take.
    FIndex.insert(AFieldName, FItems.size());
    FItems.append(info);
    return info;
}

// The pointer refers into FItems, so a later AddField or Clear can leave it dangling. Use it
// before the list changes.
TImportFieldInfo* TImportFields::Find(const QString& AName)
{
    const auto it = FIndex.constFind(AName);
    return it == FIndex.constEnd() ? nullptr : &FItems[*it];
}

const TImportFieldInfo* TImportFields::Find(const QString& AName) const
{
    const auto it = FIndex.constFind(AName);
    return it == FIndex.constEnd() ? nullptr : &FItems[*it];
}

void TImportFields::Clear()
{
    FItems.clear();
    FIndex.clear();
}

QStringList TImportFields::GetIdFields() const
{
    QStringList names;
    for (const TImportFieldInfo& info : FItems)
        if (info.Options.Contains(ifoIsId))
            names.append(info.DbFieldName);
    return names;
}

QString TImportFields::SaveToString() const
{
    QStringList items;
    for (const TImportFieldInfo& info : FItems) {
        // The expression is encoded on its own because it may contain commas, which the Base64
        // alphabet lacks. A relation from column Cost to price, marked as id, gives the items
        // price, Cost, the encoded expression and 1.
        items << info.DbFieldName << info.SourceFieldName << EncodeBase64(info.Expression)
              << (info.Options.Contains(ifoIsId) ? QStringLiteral("1") : QStringLiteral("0"));
    }
    return EncodeBase64(items.join(QLatin1Char(',')));
}

void TImportFields::LoadFromString(const QString& AValue)
{
    const QStringList items = SplitItems(DecodeBase64(AValue, QStringConverter::Utf8, true));
    // Eight items are two relations; nine are rejected as a whole, before any relation has been
    // touched.
    if (items.size() % 4 != 0)
        return;
    for (qsizetype i = 0; i + 3 < items.size(); i += 4) {
        TImportFieldInfo* info = Find(items[i]);
        // A field the entity does not have is skipped, and the groups after it still load.
        if (info == nullptr)
            continue;
        info->SourceFieldName = items[i + 1];
        info->Expression = DecodeBase64(items[i + 2], QStringConverter::Utf8, true);
        if (items[i + 3] == QLatin1String("1"))
            info->Options.Include(ifoIsId);
        else
            info->Options.Exclude(ifoIsId);
    }
}

// --- Skip rules -------------------------------------------------------------------

QString TRecordSkipRules::SaveToString() const
{
    // Only an expression is encoded; field names are written as they are. The loader's counterpart
    // must make the same choice by type.
    const auto side = [](TRecordSkipValueType AType, const QString& AText) {
        return AType == rsvtExpression ? EncodeBase64(AText) : AText;
    };
    QStringList items;
    for (const TRecordSkipRule& rule : *this) {
        items << QString::number(int(rule.LeftType)) << side(rule.LeftType, rule.LeftSide)
              << QString::number(int(rule.RecordSkipCondition))
              << QString::number(int(rule.RightType)) << side(rule.RightType, rule.RightSide);
    }
    return EncodeBase64(items.join(QLatin1Char(',')));
}

void TRecordSkipRules::LoadFromString(const QString& AValue)
{
    // The rules are emptied before the text is checked, so a malformed text leaves no rules,
    // whereas relations keep their earlier values in that case.
    clear();
    const QStringList items = SplitItems(DecodeBase64(AValue, QStringConverter::Utf8, true));
    if (items.size() % 5 != 0)
        return;
    const auto side = [](TRecordSkipValueType AType, const QString& AText) {
        return AType == rsvtExpression ? DecodeBase64(AText, QStringConverter::Utf8, true) : AText;
    };
    for (qsizetype i = 0; i + 4 < items.size(); i += 5) {
        TRecordSkipRule rule;
        // Each type is read before its side because it decides whether that side has to be
        // decoded.
        rule.LeftType = TRecordSkipValueType(OrdinalOf(items[i]));
        rule.LeftSide = side(rule.LeftType, items[i + 1]);
        rule.RecordSkipCondition = TRecordSkipCondition(OrdinalOf(items[i + 2]));
        rule.RightType = TRecordSkipValueType(OrdinalOf(items[i + 3]));
        rule.RightSide = side(rule.RightType, items[i + 4]);
        append(rule);
    }
}

QString SkipConditionToText(TRecordSkipCondition ACondition)
{
    switch (ACondition) {
    case rscEqual:
        return QStringLiteral("=");
    case rscNotEqual:
        return QStringLiteral("<>");
    case rscBigger:
        return QStringLiteral(">");
    case rscLesser:
        return QStringLiteral("<");
    }
    // Reached only by a value outside the enumeration, such as a cast from a stored number; it
    // matches the fallback of SkipConditionFromText.
    return QStringLiteral("<>");
}

TRecordSkipCondition SkipConditionFromText(const QString& AText)
{
    if (AText == QLatin1String(">"))
        return rscBigger;
    if (AText == QLatin1String("<"))
        return rscLesser;
    if (AText == QLatin1String("="))
        return rscEqual;
    return rscNotEqual;
}

// --- TImportRecord ----------------------------------------------------------------

void TImportRecord::InitField(const QString& AName)
{
    // A second call for the same name must not add a position: FFields, FValues and FIndex stay
    // parallel, and values already gathered are kept.
    if (FIndex.contains(AName))
        return;
    FIndex.insert(AName, int(FFields.size()));
    FFields.append(AName);
    FValues.append(QStringList());
}

void TImportRecord::Clear()
{
    FFields.clear();
    FIndex.clear();
    FValues.clear();
    FSourceRecords.clear();
    FCurrentIndex = -1;
    FCurrentField = -1;
}

void TImportRecord::ClearValues()
{
    if (!FValues.isDetached()) {
        // A copy of the record (a pending record's values) keeps its own: a
        // shared list is not copied only to be emptied.
        FValues = QList<QStringList>(FFields.size());
    } else {
        for (QStringList& values : FValues)
            values.clear();
    }
    FSourceRecords.clear();
    // Only the value cursor goes back; the field cursor keeps its place, since the fields remain.
    FCurrentIndex = -1;
}

bool TImportRecord::GoToNextField()
{
    if (FCurrentField + 1 >= FFields.size()) {
        // The cursor parks one past the last field, so the current name and value read as empty
        // and further calls keep returning false. With two fields it runs -1, 0, 1, 2.
        FCurrentField = int(FFields.size());
        return false;
    }
    ++FCurrentField;
    return true;
}

bool TImportRecord::GoToField(const QString& AName)
{
    const auto it = FIndex.constFind(AName);
    // An unknown name leaves the field cursor where it was.
    if (it == FIndex.constEnd())
        return false;
    FCurrentField = *it;
    return true;
}

QString TImportRecord::CurrentFieldName() const
{
    return FCurrentField >= 0 && FCurrentField < FFields.size() ? FFields[FCurrentField]
                                                                : QString();
}

QStringList& TImportRecord::CurrentFieldValues()
{
    if (FCurrentField < 0 || FCurrentField >= FFields.size()) {
        // The caller gets a writable reference, so anything written to this placeholder earlier is
        // dropped before it is handed out again.
        FNone.clear();
        return FNone;
    }
    return FValues[FCurrentField];
}

bool TImportRecord::GoNext()
{
    if (FFields.isEmpty())
        return false;
    // The first field sets the number of steps. If it has three values and another field has one,
    // the cursor still visits 0, 1 and 2, and the other field reads as empty at 1 and 2. At the
    // end the cursor stays on the last value.
    if (FCurrentIndex + 1 >= FValues.constFirst().size())
        return false;
    ++FCurrentIndex;
    return true;
}

QString TImportRecord::CurrentFieldValue() const
{
    if (FCurrentField < 0 || FCurrentField >= FFields.size())
        return {};
    const QStringList& values = FValues.at(FCurrentField);
    return FCurrentIndex >= 0 && FCurrentIndex < values.size() ? values[FCurrentIndex] : QString();
}

bool TImportRecord::GetFieldValue(const QString& AName, QString& AValue, bool AGetFirstValue) const
{
    AValue.clear();
    const auto it = FIndex.constFind(AName);
    if (it == FIndex.constEnd())
        return false;
    const QStringList& values = FValues.at(*it);
    // Before the first GoNext the cursor is -1, so a value is found only when the first one is
    // asked for.
    const int index = AGetFirstValue ? 0 : FCurrentIndex;
    if (index < 0 || index >= values.size())
        return false;
    AValue = values.at(index);
    return !AValue.isEmpty();
}

QStringList TImportRecord::Values(const QString& AName) const
{
    const auto it = FIndex.constFind(AName);
    return it == FIndex.constEnd() ? QStringList() : FValues.at(*it);
}

void TImportRecord::AddValue(const QString& AName, const QString& AValue)
{
    InitField(AName);
    FValues[FIndex.value(AName)].append(AValue);
}

QStringList TImportRecord::GetFieldValues() const
{
    QStringList values;
    values.reserve(FValues.size());
    // A field without values still adds an empty text, which keeps the result aligned with
    // GetFieldNames.
    for (const QStringList& list : FValues)
        values.append(list.isEmpty() ? QString() : list.first());
    return values;
}

// A record without fields or values counts as empty, but a value of blanks does not, since the
// text is not trimmed.
bool TImportRecord::RecordIsEmpty() const
{
    for (const QStringList& values : FValues)
        for (const QString& value : values)
            if (!value.isEmpty())
                return false;
    return true;
}

// --- Errors -------------------------------------------------------------------------

QString TImportDataErrorsInCell::GetText() const
{
    QStringList lines;
    for (const TImportDataError& error : *this)
        lines.append((error.IsWarning ? QStringLiteral("WARNING. ") : QStringLiteral("ERROR! "))
            + error.Text);
    return lines.join(QStringLiteral("\r\n"));
}

bool TImportDataErrorsInCell::HasError() const
{
    return std::any_of(
        cbegin(), cend(), [](const TImportDataError& AError) { return !AError.IsWarning; });
}

void TImportDataErrors::AddFieldError(
    const QString& AFieldName, int ARow, bool AIsWarning, const QString& AText)
{
    // This test has to come before the insertion below, because operator[] creates the field's
    // entry and the name would then never reach FFieldOrder. The separate list is needed since
    // QHash has no dependable order.
    if (!FErrors.contains(AFieldName))
        FFieldOrder.append(AFieldName);
    FErrors[AFieldName][ARow].append({AIsWarning, AText});
}

// The pointer refers into the hash, so it should not be kept across AddFieldError or Clear.
const TImportDataErrorsInCell* TImportDataErrors::Cell(const QString& AFieldName, int ARow) const
{
    const auto field = FErrors.constFind(AFieldName);
    if (field == FErrors.constEnd())
        return nullptr;
    const auto cell = field->constFind(ARow);
    return cell == field->constEnd() ? nullptr : &cell.value();
}

bool TImportDataErrors::RowHasError(int ARow) const
{
    for (const auto& field : FErrors) {
        const auto cell = field.constFind(ARow);
        if (cell != field.constEnd() && cell->HasError())
            return true;
    }
    return false;
}

QList<int> TImportDataErrors::Rows(const QString& AFieldName) const
{
    // An unknown field gives an empty list without being added. The keys come in no particular
    // order, hence the sort.
    QList<int> rows = FErrors.value(AFieldName).keys();
    std::sort(rows.begin(), rows.end());
    return rows;
}

int TImportDataErrors::Count() const
{
    int count = 0;
    // Cells are counted, not messages: two errors and a warning in the same cell add 1.
    for (const auto& field : FErrors)
        count += int(field.size());
    return count;
}

void TImportDataErrors::Clear()
{
    FFieldOrder.clear();
    FErrors.clear();
}

}  // namespace tb::sharedimport
