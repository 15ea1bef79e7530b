/*
 * Holds the process's evaluator factory and editor factory in two static slots guarded by one
 * mutex. Registering swaps a slot's content, the getters hand out a plain pointer, and
 * CreateExpressionEvaluator makes a new evaluator through the registered factory or throws.
 */
#include "importexport/ExpressionEvaluator.h"

#include <QtCore/QMutex>

namespace tb {

namespace {

QMutex& expressionRegistryLock()
{
    static QMutex lock;
    return lock;
}

std::shared_ptr<IExpressionEvaluatorFactory>& expressionEvaluatorSlot()
{
    // Built on the first call, so a registration works however early in the start it comes.
    static std::shared_ptr<IExpressionEvaluatorFactory> factory;
    return factory;
}

std::shared_ptr<IExpressionEditorFactory>& expressionEditorSlot()
{
    static std::shared_ptr<IExpressionEditorFactory> factory;
    return factory;
}

}  // namespace

void SetExpressionEvaluatorFactory(std::shared_ptr<IExpressionEvaluatorFactory> AFactory)
{
    const QMutexLocker locker(&expressionRegistryLock());
    expressionEvaluatorSlot() = std::move(AFactory);
}

IExpressionEvaluatorFactory* ExpressionEvaluatorFactory()
{
    const QMutexLocker locker(&expressionRegistryLock());
    return expressionEvaluatorSlot().get();
}

std::unique_ptr<IExpressionEvaluator> CreateExpressionEvaluator()
{
    // The copy keeps the factory alive if another registration replaces it meanwhile, and lets it
    // run outside the lock, so a factory that calls back into these functions does not deadlock.
    std::shared_ptr<IExpressionEvaluatorFactory> factory;
    {
        const QMutexLocker locker(&expressionRegistryLock());
        factory = expressionEvaluatorSlot();
    }
    if (!factory)
        throw EExpressionEvaluatorUnavailable(
            QStringLiteral("No expression evaluator is registered"));
    return factory->CreateExpressionEvaluator();
}

void SetExpressionEditorFactory(std::shared_ptr<IExpressionEditorFactory> AFactory)
{
    const QMutexLocker locker(&expressionRegistryLock());
    expressionEditorSlot() = std::move(AFactory);
}

IExpressionEditorFactory* ExpressionEditorFactory()
{
    const QMutexLocker locker(&expressionRegistryLock());
    return expressionEditorSlot().get();
}

}  // namespace tb
