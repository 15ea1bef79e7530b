/*
 * Keeps an ordered list of named, typed values, converts between their types on reading, and saves
 * and loads the list as XML. A value may own a further container, so the whole is a tree, and
 * saving and loading walk it by recursion. Adding appends even when the name is taken, while
 * setting by name reuses the first item of that name; lookups by name find the first one too. XML
 * carries names and texts but no types, so loaded leaves are strings and the getters parse them on
 * demand. The text forms of dates and floats come from the shared hooks.
 */
#include "addondata/DataContainerBase.h"

#include "addondata/DataContainerHooks.h"
#include "addondata/XmlName.h"

#include <QtCore/QFile>
#include <QtCore/QXmlStreamReader>
#include <QtCore/QXmlStreamWriter>

#include <cmath>
#include <limits>

namespace tb {

namespace {

using VT = TCustomValueType;

// Days since 30 December 1899 with the time as the fraction.
double dataContainerDays(const QDateTime& AValue)
{
    // An invalid date counts as 0, the same number as the zero day at midnight.
    if (!AValue.isValid())
        return 0;
    const QDateTime zero = DataContainerDateZero();
    // The divisor is the milliseconds of a day: 1 January 1900 at 12:00 is 2 days after the zero
    // day plus 43200000 / 86400000, so 2.5.
    return double(zero.date().daysTo(AValue.date()))
        + AValue.time().msecsSinceStartOfDay() / 86400000.0;
}

// A decimal integer after any leading blanks and control characters, with
// an optional sign and nothing after the digits.
bool parseContainerInteger(const QString& AText, qint64& AValue)
{
    qsizetype i = 0;
    while (i < AText.size() && AText.at(i).unicode() <= 0x20)
        ++i;
    const QStringView rest = QStringView(AText).mid(i);
    // Trailing blanks are refused by hand, since toLongLong would let them pass. " 42" is read as
    // 42, "42 " fails.
    if (rest.isEmpty() || rest.back().unicode() <= 0x20)
        return false;
    bool ok = false;
    const qint64 value = rest.toLongLong(&ok, 10);
    // AValue is written on success alone, so the caller's start value survives a failed parse.
    if (ok)
        AValue = value;
    return ok;
}

// Clears the fields of the former type along with the type itself, so that nothing stale stays
// behind, and frees a nested container. The name is kept, as the item stays at its place under it.
void resetValue(TCustomValue& AValue, VT AType)
{
    AValue.FValueType = AType;
    AValue.FText.clear();
    AValue.FInteger = 0;
    AValue.FFloat = 0;
    AValue.FDateTime = QDateTime();
    AValue.FContainer.reset();
}

// Writes one element per item, in list order, and calls itself for nested containers. It throws in
// the middle of writing when a name cannot be used, so the output is worthless after an exception.
void writeDataContainerValues(QXmlStreamWriter& AWriter, const TDataContainerBase& AContainer)
{
    const TDataContainerHooks& process = DataContainerHooks();
    for (int i = 0; i < AContainer.Count(); ++i) {
        const TCustomValue& value = AContainer.Items(i);
        if (value.FName.isEmpty())
            throw EDataContainerError(QStringLiteral("A value without a name has no XML form"));
        const QString name = TDataContainerBase::EncodeXmlName(value.FName);
        // Encoding deals with blanks, apostrophes and a leading digit; a name that is still unfit
        // after that is refused, because the stream writer would not stop it.
        if (!IsValidXmlName(name))
            throw EDataContainerError(QStringLiteral("\"%1\" is no XML element name").arg(name));
        AWriter.writeStartElement(name);
        switch (value.FValueType) {
        case VT::cvtString:
        case VT::cvtText:
            AWriter.writeCharacters(value.FText);
            break;
        case VT::cvtInteger:
        case VT::cvtInt64:
            AWriter.writeCharacters(QString::number(value.FInteger));
            break;
        case VT::cvtBoolean:
            AWriter.writeCharacters(
                value.FInteger != 0 ? QStringLiteral("true") : QStringLiteral("false"));
            break;
        case VT::cvtDateTime:
            AWriter.writeCharacters(process.DateTimeToStr(value.FDateTime));
            break;
        case VT::cvtFloat:
            AWriter.writeCharacters(process.FloatToStr(value.FFloat));
            break;
        case VT::cvtContainer:
            // A container item may hold null; it then gives an empty element, just like an empty
            // container.
            if (value.FContainer)
                writeDataContainerValues(AWriter, *value.FContainer);
            break;
        }
        AWriter.writeEndElement();
    }
}

// Reads the element the reader stands on into the container.
void readDataContainerElement(QXmlStreamReader& AReader, TDataContainerBase& AContainer)
{
    // The name must be taken before the loop, since readNext moves the reader off the start tag.
    const QString name = TDataContainerBase::DecodeXmlName(AReader.name().toString());
    QString text;
    bool hasText = false;
    std::unique_ptr<TDataContainerBase> nested;
    while (!AReader.atEnd()) {
        const auto token = AReader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            // The first child element turns this one into a container. The recursive call consumes
            // the child up to its end tag, so the end tag seen in this loop is the element's own.
            if (!nested)
                nested = std::make_unique<TDataContainerBase>();
            readDataContainerElement(AReader, *nested);
        } else if (token == QXmlStreamReader::Characters) {
            // The text of one element can arrive in several pieces, for example around a comment,
            // so it is collected.
            text += AReader.text();
            hasText = true;
        } else if (token == QXmlStreamReader::EndElement) {
            break;
        }
    }
    // Children win over text, which drops the line breaks and indentation between them. Containers
    // are appended, so repeated ones all stay; a text leaf is set by name, so of two leaves "a"
    // with 1 and 2 a single "a" with 2 remains. An element without content becomes an empty
    // container, which is also what a saved empty string comes back as.
    if (nested)
        AContainer.AddValueAsContainer(name, std::move(nested));
    else if (hasText)
        AContainer.SetValueAsString(name, text);
    else
        AContainer.AddValueAsContainer(name, std::make_unique<TDataContainerBase>());
}

}  // namespace

