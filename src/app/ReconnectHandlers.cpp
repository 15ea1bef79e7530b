/*
 * Keeps one process-wide list of callbacks and runs them in the order they were added. Object and
 * method bytes together identify an entry for adding and removing, while a serial number
 * identifies it during a run. Handlers may change the list from inside Run, which therefore works
 * by index and copies each call first. There is no locking.
 */
#include "app/ReconnectHandlers.h"

#include <QtCore/QPointer>

#include <algorithm>

namespace tb {

TReconnectHandlers& TReconnectHandlers::Instance()
{
    static TReconnectHandlers handlers;
    return handlers;
}

const TReconnectHandlers::Entry* TReconnectHandlers::Add(
    const void* AObject, const QByteArray& AMethod, std::function<void()> ACall)
{
    for (const Entry& e : FEntries) {
        if (e.Object == AObject && e.Method == AMethod)
            return nullptr;
    }
    FEntries.push_back({AObject, AMethod, std::move(ACall), FNextSerial++});
    // Points into the vector, so it is valid only until the list next changes.
    return &FEntries.back();
}

void TReconnectHandlers::Remove(const void* AObject, const QByteArray& AMethod)
{
    auto it = std::find_if(FEntries.begin(), FEntries.end(),
        [&](const Entry& e) { return e.Object == AObject && e.Method == AMethod; });
    if (it != FEntries.end())
        FEntries.erase(it);
}

const TReconnectHandlers::Entry* TReconnectHandlers::RegisterEvent(const TNotifyEvent& AHandler)
{
    if (!AHandler.Assigned())
        return nullptr;
    QPointer<QObject> component = AHandler.Component();
    // Remembers whether there was a component at all, because a null QPointer alone cannot tell a
    // destroyed one from an event that never had one.
    const bool hasComponent = AHandler.Component() != nullptr;
    return Instance().Add(
        AHandler.Object(), AHandler.Method(), [AHandler, component, hasComponent] {
            if (hasComponent && component.isNull())
                return;
            AHandler(nullptr);
        });
}

void TReconnectHandlers::UnregisterEvent(const TNotifyEvent& AHandler)
{
    Instance().Remove(AHandler.Object(), AHandler.Method());
}

void TReconnectHandlers::UnregisterObject(const void* AObject)
{
    auto& entries = Instance().FEntries;
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                      [AObject](const Entry& e) { return e.Object == AObject; }),
        entries.end());
}

int TReconnectHandlers::Count()
{
    return int(Instance().FEntries.size());
}

void TReconnectHandlers::Clear()
{
    Instance().FEntries.clear();
}

void TReconnectHandlers::Run(const std::function<void()>& AStep)
{
    TReconnectHandlers& self = Instance();
    if (self.FRunning)
        return;
    self.FRunning = true;
    // Clears the flag on every way out, so a handler that throws does not block later runs.
    struct Reset {
        bool& Flag;
        ~Reset() { Flag = false; }
    } reset{self.FRunning};
    size_t i = 0;
    // The size is read again on each pass, so a handler appended during the run is also called in
    // it.
    while (i < self.FEntries.size()) {
        const quint64 serial = self.FEntries[i].Serial;
        // A copy: the handler may change the list while it runs.
        const std::function<void()> call = self.FEntries[i].Call;
        call();
        if (AStep)
            AStep();
        // If the entry at index 0 with serial 1 removes itself, serial 2 moves to index 0. The
        // serials differ, so i stays 0 and that entry runs next. The check comes after AStep, so a
        // removal made there is covered too.
        if (i < self.FEntries.size() && self.FEntries[i].Serial == serial)
            ++i;
    }
}

}  // namespace tb
