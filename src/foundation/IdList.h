#pragma once
// TIdList: distinct record ids, as the entity windows collect them for a
// statement. One thread at a time.

#include "foundation/IntList.h"

#include <QtCore/QVariant>

namespace tb {

class TIdList {
public:
    // Adds the id when it is not yet present and answers its index; -1 when the
    // value is no integer id (null, a fraction, a non-numeric text...).
    qsizetype Add(const QVariant& id);
    void Clear() { ids_.clear(); }
    qsizetype Count() const { return ids_.Count(); }
    void Delete(qsizetype index);  // throws EArgumentOutOfRange for an invalid index
    // The ids sorted ascending, joined by ","; "Null" when empty.
    QString ToString();
    const TIntList& Ids() const { return ids_; }

private:
    TIntList ids_;
};

}  // namespace tb
