/*
 * Turns text in PHP's serialize() notation into a tree and the tree back into text. Setting a text
 * trims it, converts it to UTF-8 and hands the bytes to a recursive reader, which builds arrays of
 * key and value items; a depth-first list and a key map over the whole tree are then filled.
 * Writing recurses through the same tree and computes lengths and counts afresh. The tree owns its
 * items, while the list and maps hold plain pointers into it, so the list must be rebuilt when
 * items are added or removed.
 */
#include "sqltools/SerializePHP.h"

#include <QtCore/QLocale>

namespace tb {

namespace {

char LetterOfSerializeType(TSValueType AType)
{
    switch (AType) {
    case TSValueType::svtString:
        return 's';
    case TSValueType::svtInteger:
        return 'i';
    case TSValueType::svtDouble:
        return 'd';
    case TSValueType::svtBoolean:
        return 'b';
    case TSValueType::svtArray:
        return 'a';
    case TSValueType::svtObject:
        return 'O';
    case TSValueType::svtNull:
        break;
    }
    return 'N';
}

// Reads the notation from bytes; every fault throws ESerializeFormat.
class TSerializeReader {
public:
    explicit TSerializeReader(const QByteArray& AData) : data_(AData) { }

    std::unique_ptr<TSArray> readRoot()
    {
        if (peek() != 'a')
            throw ESerializeFormat();
        auto root = std::make_unique<TSArray>();
        readArrayBody(*root);
        // The root must use up the whole text: "a:0:{}" is accepted, "a:0:{}x" is not.
        if (pos_ != data_.size())
            throw ESerializeFormat();
        return root;
    }

private:
    // At the end of the data this gives a zero byte, which matches no letter or delimiter of the
    // notation, so a text cut short ends in the exception instead of a read past the end.
    char peek() const { return pos_ < data_.size() ? data_.at(pos_) : '\0'; }
    void expect(char c)
    {
        if (peek() != c)
            throw ESerializeFormat();
        ++pos_;
    }
    // Decimal digits up to the terminator, which is consumed.
    qsizetype readCount(char terminator)
    {
        const qsizetype start = pos_;
        while (pos_ < data_.size() && data_.at(pos_) >= '0' && data_.at(pos_) <= '9')
            ++pos_;
        // At least one digit is required, and at most nine, so the largest count is 999999999 and
        // the conversion below cannot overflow.
        if (pos_ == start || pos_ - start > 9)
            throw ESerializeFormat();
        const qsizetype n = data_.mid(start, pos_ - start).toLongLong();
        expect(terminator);
        return n;
    }
    // L bytes between double quotes.
    QString readQuoted(qsizetype length)
    {
        expect('"');
        // Checked before the cut because mid() would quietly return fewer bytes. The length alone
        // decides where the text ends, so quotes and semicolons inside it are plain content; the
        // closing quote then confirms the length.
        if (data_.size() - pos_ < length)
            throw ESerializeFormat();
        const QString text = QString::fromUtf8(data_.mid(pos_, length));
        pos_ += length;
        expect('"');
        return text;
    }
    // "<letter>:" already read; the literal up to ";".
    QString readLiteral()
    {
        const qsizetype end = data_.indexOf(';', pos_);
        if (end < 0 || end == pos_)
            throw ESerializeFormat();
        const QByteArray text = data_.mid(pos_, end - pos_);
        for (char c : text) {
            // The letters admit exponents and the INF and NAN that PHP writes for doubles, as in
            // "1.0E+25".
            const bool ok = (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'E'
                || c == 'e' || c == 'I' || c == 'N' || c == 'F' || c == 'A';
            if (!ok)
                throw ESerializeFormat();
        }
        pos_ = end + 1;
        return QString::fromLatin1(text);
    }

    void readArrayBody(TSArray& AArray)
    {
        // The letter is still unread here, since the callers only peek at it. An object has a
        // class name before its count, so its branch goes straight to readItems.
        expect('a');
        expect(':');
        readCount(':');  // the claimed count is not trusted; the items count
        readItems(AArray);
    }
    void readItems(TSArray& AArray)
    {
        expect('{');
        while (peek() != '}') {
            std::unique_ptr<TSValue> key = readValue();
            // Keys go through the same reader as values, so other types have to be turned away
            // here.
            if (!key->IsInteger() && !key->IsString())
                throw ESerializeFormat();
            AArray.AddItem(std::move(key), readValue());
        }
        expect('}');
    }

    std::unique_ptr<TSValue> readValue()
    {
        const char letter = peek();
        switch (letter) {
        case 'N':
            ++pos_;
            expect(';');
            return std::make_unique<TSValue>(TSValueType::svtNull);
        case 'b':
        case 'i':
        case 'd': {
            ++pos_;
            expect(':');
            const TSValueType type = letter == 'b' ? TSValueType::svtBoolean
                : letter == 'i'                    ? TSValueType::svtInteger
                                                   : TSValueType::svtDouble;
            return std::make_unique<TSValue>(type, readLiteral());
        }
        case 's': {
            ++pos_;
            expect(':');
            const qsizetype length = readCount(':');
            auto value = std::make_unique<TSValue>(TSValueType::svtString, readQuoted(length));
            expect(';');
            return value;
        }
        case 'a': {
            auto value = std::make_unique<TSValue>(TSValueType::svtArray);
            readArrayBody(*value->Children());
            return value;
        }
        case 'O': {
            ++pos_;
            expect(':');
            const qsizetype length = readCount(':');
            auto value = std::make_unique<TSValue>(TSValueType::svtObject, readQuoted(length));
            expect(':');
            readCount(':');
            readItems(*value->Children());
            return value;
        }
        default:
            throw ESerializeFormat();
        }
    }

    // A reference, not a copy: the bytes must outlive the reader.
    const QByteArray& data_;
    qsizetype pos_ = 0;
};

}  // namespace

ESerializeFormat::ESerializeFormat() : Exception(QStringLiteral("Not supported format")) { }

// ---- TSValue ----

TSValue::TSValue(TSValueType AType, const QString& AValue)
{
    // The type comes first because it creates the children and, for null, stores the "N;" that the
    // next test leaves in place.
    SetValueType(AType);
    if (AType != TSValueType::svtNull)
        FValue = AValue;
}

TSValue::~TSValue() = default;

TSValueType TSValue::ValueType() const
{
    switch (FValueTypeLetter.unicode()) {
    case u's':
        return TSValueType::svtString;
    case u'i':
        return TSValueType::svtInteger;
    case u'd':
        return TSValueType::svtDouble;
    case u'b':
        return TSValueType::svtBoolean;
    case u'a':
        return TSValueType::svtArray;
    case u'O':
        return TSValueType::svtObject;
    default:
        return TSValueType::svtNull;
    }
}

void TSValue::SetValueType(TSValueType AType)
{
    FValueTypeLetter = QLatin1Char(LetterOfSerializeType(AType));
    // Switching between array and object keeps the existing children. A change to any other type
    // destroys them, after which the tree's depth-first list must be rebuilt, as it still points
    // to the destroyed items.
    if (AType == TSValueType::svtArray || AType == TSValueType::svtObject) {
        if (!FChildren)
            FChildren = std::make_unique<TSArray>();
        if (AType == TSValueType::svtArray)
            FValue.clear();
    } else {
        FChildren.reset();
        if (AType == TSValueType::svtNull)
            FValue = QStringLiteral("N;");
    }
}

qint64 TSValue::AsInteger() const
{
    bool ok = false;
    const qint64 v = FValue.toLongLong(&ok);
    return ok ? v : 0;
}

void TSValue::SetAsInteger(qint64 AValue)
{
    // The setters change the text and leave the type letter alone: 5 set on a string value is
    // written as s:1:"5"; and not as i:5;.
    FValue = QString::number(AValue);
}

double TSValue::AsDouble() const
{
    bool ok = false;
    const double v = QLocale::c().toDouble(FValue, &ok);
    return ok ? v : 0;
}

void TSValue::SetAsDouble(double AValue)
{
    // The shortest form that reads back as the same double, so 0.1 is stored as "0.1".
    FValue = QLocale::c().toString(AValue, 'g', QLocale::FloatingPointShortest);
}

bool TSValue::AsBoolean() const
{
    const QString text = FValue.trimmed();
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    bool ok = false;
    const double v = QLocale::c().toDouble(text, &ok);
    // The word "false" needs no test of its own: it does not parse as a number and so ends as
    // false here.
    return ok && v != 0;
}

void TSValue::SetAsBoolean(bool AValue)
{
    FValue = AValue ? QStringLiteral("1") : QStringLiteral("0");
}

int TSValue::ChildrenCount() const
{
    return FChildren ? FChildren->Count() : 0;
}

QByteArray TSValue::SerializeValue() const
{
    switch (ValueType()) {
    case TSValueType::svtNull:
        return QByteArrayLiteral("N;");
    case TSValueType::svtArray:
        return FChildren->SerializeValue();
    case TSValueType::svtObject: {
        const QByteArray name = FValue.toUtf8();
        // The members as an array without its letter: ":<count>:{...}".
        return "O:" + QByteArray::number(name.size()) + ":\"" + name + '"'
            + FChildren->SerializeValue().mid(1);
    }
    case TSValueType::svtString: {
        // The length must be taken from the UTF-8 bytes: "é" is one QChar but is written with
        // length 2.
        const QByteArray bytes = FValue.toUtf8();
        return "s:" + QByteArray::number(bytes.size()) + ":\"" + bytes + "\";";
    }
    case TSValueType::svtInteger:
    case TSValueType::svtDouble:
    case TSValueType::svtBoolean:
        break;
    }
    return QByteArray(1, FValueTypeLetter.toLatin1()) + ':' + FValue.toUtf8() + ';';
}

// ---- items and arrays ----

TSArrayItem::TSArrayItem(std::unique_ptr<TSValue> AKey, std::unique_ptr<TSValue> AValue)
    : fKey(std::move(AKey)), fValue(AValue ? std::move(AValue) : std::make_unique<TSValue>())
{
    // Key() and Value() dereference without a test, so a missing key becomes an empty string, just
    // as a missing value became null above.
    if (!fKey)
        fKey = std::make_unique<TSValue>(TSValueType::svtString);
}

TSArrayItem* TSArray::AddItem(std::unique_ptr<TSValue> AKey, std::unique_ptr<TSValue> AValue)
{
    FValueArray.push_back(std::make_unique<TSArrayItem>(std::move(AKey), std::move(AValue)));
    TSArrayItem* item = FValueArray.back().get();
    // A repeated key is still stored, counted and written, but lookup keeps finding the first
    // item. Names are compared as text, so integer 5 and string "5" share one entry. The name is
    // taken now; changing the key later does not move the entry.
    if (!FValueArrayKeyName.contains(item->KeyName()))
        FValueArrayKeyName.insert(item->KeyName(), item);
    return item;
}

TSArrayItem* TSArray::ItemIndex(int AIndex) const
{
    if (AIndex < 0 || AIndex >= Count())
        return nullptr;
    return FValueArray[static_cast<size_t>(AIndex)].get();
}

TSArrayItem* TSArray::Item(const QString& AKeyName) const
{
    return FValueArrayKeyName.value(AKeyName, nullptr);
}

QByteArray TSArray::SerializeValue() const
{
    QByteArray text = "a:" + QByteArray::number(Count()) + ":{";
    for (const auto& item : FValueArray)
        text += item->SerializeValue();
    return text + '}';
}

// ---- the tree ----

TSerializePHP::TSerializePHP(const QString& AData)
{
    SetSerializeValue(AData);
}

TSerializePHP::~TSerializePHP() = default;

void TSerializePHP::SetSerializeValue(const QString& AData)
{
    // The list and map point into the old tree, so they are emptied along with it. If the reader
    // throws, the object stays without a root and not with the former content.
    FRoot.reset();
    FAbsoluteList.clear();
    fAbsoluteKeyMap.clear();
    const QString text = AData.trimmed();
    if (text.isEmpty() || text == QLatin1String("N;"))
        return;
    const QByteArray bytes = text.toUtf8();
    TSerializeReader reader(bytes);
    FRoot = reader.readRoot();
    RebuildAbsoluteList();
}

QString TSerializePHP::SerializeValue() const
{
    if (!FRoot)
        return QStringLiteral("N;");
    return QString::fromUtf8(FRoot->SerializeValue());
}

void TSerializePHP::RebuildAbsoluteList()
{
    FAbsoluteList.clear();
    fAbsoluteKeyMap.clear();
    // A lambda cannot call itself by name, so it receives itself as an argument; the recursive
    // call needs the return type spelt out.
    auto visit = [this](const TSArray& AArray, auto& self) -> void {
        for (int i = 0; i < AArray.Count(); ++i) {
            TSArrayItem* item = AArray.ItemIndex(i);
            FAbsoluteList << item;
            // The first item in depth-first order wins. For {a: {b: 1}, b: 2} the list is a, inner
            // b, outer b, and looking up "b" gives the inner one.
            if (!fAbsoluteKeyMap.contains(item->KeyName()))
                fAbsoluteKeyMap.insert(item->KeyName(), item);
            if (item->ValueArray())
                self(*item->ValueArray(), self);
        }
    };
    if (FRoot)
        visit(*FRoot, visit);
}

TSArrayItem* TSerializePHP::GetAbsoluteItemIndex(int AIndex) const
{
    return AIndex >= 0 && AIndex < FAbsoluteList.size() ? FAbsoluteList.at(AIndex) : nullptr;
}

TSArrayItem* TSerializePHP::GetAbsoluteItem(const QString& AKeyName) const
{
    return fAbsoluteKeyMap.value(AKeyName, nullptr);
}

}  // namespace tb
