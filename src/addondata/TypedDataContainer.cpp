/*
 * Reads XML text into a tree of typed containers and converts between day numbers and dates.
 * LoadTypedFromStr walks the top-level elements and hands each to readTypedElement, which calls
 * itself for child elements. At every level the parent container decides, through KeyType and
 * NewNested, what type a value gets and which class a nested container has. Containers that still
 * have another class are exchanged on first typed access by TypedContainerAt, which LazyContainer
 * also uses.
 */
#include "addondata/TypedDataContainer.h"

#include "addondata/DataContainerHooks.h"

#include <QtCore/QXmlStreamReader>

#include <cmath>

namespace tb {

namespace {

constexpr double kTypedMsecsPerDay = 86400000.0;

// A text of the XML form as a value of the key's type, converted as the
// container's own getters convert text.
void addTypedText(
    TDataContainerBase& ATarget, const QString& AName, const QString& AText, TCustomValueType AType)
{
    // A scratch container holds the text so that its getters do the conversion, which keeps XML
    // values in step with values converted on access.
    TDataContainerBase text;
    text.SetValueAsString(AName, AText);
    switch (AType) {
    case TCustomValueType::cvtInteger:
        ATarget.AddValueAsInteger(AName, text.GetValueAsInteger(AName));
        break;
    case TCustomValueType::cvtInt64:
        ATarget.AddValueAsInt64(AName, AText.isEmpty() ? 0 : text.ValueAsInt64Def(AName, 0));
        break;
    case TCustomValueType::cvtBoolean:
        ATarget.AddValueAsBoolean(AName, text.GetValueAsBoolean(AName));
        break;
    case TCustomValueType::cvtFloat:
        ATarget.AddValueAsFloat(AName, text.GetValueAsFloat(AName));
        break;
    case TCustomValueType::cvtDateTime:
        ATarget.AddValueAsDateTime(AName, text.GetValueAsDateTime(AName));
        break;
    case TCustomValueType::cvtText:
        ATarget.AddValueAsText(AName, AText);
        break;
    // Also reached for a key declared as a container whose element holds real text; the text is
    // kept as a string.
    default:
        ATarget.AddValueAsString(AName, AText);
        break;
    }
}

std::unique_ptr<TDataContainerBase> newNestedOf(
    const TDataContainerBase& AParent, const QString& AName)
{
    // A parent that is no TTypedDataContainer knows no nested classes, so everything below it
    // becomes plain containers.
    const auto* typed = dynamic_cast<const TTypedDataContainer*>(&AParent);
    return typed ? typed->NewNested(AName) : std::make_unique<TDataContainerBase>();
}

std::optional<TCustomValueType> keyTypeOf(const TDataContainerBase& AParent, const QString& AName)
{
    const auto* typed = dynamic_cast<const TTypedDataContainer*>(&AParent);
    return typed ? typed->KeyType(AName) : std::nullopt;
}

// Whether the parent's class keeps a container of its own class under that
// name (a key typed so, or a nested class other than the free one).
bool nestsTypedContainer(const TDataContainerBase& AParent, const QString& AName,
    const std::optional<TCustomValueType>& AType)
{
    // A declared type settles the question alone; NewNested is asked only about undeclared names.
    if (AType)
        return *AType == TCustomValueType::cvtContainer;
    const auto* typed = dynamic_cast<const TTypedDataContainer*>(&AParent);
    if (typed == nullptr)
        return false;
    // The container is made just to look at its class and is freed on return.
    const std::unique_ptr<TDataContainerBase> made = typed->NewNested(AName);
    return made && dynamic_cast<const TFreeDataContainer*>(made.get()) == nullptr;
}

// Reads the element the reader stands on into ATarget. Every element is
// appended, so a repeated name stays repeated.
void readTypedElement(QXmlStreamReader& AReader, TDataContainerBase& ATarget)
{
    // Taken before the loop, since the reader's name changes with each token it reads.
    const QString name = TDataContainerBase::DecodeXmlName(AReader.name().toString());
    QString text;
    bool hasText = false;
    std::unique_ptr<TDataContainerBase> nested;
    while (!AReader.atEnd()) {
        const auto token = AReader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            // Made at the first child and shared by the later ones, so all children land in one
            // container.
            if (!nested)
                nested = newNestedOf(ATarget, name);
            // The call consumes the child up to its end tag, so an end tag seen in this loop is
            // the element's own.
            readTypedElement(AReader, *nested);
        } else if (token == QXmlStreamReader::Characters) {
            // The reader may deliver one text in several pieces, so they are joined.
            text += AReader.text();
            hasText = true;
        } else if (token == QXmlStreamReader::EndElement) {
            break;
        }
    }
    const std::optional<TCustomValueType> type = keyTypeOf(ATarget, name);
    // Where the class nests a container, the line breaks and indents of
    // pretty-printed XML are no value.
    if (hasText && !nested && text.trimmed().isEmpty() && nestsTypedContainer(ATarget, name, type))
        hasText = false;
    // Children win over text: characters between them are dropped. Without children, an empty
    // element becomes a value if its key has a scalar type, otherwise an empty container.
    if (nested)
        ATarget.AddValueAsContainer(name, std::move(nested));
    else if (hasText || (type && *type != TCustomValueType::cvtContainer))
        addTypedText(ATarget, name, text, type.value_or(TCustomValueType::cvtString));
    else
        ATarget.AddValueAsContainer(name, newNestedOf(ATarget, name));
}

}  // namespace

