#include "app/ReconnectHandlers.h"

const void* TReconnectHandlers::Register(const TNotifyEvent& AHandler)
{
    if (!AHandler.Assigned())
        return nullptr;
    Prune();
    for (const auto& entry : FEntries)
        if (entry->Handler == AHandler)
            return nullptr;
    auto entry = std::make_shared<Entry>();
    entry->Handler = AHandler;
    entry->Component = AHandler.Component();
    entry->HasComponent = AHandler.Component() != nullptr;
    FEntries << entry;
    return entry.get();
}

void TReconnectHandlers::Unregister(const TNotifyEvent& AHandler)
{
    FEntries.removeIf(
        [&](const std::shared_ptr<Entry>& AEntry) { return AEntry->Handler == AHandler; });
}

int TReconnectHandlers::Count()
{
    Prune();
    return int(FEntries.size());
}

void TReconnectHandlers::RunAll(const std::function<void()>& AAfterEach)
{
    // A handler may add or remove handlers: walk a copy.
    const QList<std::shared_ptr<Entry>> entries = FEntries;
    for (const auto& entry : entries) {
        if (entry->HasComponent && entry->Component.isNull())
            continue;
        if (!FEntries.contains(entry))
            continue;
        entry->Handler(nullptr);
        if (AAfterEach)
            AAfterEach();
    }
}

void TReconnectHandlers::Prune()
{
    FEntries.removeIf([](const std::shared_ptr<Entry>& AEntry) {
        return AEntry->HasComponent && AEntry->Component.isNull();
    });
}

TReconnectHandlers& ReconnectHandlers()
{
    static TReconnectHandlers list;
    return list;
}
