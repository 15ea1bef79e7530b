#pragma once
// A list of handlers raised with a profile (or null). Main thread.

#include <functional>
#include <map>

namespace tb {

class TConfigItem;

class TSettingsNotification {
public:
    using Handler = std::function<void(TConfigItem*)>;
    int Subscribe(Handler AHandler)
    {
        FHandlers.emplace(++FLastId, std::move(AHandler));
        return FLastId;
    }
    void Unsubscribe(int AId) { FHandlers.erase(AId); }
    void Notify(TConfigItem* AItem) const
    {
        const auto handlers = FHandlers;  // a handler may unsubscribe
        for (const auto& entry : handlers)
            entry.second(AItem);
    }

private:
    std::map<int, Handler> FHandlers;
    int FLastId = 0;
};

}  // namespace tb
