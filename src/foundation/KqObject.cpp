/*
 * Turns C++ type names and Qt meta-object names into readable class names without the tb prefix,
 * and builds from them the lines HLog sends to DebugTrace.
 */
#include "foundation/KqObject.h"

#include "foundation/DebugTrace.h"

#include <QtCore/QObject>
#include <QtCore/QRegularExpression>

#include <cxxabi.h>

#include <cstdlib>

namespace tb {

namespace {

QString WithoutOwnNamespace(QString AName)
{
    // Removes the prefix wherever it occurs, template arguments included; the word boundary leaves
    // a name such as xtb::A whole.
    static const QRegularExpression own(QStringLiteral("\\btb::"));
    return AName.remove(own);
}

}  // namespace

QString DemangledTypeName(const std::type_info& AType)
{
    int status = 0;
    // The buffer comes from malloc and is null on failure, when the raw name is used; free accepts
    // both.
    char* name = abi::__cxa_demangle(AType.name(), nullptr, nullptr, &status);
    QString result = QString::fromLatin1(status == 0 && name ? name : AType.name());
    std::free(name);
    return WithoutOwnNamespace(result);
}

QString MetaClassName(const QObject* AObject)
{
    // AObject must not be null. A class without Q_OBJECT reports the name of its nearest base that
    // has it.
    return MetaClassName(*AObject->metaObject());
}

QString MetaClassName(const QMetaObject& AMetaObject)
{
    return WithoutOwnNamespace(QString::fromLatin1(AMetaObject.className()));
}

QString HLogText(const QString& AClassName, const QString& AMsg, const QString& AMethodName)
{
    if (AMethodName.isEmpty())
        return AClassName + QStringLiteral(": ") + AMsg;
    return AClassName + QLatin1Char('.') + AMethodName + QStringLiteral(": ") + AMsg;
}

void TKqObject::HLog(const QString& AMsg, const QString& AMethodName) const
{
    DebugTrace(HLogText(ClassName(), AMsg, AMethodName));
}

}  // namespace tb
