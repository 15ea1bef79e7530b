#pragma once
// TIdList: distinct record ids, as the entity windows collect them for a
// statement. A value given as a variant counts as an id when it is an
// integer or a Boolean, or a text that reads as a 32-bit integer; a
// floating-point number (even a whole one such as 5.0), a date, null or
// any other text is no id. One thread at a time.

#include "foundation/IntList.h"

#include <QtCore/QVariant>

namespace tb {

class TIdList {
public:
    // Appends the id unless present: its new index, -1 when it was present.
    qsizetype Add(qint32 Value);
    // Converts, then the index of the id, appending it when absent; -1 when
    // the value is no id (null, a float, a non-numeric text, out of range...).
    qsizetype Add(const QVariant& AId);
    // A 64-bit number goes through the variant form, so that one beyond the
    // 32-bit range adds nothing instead of being cut.
    qsizetype Add(qint64 AId) { return Add(QVariant(AId)); }
    // The ids not yet present, in order (the first of equal ones), in time
    // linear in both lists: for lists of many thousands of ids. The number added.
    qsizetype AddMany(const QList<qint32>& AIds);
    // Appends an id the caller knows to be absent (one that keeps its own
    // set of them), in constant time: Add looks through the whole list.
    void AddAbsent(qint32 AValue) { ids_.Add(AValue); }
    // Every element of a variant list, in order, as a variant id; any other
    // value adds nothing.
    void AddFromVarArray(const QVariant& AVarIdsArray);
    // The value converts to an id of the list.
    bool IsExists(const QVariant& AId) const;
    // The id's former index once removed; -1 when it is no id or absent.
    qsizetype Remove(const QVariant& AId);
    // A variant list: as many elements as ids, element i equal to id i (in
    // this order). A single number: the list holds just that id. Else false.
    bool SameAs(const QVariant& AValue) const;

    void Clear() { ids_.clear(); }
    qsizetype Count() const { return ids_.Count(); }
    void Delete(qsizetype index);  // throws EArgumentOutOfRange for an invalid index
    // The ids sorted ascending, joined by ","; "Null" when empty.
    QString ToString();
    const TIntList& Ids() const { return ids_; }

    // The id a variant stands for; false when it is none.
    static bool IdOf(const QVariant& AValue, qint32& AId);

private:
    TIntList ids_;
};

}  // namespace tb
