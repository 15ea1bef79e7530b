#pragma once
// One choice of a lookup row: the key stored and the text shown for it.
// Models answer lists of these (the groups, addresses or stores a record
// can take), editors show them. Plain value type, any thread.

#include <QtCore/QString>
#include <QtCore/QVariant>

namespace tb {

struct TFieldChoice {
    QVariant Key;
    QString Text;
};

}  // namespace tb
