#pragma once
// The sandbox in which report expressions run: a script engine that holds
// nothing but the ECMAScript built-ins and the registered report functions
// (no file, process or network object, no Qt extensions). An expression is
// compiled once into a function of its values and called for every row.
// Thread: the thread that made it.

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>
#include <QtQml/QJSEngine>
#include <QtQml/QJSValue>

#include <functional>
#include <memory>

namespace tb {

// Hands a script function's call to the report's handler. Reached only
// through the closures made for the registered names, never as a global.
class TReportScriptBridge : public QObject {
    Q_OBJECT

public:
    using THandler = std::function<QVariant(const QString& upperName, const QVariantList& args)>;
    explicit TReportScriptBridge(THandler handler) : handler_(std::move(handler)) { }
    Q_INVOKABLE QVariant call(const QString& upperName, const QVariantList& args);

private:
    THandler handler_;
};

class TReportScript {
public:
    // The functions of those names (called as written) answered by the handler.
    TReportScript(const QStringList& functionNames, TReportScriptBridge::THandler handler);
    ~TReportScript();
    TReportScript(const TReportScript&) = delete;
    TReportScript& operator=(const TReportScript&) = delete;

    // The value of an expression whose parameters are named params, for
    // those values. Throws EReportError with the script's message.
    QVariant evaluate(
        const QString& expression, const QStringList& params, const QVariantList& values);

private:
    QJSValue compile(const QString& expression, const QStringList& params);

    QJSEngine engine_;
    std::unique_ptr<TReportScriptBridge> bridge_;
    QHash<QString, QJSValue> compiled_;
};

}  // namespace tb