// Defined here, where TDataContainerBase is a complete type, as deleting FContainer requires.
TCustomValue::~TCustomValue() = default;

// A nested container is copied into a new one, since FContainer is its sole owner and two values
// cannot share it.
void TCustomValue::Assign(const TCustomValue& AValue)
{
    FName = AValue.FName;
    FValueType = AValue.FValueType;
    FText = AValue.FText;
    FInteger = AValue.FInteger;
    FFloat = AValue.FFloat;
    FDateTime = AValue.FDateTime;
    FContainer =
        AValue.FContainer ? std::make_unique<TDataContainerBase>(*AValue.FContainer) : nullptr;
}

// AIndex must lie between 0 and Count() - 1; unlike the setters by index, this does not check it.
void TDataContainerBase::Delete(int AIndex)
{
    FItems.erase(FItems.begin() + AIndex);
}

// Null empties this container.
void TDataContainerBase::Assign(const TDataContainerBase* AContainer)
{
    // A copy first: AContainer may be nested in this one.
    std::vector<TCustomValue> items = AContainer ? AContainer->FItems : std::vector<TCustomValue>();
    FItems = std::move(items);
}

// The comparison heeds case, and with duplicate names the lowest index wins; -1 means no such
// name.
int TDataContainerBase::IndexByName(const QString& AValueName) const
{
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].FName == AValueName)
            return int(i);
    return -1;
}

// The pointer leads into FItems, so adding or deleting items may invalidate it.
const TCustomValue* TDataContainerBase::Find(const QString& AValueName) const
{
    const int index = IndexByName(AValueName);
    return index < 0 ? nullptr : &FItems[size_t(index)];
}

// A missing name leaves AValue untouched.
bool TDataContainerBase::TryGetValue(const QString& AValueName, TCustomValue& AValue) const
{
    const TCustomValue* value = Find(AValueName);
    if (value == nullptr)
        return false;
    AValue = *value;
    return true;
}

// Removes every item of that name, not just the first one that the lookups see.
void TDataContainerBase::DeleteByName(const QString& AValueName)
{
    std::erase_if(FItems, [&](const TCustomValue& v) { return v.FName == AValueName; });
}

// The reference is good until the list changes again, so callers fill the value at once.
// Duplicates are not looked for.
TCustomValue& TDataContainerBase::Append(const QString& AValueName, VT AType)
{
    TCustomValue& value = FItems.emplace_back();
    value.FName = AValueName;
    value.FValueType = AType;
    return value;
}

// An existing item keeps its place and name but loses its old value and type; a new name goes to
// the end.
TCustomValue& TDataContainerBase::Put(const QString& AValueName, VT AType)
{
    const int index = IndexByName(AValueName);
    if (index < 0)
        return Append(AValueName, AType);
    TCustomValue& value = FItems[size_t(index)];
    resetValue(value, AType);
    return value;
}

