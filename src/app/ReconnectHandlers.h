#pragma once
// The handlers that open windows and frames register to be run after every
// reconnect of the main connection, in the order they were added. A handler
// whose object was destroyed is dropped. Main thread.

#include "foundation/NotifyEvent.h"

#include <QtCore/QList>
#include <QtCore/QPointer>

class TReconnectHandlers {
public:
    // Null when the handler is listed already, else the entry's identity.
    const void* Register(const TNotifyEvent& AHandler);
    void Unregister(const TNotifyEvent& AHandler);
    int Count();
    // Runs every live handler in list order; AAfterEach runs after each one.
    void RunAll(const std::function<void()>& AAfterEach = {});

private:
    struct Entry {
        TNotifyEvent Handler;
        QPointer<QObject> Component;  // null when the handler has no QObject
        bool HasComponent = false;
    };
    void Prune();
    QList<std::shared_ptr<Entry>> FEntries;
};

TReconnectHandlers& ReconnectHandlers();
