#pragma once
// Base object of the library with the HAssigned / HLog pair every library
// class carries. HLog writes to the diagnostic output (DebugTrace), never to
// a log file. Any thread may use it.

#include <QtCore/QString>

#include <typeinfo>

class QObject;
struct QMetaObject;

namespace tb {

// The readable (demangled) name of a C++ type; our own namespace is left
// out, so that names read as the class names of the logs and help topics.
QString DemangledTypeName(const std::type_info& AType);

// The class name of a Qt object, without our own namespace ("TfmChildBase").
QString MetaClassName(const QObject* AObject);
// The same for a class, before any object of it exists.
QString MetaClassName(const QMetaObject& AMetaObject);

class TKqObject {
public:
    virtual ~TKqObject() = default;

    // True when the reference is set; safe to call on a null pointer.
    static bool HAssigned(const TKqObject* AObject) { return AObject != nullptr; }

    // Class name + "." + method + ": " + message to the diagnostic output
    // (class name + ": " + message when the method name is empty).
    void HLog(const QString& AMsg, const QString& AMethodName = {}) const;

    QString ClassName() const { return DemangledTypeName(typeid(*this)); }
};

// The text HLog writes, for any class name.
QString HLogText(const QString& AClassName, const QString& AMsg, const QString& AMethodName);

}  // namespace tb