// Like its siblings below, it returns the index of the new item, which is the last one.
int TDataContainerBase::AddValueAsString(const QString& AValueName, const QString& AValue)
{
    Append(AValueName, VT::cvtString).FText = AValue;
    return Count() - 1;
}

int TDataContainerBase::AddValueAsText(const QString& AValueName, const QString& AValue)
{
    Append(AValueName, VT::cvtText).FText = AValue;
    return Count() - 1;
}

int TDataContainerBase::AddValueAsInteger(const QString& AValueName, int AValue)
{
    Append(AValueName, VT::cvtInteger).FInteger = AValue;
    return Count() - 1;
}

int TDataContainerBase::AddValueAsInt64(const QString& AValueName, qint64 AValue)
{
    Append(AValueName, VT::cvtInt64).FInteger = AValue;
    return Count() - 1;
}

int TDataContainerBase::AddValueAsDateTime(const QString& AValueName, const QDateTime& AValue)
{
    Append(AValueName, VT::cvtDateTime).FDateTime = AValue;
    return Count() - 1;
}

int TDataContainerBase::AddValueAsBoolean(const QString& AValueName, bool AValue)
{
    // Booleans live in FInteger as 1 or 0; there is no field of their own.
    Append(AValueName, VT::cvtBoolean).FInteger = AValue ? 1 : 0;
    return Count() - 1;
}

int TDataContainerBase::AddValueAsFloat(const QString& AValueName, double AValue)
{
    Append(AValueName, VT::cvtFloat).FFloat = AValue;
    return Count() - 1;
}

// Takes over the ownership of AValue.
int TDataContainerBase::AddValueAsContainer(
    const QString& AValueName, std::unique_ptr<TDataContainerBase> AValue)
{
    Append(AValueName, VT::cvtContainer).FContainer = std::move(AValue);
    return Count() - 1;
}

int TDataContainerBase::AddValueAsVariant(const QString& AValueName, const QVariant& AValue)
{
    // Typed by the same rule as a set, on a container of its own.
    TDataContainerBase typed;
    typed.SetValueAsVariant(AValueName, AValue);
    // Each branch of SetValueAsVariant puts exactly one item, so front() exists here. Calling it
    // on this container instead would overwrite an item of the same name.
    FItems.push_back(std::move(typed.FItems.front()));
    return Count() - 1;
}

void TDataContainerBase::SetValueAsString(const QString& AValueName, const QString& Value)
{
    Put(AValueName, VT::cvtString).FText = Value;
}

void TDataContainerBase::SetValueAsText(const QString& AValueName, const QString& Value)
{
    Put(AValueName, VT::cvtText).FText = Value;
}

void TDataContainerBase::SetValueAsInteger(const QString& AValueName, int Value)
{
    Put(AValueName, VT::cvtInteger).FInteger = Value;
}

void TDataContainerBase::SetValueAsInt64(const QString& AValueName, qint64 Value)
{
    Put(AValueName, VT::cvtInt64).FInteger = Value;
}

void TDataContainerBase::SetValueAsDateTime(const QString& AValueName, const QDateTime& Value)
{
    Put(AValueName, VT::cvtDateTime).FDateTime = Value;
}

void TDataContainerBase::SetValueAsBoolean(const QString& AValueName, bool Value)
{
    Put(AValueName, VT::cvtBoolean).FInteger = Value ? 1 : 0;
}

void TDataContainerBase::SetValueAsFloat(const QString& AValueName, double Value)
{
    Put(AValueName, VT::cvtFloat).FFloat = Value;
}

void TDataContainerBase::SetValueAsContainer(
    const QString& AValueName, std::unique_ptr<TDataContainerBase> Value)
{
    Put(AValueName, VT::cvtContainer).FContainer = std::move(Value);
}

// Picks the value type from the variant's own type. The null test comes first, so a null variant
// becomes an empty string whatever type it carries. A QDate becomes the start of that day, and
// types not named here are kept as their text.
void TDataContainerBase::SetValueAsVariant(const QString& AValueName, const QVariant& Value)
{
    const int type = Value.typeId();
    if (Value.isNull())
        SetValueAsString(AValueName, QString());
    else if (type == QMetaType::Bool)
        SetValueAsBoolean(AValueName, Value.toBool());
    else if (type == QMetaType::LongLong || type == QMetaType::ULongLong)
        SetValueAsInt64(AValueName, Value.toLongLong());
    else if (type == QMetaType::Int || type == QMetaType::UInt || type == QMetaType::Short
        || type == QMetaType::UShort || type == QMetaType::Char || type == QMetaType::UChar
        || type == QMetaType::SChar)
        SetValueAsInteger(AValueName, Value.toInt());
    else if (type == QMetaType::Double || type == QMetaType::Float)
        SetValueAsFloat(AValueName, Value.toDouble());
    else if (type == QMetaType::QDateTime || type == QMetaType::QDate)
        SetValueAsDateTime(AValueName, Value.toDateTime());
    else
        SetValueAsString(AValueName, Value.toString());
}

