#pragma once
// An ordered list of named, typed values, where a value may itself be a
// container: the tree of data that the XML mapping keeps its configuration
// in and the add-on host passes to add-ons, with an XML text form (the
// values as elements, under "Envelope" when there are two or more; every
// scalar reads back as text). Names are case-sensitive; several values may
// share one, and look-ups by name take the first. An object belongs to one
// thread.

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <memory>
#include <stdexcept>
#include <vector>

namespace tb {

enum class TCustomValueType : quint8 {
    cvtString = 0,
    cvtText = 1,  // stored and written as a string; marks long text
    cvtInteger = 2,
    cvtInt64 = 3,
    cvtBoolean = 4,
    cvtDateTime = 5,
    cvtFloat = 6,
    cvtContainer = 7,
};

// The XML form cannot be written or read, or a text value is no integer
// where GetValueAsInt64 needs one.
class EDataContainerError : public std::runtime_error {
public:
    explicit EDataContainerError(const QString& AMessage)
        : std::runtime_error(AMessage.toStdString())
    {
    }
    QString Message() const { return QString::fromUtf8(what()); }
};

class TDataContainerBase;

// One value. Copies are deep: a nested container is copied too.
struct TCustomValue {
    TCustomValue() = default;
    TCustomValue(const TCustomValue& AValue) { Assign(AValue); }
    TCustomValue& operator=(const TCustomValue& AValue)
    {
        if (this != &AValue)
            Assign(AValue);
        return *this;
    }
    TCustomValue(TCustomValue&&) noexcept = default;
    TCustomValue& operator=(TCustomValue&&) noexcept = default;
    ~TCustomValue();
    void Assign(const TCustomValue& AValue);

    QString FName;
    TCustomValueType FValueType = TCustomValueType::cvtString;
    QString FText;
    qint64 FInteger = 0;  // cvtInteger (32 bits), cvtInt64, cvtBoolean (0/1)
    double FFloat = 0;
    QDateTime FDateTime;
    std::unique_ptr<TDataContainerBase> FContainer;
};

class TDataContainerBase {
public:
    TDataContainerBase() = default;
    virtual ~TDataContainerBase() = default;
    TDataContainerBase(const TDataContainerBase& AContainer) { Assign(&AContainer); }
    TDataContainerBase& operator=(const TDataContainerBase& AContainer)
    {
        if (this != &AContainer)
            Assign(&AContainer);
        return *this;
    }

    int Count() const { return int(FItems.size()); }
    const TCustomValue& Items(int AIndex) const { return FItems.at(size_t(AIndex)); }
    void Clear() { FItems.clear(); }
    void Delete(int AIndex);
    // A deep copy of every value of AContainer (null: only cleared).
    void Assign(const TDataContainerBase* AContainer);

    int IndexByName(const QString& AValueName) const;
    bool ValueExists(const QString& AValueName) const { return IndexByName(AValueName) >= 0; }
    bool TryGetValue(const QString& AValueName, TCustomValue& AValue) const;
    void DeleteByName(const QString& AValueName);

    // Always appended, even when the name exists: the new index.
    int AddValueAsString(const QString& AValueName, const QString& AValue);
    int AddValueAsText(const QString& AValueName, const QString& AValue);
    int AddValueAsInteger(const QString& AValueName, int AValue);
    int AddValueAsInt64(const QString& AValueName, qint64 AValue);
    int AddValueAsDateTime(const QString& AValueName, const QDateTime& AValue);
    int AddValueAsBoolean(const QString& AValueName, bool AValue);
    int AddValueAsFloat(const QString& AValueName, double AValue);
    int AddValueAsVariant(const QString& AValueName, const QVariant& AValue);
    // Takes the container over.
    int AddValueAsContainer(const QString& AValueName, std::unique_ptr<TDataContainerBase> AValue);

