#pragma once
// The look-ups the product import's options offer: the shop's
// manufacturers for the default manufacturer. Thread: the connection's.

#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QString>

namespace tb {

class TTbConnection;

// (manufacturer_id, name as typed) in the table's order; names decoded from
// the form the shop stores them in.
QList<QPair<int, QString>> ReadManufacturerChoices(TTbConnection& AConnection);

}  // namespace tb