// The setters by index go through at(), which throws std::out_of_range for a bad index; a negative
// one turns into a huge size_t and throws as well. The item keeps its name and takes the new type.
void TDataContainerBase::SetValueAsStringIdx(int AIndex, const QString& Value)
{
    TCustomValue& v = FItems.at(size_t(AIndex));
    resetValue(v, VT::cvtString);
    v.FText = Value;
}

void TDataContainerBase::SetValueAsIntegerIdx(int AIndex, int Value)
{
    TCustomValue& v = FItems.at(size_t(AIndex));
    resetValue(v, VT::cvtInteger);
    v.FInteger = Value;
}

void TDataContainerBase::SetValueAsInt64Idx(int AIndex, qint64 Value)
{
    TCustomValue& v = FItems.at(size_t(AIndex));
    resetValue(v, VT::cvtInt64);
    v.FInteger = Value;
}

void TDataContainerBase::SetValueAsBooleanIdx(int AIndex, bool Value)
{
    TCustomValue& v = FItems.at(size_t(AIndex));
    resetValue(v, VT::cvtBoolean);
    v.FInteger = Value ? 1 : 0;
}

void TDataContainerBase::SetValueAsFloatIdx(int AIndex, double Value)
{
    TCustomValue& v = FItems.at(size_t(AIndex));
    resetValue(v, VT::cvtFloat);
    v.FFloat = Value;
}

void TDataContainerBase::SetValueAsDateTimeIdx(int AIndex, const QDateTime& Value)
{
    TCustomValue& v = FItems.at(size_t(AIndex));
    resetValue(v, VT::cvtDateTime);
    v.FDateTime = Value;
}

// The item's former container is destroyed here, so pointers got from GetValueAsContainer for it
// become invalid.
void TDataContainerBase::SetValueAsContainerIdx(
    int AIndex, std::unique_ptr<TDataContainerBase> Value)
{
    TCustomValue& v = FItems.at(size_t(AIndex));
    resetValue(v, VT::cvtContainer);
    v.FContainer = std::move(Value);
}

// A missing name and a container both give a null string. Dates and floats use the same hooks as
// the XML writer, so the text equals the saved one.
QString TDataContainerBase::GetValueAsString(const QString& AValueName) const
{
    const TCustomValue* v = Find(AValueName);
    if (v == nullptr)
        return QString();
    const TDataContainerHooks& process = DataContainerHooks();
    switch (v->FValueType) {
    case VT::cvtString:
    case VT::cvtText:
        return v->FText;
    case VT::cvtInteger:
    case VT::cvtInt64:
        return QString::number(v->FInteger);
    case VT::cvtBoolean:
        return v->FInteger != 0 ? QStringLiteral("true") : QStringLiteral("false");
    case VT::cvtDateTime:
        return process.DateTimeToStr(v->FDateTime);
    case VT::cvtFloat:
        return process.FloatToStr(v->FFloat);
    case VT::cvtContainer:
        break;
    }
    return QString();
}

int TDataContainerBase::GetValueAsInteger(const QString& AValueName) const
{
    const TCustomValue* v = Find(AValueName);
    if (v == nullptr)
        return 0;
    switch (v->FValueType) {
    case VT::cvtString:
    case VT::cvtText: {
        // Text that is no integer, or one outside the range of int, gives 0 instead of an error:
        // "3000000000" parses as qint64 but is then turned down.
        qint64 value = 0;
        return parseContainerInteger(v->FText, value) && value >= std::numeric_limits<int>::min()
                && value <= std::numeric_limits<int>::max()
            ? int(value)
            : 0;
    }
    case VT::cvtInteger:
    case VT::cvtInt64:
    case VT::cvtBoolean:
        return int(v->FInteger);
    default:
        return 0;
    }
}

