/*
 * Keeps one change record as texts and converts them to and from lists of alternating names and
 * values. ArrayValueChanges splits the old and the new text, compares them pair by pair and
 * returns the pairs that count as changed. The forced and ignored names steer that choice, so they
 * have to be added before it is called.
 */
#include "model/ObjectInfo.h"

namespace tb {

const QString& TObjectInfoOperator::ListSeparator()
{
    static const QString s = QStringLiteral("|^#->SEPARATOR<-#^|");
    return s;
}

int TObjectInfoOperator::NameAsInteger() const
{
    const QString name = FObjectsInfo.Name.trimmed();
    if (name.isEmpty())
        return 0;
    bool ok = false;
    const int value = name.toInt(&ok);
    return ok ? value : 0;
}

bool TObjectInfoOperator::IsEmpty() const
{
    // White space counts as nothing, but a language does: a record with only LanguageID 0 is not
    // empty.
    return FObjectsInfo.Name.trimmed().isEmpty() && FObjectsInfo.OldValue.trimmed().isEmpty()
        && FObjectsInfo.NewValue.trimmed().isEmpty() && FObjectsInfo.Table.trimmed().isEmpty()
        && FObjectsInfo.LanguageID == -1;
}

void TObjectInfoOperator::AddForceChangedField(const QString& AField)
{
    if (!FForceChangedFields)
        FForceChangedFields = std::make_unique<QStringList>();
    FForceChangedFields->append(AField);
}

void TObjectInfoOperator::AddForceIgnoredField(const QString& AField)
{
    if (!FForceIgnoredFields)
        FForceIgnoredFields = std::make_unique<QStringList>();
    FForceIgnoredFields->append(AField);
}

QStringList TObjectInfoOperator::ArrayValueChanges() const
{
    const QStringList oldValues = OldValueAsArray();
    const QStringList newValues = NewValueAsArray();
    if (oldValues.isEmpty())
        return newValues;
    if (oldValues.size() != newValues.size() || oldValues.size() < 2)
        return {};
    auto forceChanged = [this](const QString& AName) {
        return FForceChangedFields && FForceChangedFields->contains(AName);
    };
    auto forceIgnored = [this](const QString& AName) {
        return FForceIgnoredFields && FForceIgnoredFields->contains(AName);
    };
    QStringList report;
    // A last name without a value is left out: five elements give two pairs.
    for (qsizetype i = 0; i + 1 < newValues.size(); i += 2) {
        const QString& name = newValues.at(i);
        // Pairs are matched by place: old a, 1, b, 2 against new a, 1, b, 3 reports b, 3. Another
        // name at the same place does not count as a change.
        const bool changed = oldValues.at(i) == name && oldValues.at(i + 1) != newValues.at(i + 1);
        const bool reported =
            changed ? (!forceIgnored(name) || forceChanged(name)) : forceChanged(name);
        if (reported)
            report << name << newValues.at(i + 1);
    }
    return report;
}

QStringList TObjectInfoOperator::ConvertValueToArray(const QString& AValue)
{
    if (AValue.isEmpty())
        return {};
    // Empty parts are kept; dropping them would move the later names and values out of their
    // places.
    return AValue.split(ListSeparator(), Qt::KeepEmptyParts);
}

QString TObjectInfoOperator::ConvertArrayToValue(const QStringList& AArray)
{
    return AArray.join(ListSeparator());
}

}  // namespace tb
