#pragma once
// The XML data packet of client datasets (root DATAPACKET, the fields in
// METADATA/FIELDS, one ROW element per record in ROWDATA with a value
// attribute per field), as add-ons exchange table data with the program.
// Thread: the thread that owns the dataset.

#include "platform/dataset/MemDataSet.h"

#include <QtCore/QString>

namespace tb {

// The packet of every record of the dataset (data and calculated fields).
// Field names that are not XML names get an attrname of their own and keep
// their name in "fieldname".
QString DataSetToXmlPacket(TDataSet& ADataSet);

// Loads a packet into the table: the table gets the packet's fields, then
// one record per ROW. A row whose RowState is 2 (deleted) is skipped, 8
// (modified) edits the record before it, any other appends. Required fields
// left Null get an empty text (memo fields the character U+0000). Text that
// is not well-formed XML throws TDataSetError; a document that is no data
// packet loads nothing. The table ends on its first record.
void LoadClientDataSetFromXml(TMemDataSet& ADataSet, const QString& AXml);

// The packet field type of a field type, and back.
QString PacketFieldType(TFieldType AType, QString* ASubType = nullptr);
TFieldType FieldTypeOfPacket(const QString& AFieldType, const QString& ASubType);

}  // namespace tb