// Stricter than GetValueAsInteger: a missing name still gives 0, but text that is no integer and a
// container throw EDataContainerError.
qint64 TDataContainerBase::GetValueAsInt64(const QString& AValueName) const
{
    const TCustomValue* v = Find(AValueName);
    if (v == nullptr)
        return 0;
    switch (v->FValueType) {
    case VT::cvtString:
    case VT::cvtText: {
        qint64 value = 0;
        // Trimming first lets trailing blanks pass: " 42 " gives 42 here and 0 from
        // GetValueAsInteger.
        if (!parseContainerInteger(v->FText.trimmed(), value))
            throw EDataContainerError(
                QStringLiteral("Could not convert variant of type (String) into type (Int64)"));
        return value;
    }
    case VT::cvtInteger:
    case VT::cvtInt64:
        return v->FInteger;
    case VT::cvtBoolean:
        // True is -1 here, whereas GetValueAsInteger gives 1 for the same item.
        return v->FInteger != 0 ? -1 : 0;
    case VT::cvtDateTime:
        // Rounds to the nearest day: 1 January 1900 at 18:00 is 2.75 days and gives 3.
        return qint64(std::llround(dataContainerDays(v->FDateTime)));
    case VT::cvtFloat:
        return qint64(std::llround(v->FFloat));
    case VT::cvtContainer:
        break;
    }
    throw EDataContainerError(
        QStringLiteral("Could not convert variant of type (String) into type (Int64)"));
}

bool TDataContainerBase::GetValueAsBoolean(const QString& AValueName) const
{
    const TCustomValue* v = Find(AValueName);
    if (v == nullptr)
        return false;
    switch (v->FValueType) {
    case VT::cvtString:
    case VT::cvtText:
        // "TRUE" counts as well, but "1" must stand alone, without blanks.
        return v->FText.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0
            || v->FText == u"1";
    case VT::cvtInteger:
    case VT::cvtInt64:
        // Just 1 is true; 2 or -1 gives false.
        return v->FInteger == 1;
    case VT::cvtBoolean:
        return v->FInteger != 0;
    default:
        return false;
    }
}

// Text goes through the hook that parses floats, and what it refuses gives 0. Dates and containers
// give 0 too.
double TDataContainerBase::GetValueAsFloat(const QString& AValueName) const
{
    const TCustomValue* v = Find(AValueName);
    if (v == nullptr)
        return 0;
    switch (v->FValueType) {
    case VT::cvtString:
    case VT::cvtText: {
        double value = 0;
        return DataContainerHooks().TryStrToFloat(v->FText, value) ? value : 0;
    }
    case VT::cvtInteger:
    case VT::cvtInt64:
        return double(v->FInteger);
    case VT::cvtBoolean:
        return v->FInteger != 0 ? 1.0 : 0.0;
    case VT::cvtFloat:
        return v->FFloat;
    default:
        return 0;
    }
}

QDateTime TDataContainerBase::GetValueAsDateTime(const QString& AValueName) const
{
    const TCustomValue* v = Find(AValueName);
    if (v == nullptr)
        return QDateTime();
    // Text is parsed for cvtString alone, the type that loaded leaves have; cvtText and the
    // numeric types give an invalid date.
    if (v->FValueType == VT::cvtString) {
        QDateTime value;
        return DataContainerHooks().TryStrToDateTime(v->FText, value) ? value : QDateTime();
    }
    return v->FValueType == VT::cvtDateTime ? v->FDateTime : QDateTime();
}

// Keeps the item's type in the variant. A missing name gives an invalid QVariant, while a
// container gives a valid one with an empty string, so the two can be told apart.
QVariant TDataContainerBase::GetValueAsVariant(const QString& AValueName) const
{
    const TCustomValue* v = Find(AValueName);
    if (v == nullptr)
        return QVariant();
    switch (v->FValueType) {
    case VT::cvtString:
    case VT::cvtText:
        return v->FText;
    case VT::cvtInteger:
        return int(v->FInteger);
    case VT::cvtInt64:
        return v->FInteger;
    case VT::cvtBoolean:
        return v->FInteger != 0;
    case VT::cvtDateTime:
        return v->FDateTime;
    case VT::cvtFloat:
        return v->FFloat;
    case VT::cvtContainer:
        break;
    }
    return QString();
}

// The container still belongs to the item, so the caller must not delete it. Null stands for a
// missing name, another type, or a container item that holds null.
TDataContainerBase* TDataContainerBase::GetValueAsContainer(const QString& AValueName) const
{
    const TCustomValue* v = Find(AValueName);
    return v != nullptr && v->FValueType == VT::cvtContainer ? v->FContainer.get() : nullptr;
}

