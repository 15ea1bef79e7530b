#pragma once
// The common ground of the containers that add-ons and the program exchange
// (products, categories, requests, results, marketplace orders): a data
// container that knows the value types of its own keys and the classes of
// its nested containers, so that its "Envelope" XML text reads back into the
// same typed tree (keys, value types and order kept, a repeated name kept
// repeated). Typed properties are getter/setter pairs over named values;
// `TDateTime` is a double of days since 30 December 1899, the fraction the
// time of day. An object belongs to one thread.

#include "addondata/DataContainerBase.h"

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QString>

#include <memory>
#include <optional>

namespace tb {

using TDateTime = double;

// The virtual constructor of a container class.
using TContainerFactory = std::unique_ptr<TDataContainerBase> (*)();

template <class T> std::unique_ptr<TDataContainerBase> MakeDataContainer()
{
    return std::make_unique<T>();
}

using TDataContainerKeyTypes = QHash<QString, TCustomValueType>;

class TTypedDataContainer : public TDataContainerBase {
public:
    // The value type of one of the class's own scalar keys; none for a key
    // it does not declare (read back as text).
    virtual std::optional<TCustomValueType> KeyType(const QString& AName) const;
    // A new nested container of the class kept under AName (a plain
    // container for a name the class does not declare).
    virtual std::unique_ptr<TDataContainerBase> NewNested(const QString& AName) const;

    // Clears first, then reads the XML text into the typed tree (a document
    // element "Envelope" wraps the values). Throws EDataContainerError for
    // malformed XML.
    void LoadTypedFromStr(const QByteArray& AStr);

protected:
    // The container under AKey, made by AMake when the key is absent; null
    // when the key holds something else. One of another class (as a copy or
    // an XML text leaves them: plain) is replaced by one of AMake's class
    // holding the same values.
    TDataContainerBase* LazyContainer(const QString& AKey, TContainerFactory AMake,
        bool (*AIsOfClass)(const TDataContainerBase*));
    // The nested container at AIndex as one of AMake's class (replaced as
    // above); null for a value that is no container.
    TDataContainerBase* TypedContainerAt(
        int AIndex, TContainerFactory AMake, bool (*AIsOfClass)(const TDataContainerBase*));
    template <class T> T* Lazy(const QString& AKey)
    {
        return static_cast<T*>(LazyContainer(AKey, &MakeDataContainer<T>, &IsOfClass<T>));
    }
    template <class T> T* TypedAt(int AIndex)
    {
        return static_cast<T*>(TypedContainerAt(AIndex, &MakeDataContainer<T>, &IsOfClass<T>));
    }
    template <class T> static bool IsOfClass(const TDataContainerBase* AContainer)
    {
        return dynamic_cast<const T*>(AContainer) != nullptr;
    }

    TDateTime GetValueAsDays(const QString& AName) const;
    void SetValueAsDays(const QString& AName, TDateTime AValue);
};

// A container of free name/value pairs that still reads back typed.
class TFreeDataContainer : public TTypedDataContainer { };

// TDateTime <-> QDateTime (0 <-> an invalid date).
TDateTime DaysOfDateTime(const QDateTime& AValue);
QDateTime DateTimeOfDays(TDateTime AValue);

}  // namespace tb

// Property lists: each class lists its properties as P(Kind, Name, "key")
// and expands them into getter/setter pairs and its key types.
#define TB_DC_TYPE_String ::tb::TCustomValueType::cvtString
#define TB_DC_TYPE_Integer ::tb::TCustomValueType::cvtInteger
#define TB_DC_TYPE_Double ::tb::TCustomValueType::cvtFloat
#define TB_DC_TYPE_DateTime ::tb::TCustomValueType::cvtDateTime
#define TB_DC_TYPE_Boolean ::tb::TCustomValueType::cvtBoolean
#define TB_DC_KEY_TYPE(Kind, Name, Key) {QStringLiteral(Key), TB_DC_TYPE_##Kind},

#define TB_DC_GET_String(Name, Key)                                                                \
    QString Name() const                                                                           \
    {                                                                                              \
        return GetValueAsString(QStringLiteral(Key));                                              \
    }
#define TB_DC_SET_String(Name, Key)                                                                \
    void Set##Name(const QString& AValue)                                                          \
    {                                                                                              \
        SetValueAsString(QStringLiteral(Key), AValue);                                             \
    }
#define TB_DC_GET_Integer(Name, Key)                                                               \
    int Name() const                                                                               \
    {                                                                                              \
        return GetValueAsInteger(QStringLiteral(Key));                                             \
    }
#define TB_DC_SET_Integer(Name, Key)                                                               \
    void Set##Name(int AValue)                                                                     \
    {                                                                                              \
        SetValueAsInteger(QStringLiteral(Key), AValue);                                            \
    }
#define TB_DC_GET_Double(Name, Key)                                                                \
    double Name() const                                                                            \
    {                                                                                              \
        return GetValueAsFloat(QStringLiteral(Key));                                               \
    }
#define TB_DC_SET_Double(Name, Key)                                                                \
    void Set##Name(double AValue)                                                                  \
    {                                                                                              \
        SetValueAsFloat(QStringLiteral(Key), AValue);                                              \
    }
#define TB_DC_GET_DateTime(Name, Key)                                                              \
    ::tb::TDateTime Name() const                                                                   \
    {                                                                                              \
        return GetValueAsDays(QStringLiteral(Key));                                                \
    }
#define TB_DC_SET_DateTime(Name, Key)                                                              \
    void Set##Name(::tb::TDateTime AValue)                                                         \
    {                                                                                              \
        SetValueAsDays(QStringLiteral(Key), AValue);                                               \
    }
#define TB_DC_GET_Boolean(Name, Key)                                                               \
    bool Name() const                                                                              \
    {                                                                                              \
        return GetValueAsBoolean(QStringLiteral(Key));                                             \
    }
#define TB_DC_SET_Boolean(Name, Key)                                                               \
    void Set##Name(bool AValue)                                                                    \
    {                                                                                              \
        SetValueAsBoolean(QStringLiteral(Key), AValue);                                            \
    }

#define TB_DC_PROPERTY(Kind, Name, Key) TB_DC_GET_##Kind(Name, Key) TB_DC_SET_##Kind(Name, Key)
#define TB_DC_GETTER(Kind, Name, Key) TB_DC_GET_##Kind(Name, Key)
#define TB_DC_SETTER(Kind, Name, Key) TB_DC_SET_##Kind(Name, Key)
// Virtual accessors, for the classes whose slot order the contract fixes.
#define TB_DC_VGETTER(Kind, Name, Key) virtual TB_DC_GET_##Kind(Name, Key)
#define TB_DC_VSETTER(Kind, Name, Key) virtual TB_DC_SET_##Kind(Name, Key)

// KeyType of a class from its property list(s); other keys as its parent's.
#define TB_DC_KEY_TYPES(Class, Parent, ...)                                                        \
    std::optional<::tb::TCustomValueType> Class::KeyType(const QString& AName) const               \
    {                                                                                              \
        static const ::tb::TDataContainerKeyTypes types{__VA_ARGS__};                              \
        const auto found = types.constFind(AName);                                                 \
        if (found != types.constEnd())                                                             \
            return *found;                                                                         \
        return Parent::KeyType(AName);                                                             \
    }
