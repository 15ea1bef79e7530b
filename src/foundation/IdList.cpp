/*
 * Keeps 32-bit ids in a TIntList and refuses repeats by looking a value up before appending it.
 * Variants given to Add, IsExists and Remove go through IdOf, so a value is added, found and
 * removed under the same conversion rules. SameAs compares by numeric value instead and therefore
 * takes floats too. The order of the ids matters to callers: indexes and SameAs depend on it, and
 * ToString changes it.
 */
#include "foundation/IdList.h"

#include "foundation/Exception.h"
#include "foundation/FormatConverter.h"

#include <QtCore/QSet>

#include <limits>

namespace tb {

namespace {

// A number a variant element is compared with (SameAs): numbers and numeric
// texts, floats included, as a variant comparison takes them.
bool idListNumberOf(const QVariant& value, double& number)
{
    if (!value.isValid() || value.isNull())
        return false;
    switch (value.typeId()) {
    case QMetaType::QString:
    case QMetaType::QByteArray: {
        bool ok = false;
        number = value.toString().trimmed().toDouble(&ok);
        return ok;
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList:
    case QMetaType::QDate:
    case QMetaType::QDateTime:
    case QMetaType::QTime:
        return false;
    default: {
        bool ok = false;
        number = value.toDouble(&ok);
        return ok;
    }
    }
}

}  // namespace

// Writes AId only on success; on false the caller's value stays as it was.
bool TIdList::IdOf(const QVariant& AValue, qint32& AId)
{
    if (AValue.isNull() || !AValue.isValid())
        return false;
    qint64 v = 0;
    switch (AValue.typeId()) {
    // A variant wrapped in a variant is unpacked until a plain value is left.
    case QMetaType::QVariant:
        return IdOf(AValue.value<QVariant>(), AId);
    case QMetaType::Bool:
        v = AValue.toBool() ? 1 : 0;
        break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        v = AValue.toLongLong();
        break;
    // Checked while still unsigned: as a signed number 18446744073709551615 would turn into -1 and
    // pass the range test below.
    case QMetaType::ULongLong:
        if (AValue.toULongLong() > quint64(std::numeric_limits<qint32>::max()))
            return false;
        v = AValue.toLongLong();
        break;
    case QMetaType::QString:
    case QMetaType::QByteArray: {
        int parsed = 0;
        if (!TryParseInt32(AValue.toString().trimmed(), parsed))
            return false;
        v = parsed;
        break;
    }
    default:
        // Floats (whole ones too), dates and everything else are no ids.
        return false;
    }
    // An unsigned 3000000000 arrives here whole in v and is refused, not wrapped into a negative
    // id.
    if (v < std::numeric_limits<qint32>::min() || v > std::numeric_limits<qint32>::max())
        return false;
    AId = static_cast<qint32>(v);
    return true;
}

qsizetype TIdList::Add(qint32 Value)
{
    if (ids_.contains(Value))
        return -1;
    return ids_.Add(Value);
}

qsizetype TIdList::AddMany(const QList<qint32>& AIds)
{
    // The set stands in for a search of the list per id. Ids added on the way go into it as well,
    // so [2, 1, 2] added to [1] appends a single 2 and answers 1.
    QSet<qint32> present(ids_.cbegin(), ids_.cend());
    const qsizetype before = ids_.size();
    ids_.reserve(before + AIds.size());
    for (const qint32 id : AIds) {
        if (present.contains(id))
            continue;
        present.insert(id);
        ids_.append(id);
    }
    return ids_.size() - before;
}

qsizetype TIdList::Add(const QVariant& AId)
{
    qint32 v = 0;
    return IdOf(AId, v) ? ids_.AddUnique(v) : -1;
}

void TIdList::AddFromVarArray(const QVariant& AVarIdsArray)
{
    if (AVarIdsArray.typeId() == QMetaType::QStringList) {
        for (const QString& text : AVarIdsArray.toStringList())
            Add(QVariant(text));
        return;
    }
    if (AVarIdsArray.typeId() != QMetaType::QVariantList)
        return;
    for (const QVariant& element : AVarIdsArray.toList())
        Add(element);
}

bool TIdList::IsExists(const QVariant& AId) const
{
    qint32 v = 0;
    return IdOf(AId, v) && ids_.contains(v);
}

qsizetype TIdList::Remove(const QVariant& AId)
{
    qint32 v = 0;
    if (!IdOf(AId, v))
        return -1;
    const qsizetype index = ids_.indexOf(v);
    if (index >= 0)
        ids_.removeAt(index);
    return index;
}

bool TIdList::SameAs(const QVariant& AValue) const
{
    // With ids 5 and 6 the list ["5", 6.0] matches, [6, 5] does not, and an empty list matches an
    // empty one.
    if (AValue.typeId() == QMetaType::QVariantList || AValue.typeId() == QMetaType::QStringList) {
        const QVariantList elements = AValue.toList();
        if (elements.size() != ids_.size())
            return false;
        for (qsizetype i = 0; i < elements.size(); ++i) {
            double number = 0;
            if (!idListNumberOf(elements.at(i), number) || number != double(ids_.at(i)))
                return false;
        }
        return true;
    }
    // A lone text is refused even when it reads as a number, though the same text inside a list is
    // accepted.
    double number = 0;
    const bool numeric = AValue.typeId() != QMetaType::QString
        && AValue.typeId() != QMetaType::QByteArray && idListNumberOf(AValue, number);
    return numeric && ids_.size() == 1 && number == double(ids_.first());
}

void TIdList::Delete(qsizetype index)
{
    if (!ids_.IsValidIndex(index))
        throw EArgumentOutOfRange();
    ids_.removeAt(index);
}

// Sorts the stored ids for good, so indexes obtained earlier may point at other ids afterwards.
QString TIdList::ToString()
{
    return ids_.ToString();
}

}  // namespace tb