// The default stands in for a missing name, not for a failed conversion: with "abc" stored,
// ValueAsIntegerDef gives 0 whatever the default.
QString TDataContainerBase::ValueAsStringDef(
    const QString& AValueName, const QString& ADefValue) const
{
    return ValueExists(AValueName) ? GetValueAsString(AValueName) : ADefValue;
}

int TDataContainerBase::ValueAsIntegerDef(const QString& AValueName, int ADefValue) const
{
    return ValueExists(AValueName) ? GetValueAsInteger(AValueName) : ADefValue;
}

// Stored text that is no integer still throws, as in GetValueAsInt64.
qint64 TDataContainerBase::ValueAsInt64Def(const QString& AValueName, qint64 ADefValue) const
{
    return ValueExists(AValueName) ? GetValueAsInt64(AValueName) : ADefValue;
}

bool TDataContainerBase::ValueAsBooleanDef(const QString& AValueName, bool ADefValue) const
{
    return ValueExists(AValueName) ? GetValueAsBoolean(AValueName) : ADefValue;
}

double TDataContainerBase::ValueAsFloatDef(const QString& AValueName, double ADefValue) const
{
    return ValueExists(AValueName) ? GetValueAsFloat(AValueName) : ADefValue;
}

QDateTime TDataContainerBase::ValueAsDateTimeDef(
    const QString& AValueName, const QDateTime& ADefValue) const
{
    return ValueExists(AValueName) ? GetValueAsDateTime(AValueName) : ADefValue;
}

// Makes a value name fit for an XML element: "1 a" becomes "intkey_1_space_a". The prefix is
// needed because an element name may not begin with a digit.
QString TDataContainerBase::EncodeXmlName(const QString& AName)
{
    QString name = AName;
    name.replace(u' ', QStringLiteral("_space_"));
    name.replace(u'\'', QStringLiteral("_quote_"));
    if (!AName.isEmpty() && AName.at(0).isDigit() && AName.at(0).unicode() < 128)
        name.prepend(QStringLiteral("intkey_"));
    return name;
}

QString TDataContainerBase::DecodeXmlName(const QString& AName)
{
    // The 7 is the length of "intkey_". These markers must match those of EncodeXmlName, or saved
    // names would not come back.
    QString name = AName.startsWith(QLatin1String("intkey_")) ? AName.mid(7) : AName;
    name.replace(QStringLiteral("_space_"), QStringLiteral(" "));
    name.replace(QStringLiteral("_quote_"), QStringLiteral("'"));
    return name;
}

QByteArray TDataContainerBase::SaveToStr() const
{
    QByteArray bytes;
    QXmlStreamWriter writer(&bytes);
    writer.setAutoFormatting(false);
    writer.writeStartDocument(QStringLiteral("1.0"));
    // XML allows a single root element, so two or more values need a wrapper. A single value is
    // the root itself, and an empty container leaves the declaration alone.
    if (Count() >= 2) {
        writer.writeStartElement(QStringLiteral("Envelope"));
        writeDataContainerValues(writer, *this);
        writer.writeEndElement();
    } else {
        writeDataContainerValues(writer, *this);
    }
    writer.writeEndDocument();
    return bytes;
}

bool TDataContainerBase::SaveToFile(const QString& AFileName) const
{
    try {
        // The bytes are made before the file is opened, so a container that cannot be saved does
        // not truncate an existing file.
        const QByteArray bytes = SaveToStr();
        QFile file(AFileName);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            && file.write(bytes) == bytes.size();
    } catch (const std::exception&) {
        return false;
    }
}

// Replaces the content. The root element becomes the one item at the top, so values saved inside
// the wrapper are found in a container item named "Envelope".
void TDataContainerBase::LoadFromStr(const QByteArray& AStr)
{
    Clear();
    QXmlStreamReader reader(AStr);
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement)
            readDataContainerElement(reader, *this);
    }
    // A document of the declaration alone is what an empty container saves.
    if (reader.hasError()
        && !(reader.error() == QXmlStreamReader::PrematureEndOfDocumentError && Count() == 0)) {
        Clear();  // nothing of a broken document stays
        throw EDataContainerError(QStringLiteral("Malformed XML at line %1: %2")
                                      .arg(reader.lineNumber())
                                      .arg(reader.errorString()));
    }
}

bool TDataContainerBase::LoadFromFile(const QString& AFileName)
{
    QFile file(AFileName);
    if (!file.exists())
        return false;
    if (!file.open(QIODevice::ReadOnly))
        return false;
    LoadFromStr(file.readAll());
    return true;
}

}  // namespace tb
