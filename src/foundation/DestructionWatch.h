#pragma once
// Watches QObjects for their destruction on behalf of an event list, so the
// list can drop the events of an object that goes away. Same thread as the
// list that owns it.

#include <QtCore/QList>
#include <QtCore/QObject>

#include <functional>

namespace tb {

class TDestructionWatch {
public:
    // AOnDestroyed runs (on the destroyed object's thread) while a watched
    // object is being destroyed; the watch of that object ends with it.
    TDestructionWatch(QObject* AContext, std::function<void(QObject*)> AOnDestroyed);
    ~TDestructionWatch();
    TDestructionWatch(const TDestructionWatch&) = delete;
    TDestructionWatch& operator=(const TDestructionWatch&) = delete;

    void Watch(QObject* AObject);  // once per object, however often asked
    void Unwatch(QObject* AObject);

private:
    QObject* FContext;
    std::function<void(QObject*)> FOnDestroyed;
    QList<QObject*> FWatched;
    QList<QMetaObject::Connection> FConnections;
};

}  // namespace tb