    // The first value of the name replaced, else appended.
    void SetValueAsString(const QString& AValueName, const QString& Value);
    void SetValueAsText(const QString& AValueName, const QString& Value);
    void SetValueAsInteger(const QString& AValueName, int Value);
    void SetValueAsInt64(const QString& AValueName, qint64 Value);
    void SetValueAsDateTime(const QString& AValueName, const QDateTime& Value);
    void SetValueAsBoolean(const QString& AValueName, bool Value);
    void SetValueAsFloat(const QString& AValueName, double Value);
    void SetValueAsVariant(const QString& AValueName, const QVariant& Value);
    void SetValueAsContainer(const QString& AValueName, std::unique_ptr<TDataContainerBase> Value);

    // The value at the index replaced; its name kept.
    void SetValueAsStringIdx(int AIndex, const QString& Value);
    void SetValueAsIntegerIdx(int AIndex, int Value);
    void SetValueAsInt64Idx(int AIndex, qint64 Value);
    void SetValueAsBooleanIdx(int AIndex, bool Value);
    void SetValueAsFloatIdx(int AIndex, double Value);
    void SetValueAsDateTimeIdx(int AIndex, const QDateTime& Value);
    void SetValueAsContainerIdx(int AIndex, std::unique_ptr<TDataContainerBase> Value);

    // By name, converted; a missing name gives the neutral value.
    QString GetValueAsString(const QString& AValueName) const;
    QString GetValueAsText(const QString& AValueName) const { return GetValueAsString(AValueName); }
    int GetValueAsInteger(const QString& AValueName) const;
    // Throws EConvertError for a text that is no integer and for a
    // container.
    qint64 GetValueAsInt64(const QString& AValueName) const;
    bool GetValueAsBoolean(const QString& AValueName) const;
    double GetValueAsFloat(const QString& AValueName) const;
    QDateTime GetValueAsDateTime(const QString& AValueName) const;
    QVariant GetValueAsVariant(const QString& AValueName) const;
    // Still owned by this container; null for any other type.
    TDataContainerBase* GetValueAsContainer(const QString& AValueName) const;

    QString ValueAsStringDef(const QString& AValueName, const QString& ADefValue) const;
    int ValueAsIntegerDef(const QString& AValueName, int ADefValue) const;
    qint64 ValueAsInt64Def(const QString& AValueName, qint64 ADefValue) const;
    bool ValueAsBooleanDef(const QString& AValueName, bool ADefValue) const;
    double ValueAsFloatDef(const QString& AValueName, double ADefValue) const;
    QDateTime ValueAsDateTimeDef(const QString& AValueName, const QDateTime& ADefValue) const;

    // The stored value as it is; only for values of that type.
    QString GetValueAsStringIdx(int AIndex) const { return Items(AIndex).FText; }
    int GetValueAsIntegerIdx(int AIndex) const { return int(Items(AIndex).FInteger); }
    qint64 GetValueAsInt64Idx(int AIndex) const { return Items(AIndex).FInteger; }
    bool GetValueAsBooleanIdx(int AIndex) const { return Items(AIndex).FInteger != 0; }
    double GetValueAsFloatIdx(int AIndex) const { return Items(AIndex).FFloat; }
    QDateTime GetValueAsDateTimeIdx(int AIndex) const { return Items(AIndex).FDateTime; }
    TDataContainerBase* GetValueAsContainerIdx(int AIndex) const
    {
        return Items(AIndex).FContainer.get();
    }

    // The UTF-8 XML text (version 1.0, no indentation). Throws
    // EDataContainerError for a name XML cannot carry (an empty one too).
    QByteArray SaveToStr() const;
    // False when anything fails.
    bool SaveToFile(const QString& AFileName) const;
    // Clears first. Throws EDataContainerError for malformed XML.
    void LoadFromStr(const QByteArray& AStr);
    // False for a missing file; throws as LoadFromStr.
    bool LoadFromFile(const QString& AFileName);

    // "1st price" <-> "intkey_1st_space_price"; apostrophes as "_quote_".
    static QString EncodeXmlName(const QString& AName);
    static QString DecodeXmlName(const QString& AName);

private:
    TCustomValue& Put(const QString& AValueName, TCustomValueType AType);
    TCustomValue& Append(const QString& AValueName, TCustomValueType AType);
    const TCustomValue* Find(const QString& AValueName) const;

    std::vector<TCustomValue> FItems;
};

}  // namespace tb
