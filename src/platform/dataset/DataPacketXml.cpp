/*
 * Turns a dataset into an XML text packet and fills an in-memory table from such a packet. Writing
 * first puts out the fields and keeps the attribute name chosen for each column, then uses those
 * names for the values of every row. Reading collects the fields and the raw attributes of all
 * rows before it touches the table, then replays the rows through append or edit, setValue and
 * post. Both directions share one table of type names. Text is made from the type a value holds,
 * but read back by the type its field declares.
 */
#include "platform/dataset/DataPacketXml.h"

#include "platform/ScopeGuard.h"

#include <QtCore/QLocale>
#include <QtCore/QTimeZone>
#include <QtCore/QXmlStreamReader>
#include <QtCore/QXmlStreamWriter>

namespace tb {

namespace {

// Row order matters when reading. Two types can share both texts, and the earlier row then wins:
// r8 without a subtype gives ftFloat, so an ftExtended field written to a packet comes back as
// ftFloat.
struct TTypeName {
    TFieldType type;
    const char* name;
    const char* subType;
};

// Packet type names; the first entry of a type is the one written.
const TTypeName kTypes[] = {
    {ftShortint, "i1", ""},
    {ftByte, "ui1", ""},
    {ftSmallint, "i2", ""},
    {ftWord, "ui2", ""},
    {ftInteger, "i4", ""},
    {ftAutoInc, "i4", "Autoinc"},
    {ftLongWord, "ui4", ""},
    {ftLargeint, "i8", ""},
    {ftFloat, "r8", ""},
    {ftCurrency, "r8", "Money"},
    {ftExtended, "r8", ""},
    {ftSingle, "r4", ""},
    {ftBCD, "fixed", ""},
    {ftFMTBcd, "fixedFMT", ""},
    {ftBoolean, "boolean", ""},
    {ftDate, "date", ""},
    {ftTime, "time", ""},
    {ftDateTime, "datetime", ""},
    {ftTimeStamp, "SQLdateTime", ""},
    {ftString, "string", ""},
    {ftFixedChar, "string", "FixedChar"},
    {ftWideString, "string.uni", ""},
    {ftFixedWideChar, "string.uni", "FixedChar"},
    {ftMemo, "bin.hex", "Text"},
    {ftWideMemo, "bin.hex", "WideText"},
    {ftFmtMemo, "bin.hex", "Formatted"},
    {ftBlob, "bin.hex", "Binary"},
    {ftGraphic, "bin.hex", "Graphics"},
    {ftBytes, "bin.hex", "Bytes"},
    {ftVarBytes, "bin.hex", ""},
    {ftGuid, "string", "Guid"},
};

// Tells whether a field name can serve as an attribute name as it stands. "Order No" fails on its
// space, "2nd" on its first character, and names beginning with "xml" in any case are refused
// because XML reserves them.
bool IsXmlName(const QString& AName)
{
    if (AName.isEmpty() || !(AName.at(0).isLetter() || AName.at(0) == u'_'))
        return false;
    for (QChar c : AName)
        if (!(c.isLetterOrNumber() || c == u'_' || c == u'-' || c == u'.'))
            return false;
    return !AName.startsWith(QLatin1String("xml"), Qt::CaseInsensitive);
}

// The format follows the type held by the variant; the field is asked only about byte arrays. The
// caller leaves out Null values, so there is no text for them here.
QString PacketText(const TDataField& AField, const QVariant& AValue)
{
    switch (AValue.typeId()) {
    case QMetaType::Bool:
        return AValue.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case QMetaType::QDate:
        return AValue.toDate().toString(QStringLiteral("yyyyMMdd"));
    case QMetaType::QTime:
        // Milliseconds follow the seconds without a separator, so 09:05:07.040 becomes
        // 09:05:07040. PacketTime counts on these fixed positions.
        return AValue.toTime().toString(QStringLiteral("HH:mm:sszzz"));
    case QMetaType::QDateTime:
        return AValue.toDateTime().toString(QStringLiteral("yyyyMMdd'T'HH:mm:sszzz"));
    case QMetaType::QByteArray:
        // Bytes of memo and text fields go out as readable text decoded from UTF-8; other bytes
        // become Base64.
        if (AField.isMemoType() || AField.isTextType())
            return QString::fromUtf8(AValue.toByteArray());
        return QString::fromLatin1(AValue.toByteArray().toBase64());
    case QMetaType::Double:
    case QMetaType::Float:
        // Seventeen significant digits are enough to get the same double back, at the price of
        // texts such as 0.10000000000000001 for 0.1.
        return QString::number(AValue.toDouble(), 'g', 17);
    default:
        return AValue.toString();
    }
}

// Reads a number at a fixed place. A part that is missing or not numeric counts as 0, so a short
// time such as 12:30 gets 0 seconds and 0 milliseconds.
int PartOf(QStringView AText, qsizetype APos, qsizetype ALen)
{
    bool ok = false;
    const int n = AText.mid(APos, ALen).toInt(&ok);
    return ok ? n : 0;
}

QTime PacketTime(QStringView AText)  // hh:nn:ss with milliseconds right after
{
    return QTime(
        PartOf(AText, 0, 2), PartOf(AText, 3, 2), PartOf(AText, 6, 2), PartOf(AText, 8, 3));
}

// Chooses the reading by the declared type of the field. Types without a branch of their own
// return the text unchanged and leave the conversion to setValue.
QVariant PacketValue(const TDataField& AField, const QString& AText)
{
    if (AField.isFloatType()) {
        bool ok = false;
        // The C locale keeps the point as decimal separator whatever the user's settings are. An
        // empty text does not convert either and ends in the exception.
        const double d = QLocale::c().toDouble(AText.trimmed(), &ok);
        if (!ok)
            throw TDataSetError(
                QStringLiteral("'%1' is not a valid floating point value").arg(AText));
        return d;
    }
    if (AField.isDateTimeType()) {
        const qsizetype t = AText.indexOf(u'T');
        // A colon without a T means a time alone; a date has neither, as in 20240131.
        if (t < 0 && AText.contains(u':'))
            return PacketTime(AText);
        // In 20240131T10:20:30456 the date comes from the first eight characters and the time
        // starts after the T at position 8, giving 10:20:30 and 456 ms.
        const QDate date(PartOf(AText, 0, 4), PartOf(AText, 4, 2), PartOf(AText, 6, 2));
        if (AField.dataType() == ftDate)
            return date;
        const QTime time = t >= 0 ? PacketTime(QStringView(AText).mid(t + 1)) : QTime(0, 0);
        // A text without a time part becomes midnight. Building the value in UTC takes the digits
        // as they stand, with no gaps from local clock changes.
        return QDateTime(date, time, QTimeZone::utc());
    }
    // Anything other than TRUE in any case or 1 reads as false, an empty text included.
    if (AField.dataType() == ftBoolean)
        return AText.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0
            || AText == QLatin1String("1");
    if (fieldTypeMetaType(AField.dataType()).id() == QMetaType::QByteArray)
        return QByteArray::fromBase64(AText.toLatin1());
    return AText;
}

}  // namespace

// A type that is not in the table is written as string.uni with an empty subtype, which reads back
// as ftWideString. ASubType may be null when the caller has no use for it.
QString PacketFieldType(TFieldType AType, QString* ASubType)
{
    for (const TTypeName& t : kTypes) {
        if (t.type == AType) {
            if (ASubType)
                *ASubType = QString::fromLatin1(t.subType);
            return QString::fromLatin1(t.name);
        }
    }
    if (ASubType)
        ASubType->clear();
    return QStringLiteral("string.uni");
}

// An exact match of name and subtype wins. Otherwise the first row with that name decides, so i4
// with an unknown subtype gives ftInteger; an unknown name gives ftWideString.
TFieldType FieldTypeOfPacket(const QString& AFieldType, const QString& ASubType)
{
    TFieldType fallback = ftUnknown;
    for (const TTypeName& t : kTypes) {
        if (AFieldType.compare(QLatin1String(t.name), Qt::CaseInsensitive) != 0)
            continue;
        if (ASubType.compare(QLatin1String(t.subType), Qt::CaseInsensitive) == 0)
            return t.type;
        if (fallback == ftUnknown)
            fallback = t.type;
    }
    return fallback == ftUnknown ? ftWideString : fallback;
}

// Reads through valueAt, so the cursor does not move, and while a record is being edited its row
// shows the edit buffer.
QString DataSetToXmlPacket(TDataSet& ADataSet)
{
    QString out;
    QXmlStreamWriter w(&out);
    w.writeStartDocument(QStringLiteral("1.0"), true);
    w.writeStartElement(QStringLiteral("DATAPACKET"));
    w.writeAttribute(QStringLiteral("Version"), QStringLiteral("2.0"));
    w.writeStartElement(QStringLiteral("METADATA"));
    w.writeStartElement(QStringLiteral("FIELDS"));
    QStringList attrNames;
    for (int i = 0; i < ADataSet.fieldCount(); ++i) {
        const TDataField& f = ADataSet.field(i);
        QString attr = f.fieldName();
        // An XML element cannot carry the same attribute twice, so a name already taken, ignoring
        // case, is replaced as well. The third field then becomes F3.
        if (!IsXmlName(attr) || attrNames.contains(attr, Qt::CaseInsensitive)) {
            attr = QStringLiteral("F%1").arg(i + 1);
        }
        attrNames.append(attr);
        w.writeEmptyElement(QStringLiteral("FIELD"));
        w.writeAttribute(QStringLiteral("attrname"), attr);
        if (attr != f.fieldName())
            w.writeAttribute(QStringLiteral("fieldname"), f.fieldName());
        QString subType;
        w.writeAttribute(QStringLiteral("fieldtype"), PacketFieldType(f.dataType(), &subType));
        if (!subType.isEmpty())
            w.writeAttribute(QStringLiteral("SUBTYPE"), subType);
        // For ftWideString the width counts two bytes per character: size 20 is written as 40, and
        // the loader halves it again.
        if (f.isTextType() && f.size() > 0)
            w.writeAttribute(QStringLiteral("WIDTH"),
                QString::number(f.dataType() == ftWideString ? f.size() * 2 : f.size()));
        if (f.required())
            w.writeAttribute(QStringLiteral("required"), QStringLiteral("true"));
    }
    w.writeEndElement();  // FIELDS
    w.writeEmptyElement(QStringLiteral("PARAMS"));
    w.writeEndElement();  // METADATA
    w.writeStartElement(QStringLiteral("ROWDATA"));
    const qsizetype count = ADataSet.recordCount();
    for (qsizetype row = 0; row < count; ++row) {
        w.writeEmptyElement(QStringLiteral("ROW"));
        for (int i = 0; i < ADataSet.fieldCount(); ++i) {
            const QVariant v = ADataSet.valueAt(row, i);
            // A Null is expressed by the missing attribute; the loader does not set a field whose
            // attribute is absent.
            if (!v.isNull())
                w.writeAttribute(attrNames[i], PacketText(ADataSet.field(i), v));
        }
    }
    w.writeEndElement();  // ROWDATA
    w.writeEndElement();  // DATAPACKET
    w.writeEndDocument();
    return out;
}

namespace {

// The field name may come from the fieldname attribute or from a nested element. If both are
// missing it stays empty and attrName takes its place.
struct TPacketField {
    QString attrName;
    QString name;
    TDataFieldDef def;
};

struct TPacketRow {
    QXmlStreamAttributes attributes;
};

}  // namespace

// Parsing is finished before the table changes, so malformed text or a foreign document leaves the
// old contents alone. A bad value found later does not: the old data is gone by then, and rows
// already posted stay.
void LoadClientDataSetFromXml(TMemDataSet& ADataSet, const QString& AXml)
{
    QXmlStreamReader r(AXml);
    QList<TPacketField> fields;
    QList<QXmlStreamAttributes> rows;
    bool sawFields = false, isPacket = false;
    TPacketField* current = nullptr;
    // The names of the open elements from the root down. Its length and joined text tell where the
    // reader is.
    QStringList path;
    while (!r.atEnd()) {
        const auto token = r.readNext();
        if (token == QXmlStreamReader::StartElement) {
            const QString name = r.name().toString();
            if (path.isEmpty())
                isPacket = name == QLatin1String("DATAPACKET");
            path.append(name);
            if (!isPacket)
                continue;
            const QString where = path.join(u'/');
            const QXmlStreamAttributes a = r.attributes();
            if (where == QLatin1String("DATAPACKET/METADATA/FIELDS")) {
                sawFields = true;
            } else if (path.size() == 4
                && where.startsWith(QLatin1String("DATAPACKET/METADATA/FIELDS/"))
                && a.hasAttribute(QLatin1String("attrname"))) {
                TPacketField f;
                f.attrName = a.value(QLatin1String("attrname")).toString();
                f.name = a.value(QLatin1String("fieldname")).toString();
                f.def.dataType = FieldTypeOfPacket(a.value(QLatin1String("fieldtype")).toString(),
                    a.value(QLatin1String("SUBTYPE")).toString());
                f.def.size = a.value(QLatin1String("WIDTH")).toLongLong();
                if (f.def.dataType == ftWideString)
                    f.def.size /= 2;
                f.def.required = a.value(QLatin1String("required"))
                                     .compare(QLatin1String("true"), Qt::CaseInsensitive)
                    == 0;
                fields.append(f);
                // Points into the list, so it must be dropped before the next append could move
                // the elements; the end of the field element does that.
                current = &fields.last();
            } else if (path.size() == 5 && current
                && a.value(QLatin1String("Name")) == QLatin1String("FIELDNAME")
                && a.hasAttribute(QLatin1String("Value"))) {
                // A child element holding the pair Name and Value can supply the real name and
                // overrides the fieldname attribute.
                current->name = a.value(QLatin1String("Value")).toString();
            } else if (path.size() == 3 && path[1] == QLatin1String("ROWDATA")) {
                rows.append(a);
            }
        } else if (token == QXmlStreamReader::EndElement) {
            if (path.size() == 4)
                current = nullptr;
            path.removeLast();
        }
    }
    if (r.hasError())
        throw TDataSetError(
            QStringLiteral("The data packet is not well-formed XML: %1").arg(r.errorString()));
    if (!isPacket || !sawFields)
        return;

    QHash<QString, QString> fieldOfAttr;
    ADataSet.close();
    ADataSet.clearFieldDefs();
    for (TPacketField& f : fields) {
        const QString name = f.name.isEmpty() ? f.attrName : f.name;
        // Rows refer to attribute names, which may differ from the field names the table knows.
        fieldOfAttr.insert(f.attrName, name);
        f.def.name = name;
        ADataSet.addFieldDef(f.def);
    }
    ADataSet.open();
    ADataSet.disableControls();
    const bool checkRequired = ADataSet.checkRequired();
    ADataSet.setCheckRequired(false);
    {
        // On an exception the half-filled record is cancelled and the flag and the controls go
        // back to how they were.
        TScopeFail restore([&] {
            ADataSet.cancel();
            ADataSet.setCheckRequired(checkRequired);
            ADataSet.enableControls();
        });
        for (const QXmlStreamAttributes& a : rows) {
            int from = 0;
            QString state;
            // RowState is recognized only as the first attribute, and from then skips it as a
            // value. Four rows with states 4, 8, 2 and none leave two records: one appended and
            // then edited, one skipped, one appended.
            if (!a.isEmpty()
                && a.first().name().trimmed().compare(
                       QLatin1String("RowState"), Qt::CaseInsensitive)
                    == 0) {
                state = a.first().value().trimmed().toString();
                from = 1;
            }
            if (state == QLatin1String("2"))
                continue;  // a deleted row: not part of the data
            if (state == QLatin1String("8")) {
                if (ADataSet.isEmpty())
                    continue;  // nothing before it to change
                if (!ADataSet.isEditing())
                    ADataSet.edit();
            } else {
                ADataSet.append();
            }
            for (int i = from; i < a.size(); ++i) {
                const auto it = fieldOfAttr.constFind(a[i].name().toString());
                if (it == fieldOfAttr.constEnd())
                    continue;
                if (TDataField* f = ADataSet.findField(*it))
                    f->setValue(PacketValue(*f, a[i].value().toString()));
            }
            // Runs after the row's own values, so only fields still Null are filled. Calculated
            // fields lie beyond dataFieldCount and are not reached.
            for (int i = 0; i < ADataSet.dataFieldCount(); ++i) {
                TDataField& f = ADataSet.field(i);
                if (f.required() && f.isNull())
                    f.setValue(f.isMemoType() ? QString(QChar(0)) : QString());
            }
            ADataSet.post();
        }
    }
    ADataSet.setCheckRequired(checkRequired);
    // The move to the first record comes before the controls are enabled, so linked views refresh
    // once and with the cursor already in place.
    ADataSet.first();
    ADataSet.enableControls();
}

}  // namespace tb
