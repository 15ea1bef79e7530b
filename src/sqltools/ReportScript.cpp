/*
 * Runs report expressions in a JavaScript engine. The constructor publishes the report functions
 * as globals that lead through the bridge to the handler; evaluate then fetches or compiles the
 * expression's function, converts the values, calls it and converts the result back. Script errors
 * leave as EReportError.
 */
#include "sqltools/ReportScript.h"

#include "sqltools/ReportEngine.h"

#include <QtCore/QDateTime>

namespace tb {

namespace {

// Numbers from the database may arrive as text (DECIMAL) or 64-bit
// integers; the script calculates with doubles.
QJSValue reportScriptValue(QJSEngine& engine, const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return QJSValue(QJSValue::NullValue);
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
        return QJSValue(value.toDouble());
    case QMetaType::Bool:
        return QJSValue(value.toBool());
    case QMetaType::QDate:
    case QMetaType::QDateTime:
    case QMetaType::QTime:
        // Dates go in as Qt's ISO text, for example "2024-03-01", so comparing two of them as
        // strings orders them by time.
        return QJSValue(value.toString());
    default:
        return engine.toScriptValue(value.toString());
    }
}

QString reportScriptError(const QJSValue& error)
{
    return error.property(QStringLiteral("message")).toString();
}

}  // namespace

QVariant TReportScriptBridge::call(const QString& upperName, const QVariantList& args)
{
    return handler_ ? handler_(upperName, args) : QVariant(QString());
}

TReportScript::TReportScript(
    const QStringList& functionNames, TReportScriptBridge::THandler handler)
    : bridge_(std::make_unique<TReportScriptBridge>(std::move(handler)))
{
    QJSValue bridge = engine_.newQObject(bridge_.get());
    // Without this the engine's garbage collector could delete the bridge, which the unique_ptr
    // already owns.
    QJSEngine::setObjectOwnership(bridge_.get(), QJSEngine::CppOwnership);
    // Each function is a closure over the bridge: the script can call the
    // function but cannot reach the bridge object itself.
    QJSValue maker = engine_.evaluate(
        QStringLiteral("(function (bridge, name) { return function () {"
                       " return bridge.call(name, Array.prototype.slice.call(arguments)); }; })"));
    QJSValue global = engine_.globalObject();
    // The global keeps the name as written while the handler receives it in upper case: "Sum" is
    // called as Sum and arrives as "SUM".
    for (const QString& name : functionNames)
        global.setProperty(name, maker.call({bridge, QJSValue(name.toUpper())}));
}

TReportScript::~TReportScript() = default;

QJSValue TReportScript::compile(const QString& expression, const QStringList& params)
{
    // The parameter names are part of the key, because the same expression over other parameters
    // needs another function.
    const QString key = params.join(u',') + u'\n' + expression;
    auto it = compiled_.constFind(key);
    if (it != compiled_.constEnd())
        return *it;
    // The line break before the bracket ends a trailing // comment in the expression, which would
    // otherwise swallow the closing characters. Both texts go into one arg call, so a "%1" inside
    // the expression stays as it is.
    QJSValue fn = engine_.evaluate(
        QStringLiteral("(function (%1) { return (%2\n); })").arg(params.join(u','), expression));
    if (fn.isError())
        throw EReportError(reportScriptError(fn));
    compiled_.insert(key, fn);
    return fn;
}

QVariant TReportScript::evaluate(
    const QString& expression, const QStringList& params, const QVariantList& values)
{
    QJSValue fn = compile(expression, params);
    // Values are matched to params by position, so both lists must be in the same order.
    QJSValueList args;
    args.reserve(values.size());
    for (const QVariant& v : values)
        args.append(reportScriptValue(engine_, v));
    const QJSValue result = fn.call(args);
    if (result.isError())
        throw EReportError(reportScriptError(result));
    // Null and undefined both become an invalid QVariant; a number comes back as a double.
    if (result.isNull() || result.isUndefined())
        return {};
    if (result.isNumber())
        return result.toNumber();
    if (result.isBool())
        return result.toBool();
    return result.toString();
}

}  // namespace tb
