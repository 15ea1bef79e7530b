/*
 * Keeps two parallel lists, the watched objects and their connections, so that an index found in
 * one serves the other; both must change together.
 */
#include "foundation/DestructionWatch.h"

namespace tb {

TDestructionWatch::TDestructionWatch(QObject* AContext, std::function<void(QObject*)> AOnDestroyed)
    : FContext(AContext), FOnDestroyed(std::move(AOnDestroyed))
{
}

TDestructionWatch::~TDestructionWatch()
{
    // The connected lambdas hold this, so none may outlive the watch.
    for (const auto& connection : FConnections)
        QObject::disconnect(connection);
}

void TDestructionWatch::Watch(QObject* AObject)
{
    if (!AObject || FWatched.contains(AObject))
        return;
    FWatched.append(AObject);
    FConnections.append(QObject::connect(
        AObject, &QObject::destroyed, FContext,
        [this, AObject] {
            // The entry goes first, so the callback finds the object no longer watched.
            Unwatch(AObject);
            FOnDestroyed(AObject);
        },
        Qt::DirectConnection));
}

void TDestructionWatch::Unwatch(QObject* AObject)
{
    const qsizetype at = FWatched.indexOf(AObject);
    if (at < 0)
        return;
    QObject::disconnect(FConnections[at]);
    FConnections.removeAt(at);
    FWatched.removeAt(at);
}

}  // namespace tb