TDateTime DaysOfDateTime(const QDateTime& AValue)
{
    if (!AValue.isValid())
        return 0;
    // Whole days come from the dates alone and the fraction counts forward from midnight, also
    // before the zero date. 18:00 on 1 January 1900 gives 2.75, and 06:00 on 29 December 1899
    // gives -0.75.
    const QDateTime zero = DataContainerDateZero();
    return double(zero.date().daysTo(AValue.date()))
        + AValue.time().msecsSinceStartOfDay() / kTypedMsecsPerDay;
}

QDateTime DateTimeOfDays(TDateTime AValue)
{
    if (AValue == 0 || !std::isfinite(AValue))
        return QDateTime();
    // Rounding down keeps the time of day positive for negative values: -0.75 splits into day -1
    // and 0.25, which is 06:00. Cutting off the decimals would give day 0 and a negative time.
    double day = std::floor(AValue);
    qint64 msecs = std::llround((AValue - day) * kTypedMsecsPerDay);
    // A fraction such as 0.999999999 rounds to 86400000 milliseconds, which is no valid time of
    // day.
    if (msecs >= qint64(kTypedMsecsPerDay)) {  // rounded up to the next midnight
        day += 1;
        msecs = 0;
    }
    const QDateTime zero = DataContainerDateZero();
    // The time of day as it stands, never shifted by a clock change.
    return QDateTime(zero.date().addDays(qint64(day)), QTime::fromMSecsSinceStartOfDay(int(msecs)));
}

std::optional<TCustomValueType> TTypedDataContainer::KeyType(const QString&) const
{
    // The lookups generated by TB_DC_KEY_TYPES end here when no class up the chain declares the
    // key.
    return std::nullopt;
}

std::unique_ptr<TDataContainerBase> TTypedDataContainer::NewNested(const QString&) const
{
    return std::make_unique<TFreeDataContainer>();
}

void TTypedDataContainer::LoadTypedFromStr(const QByteArray& AStr)
{
    Clear();
    QXmlStreamReader reader(AStr);
    bool top = true;
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        // The wrapper of two or more values is no value of its own.
        if (top && reader.name() == u"Envelope") {
            // Only the first element can be the wrapper; a later one of that name is read as a
            // value. Skipping just its start tag lets the loop meet its children as top-level
            // values.
            top = false;
            continue;
        }
        top = false;
        readTypedElement(reader, *this);
    }
    // An empty text, or one that ends before its first value, is accepted and leaves the container
    // empty.
    if (reader.hasError()
        && !(reader.error() == QXmlStreamReader::PrematureEndOfDocumentError && Count() == 0)) {
        // Drops the values read before the error, so a failed load leaves nothing half filled. The
        // earlier content is already gone.
        Clear();
        throw EDataContainerError(QStringLiteral("Malformed XML at line %1: %2")
                                      .arg(reader.lineNumber())
                                      .arg(reader.errorString()));
    }
}

TDataContainerBase* TTypedDataContainer::LazyContainer(
    const QString& AKey, TContainerFactory AMake, bool (*AIsOfClass)(const TDataContainerBase*))
{
    int index = IndexByName(AKey);
    if (index < 0) {
        SetValueAsContainer(AKey, AMake());
        // Looked up again because the new value had no position before it was stored.
        index = IndexByName(AKey);
    }
    return TypedContainerAt(index, AMake, AIsOfClass);
}

TDataContainerBase* TTypedDataContainer::TypedContainerAt(
    int AIndex, TContainerFactory AMake, bool (*AIsOfClass)(const TDataContainerBase*))
{
    if (AIndex < 0 || AIndex >= Count()
        || Items(AIndex).FValueType != TCustomValueType::cvtContainer)
        return nullptr;
    TDataContainerBase* held = GetValueAsContainerIdx(AIndex);
    if (held != nullptr && AIsOfClass(held))
        return held;
    std::unique_ptr<TDataContainerBase> typed = AMake();
    // The values must be copied before the new container takes the slot. Afterwards a pointer
    // obtained earlier no longer refers to the stored container.
    typed->Assign(held);
    TDataContainerBase* result = typed.get();
    SetValueAsContainerIdx(AIndex, std::move(typed));
    return result;
}

TDateTime TTypedDataContainer::GetValueAsDays(const QString& AName) const
{
    return DaysOfDateTime(GetValueAsDateTime(AName));
}

void TTypedDataContainer::SetValueAsDays(const QString& AName, TDateTime AValue)
{
    // Setting 0 stores an invalid date, which GetValueAsDays turns back into 0.
    SetValueAsDateTime(AName, DateTimeOfDays(AValue));
}

}  // namespace tb
