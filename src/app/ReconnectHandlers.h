#pragma once
// The handlers the core runs after every reconnect of the main connection:
// parameterless methods bound to an object, each pair listed once. An
// object unregisters its handler before it is destroyed. GUI thread.

#include "foundation/NotifyEvent.h"

#include <QtCore/QByteArray>

#include <cstring>
#include <functional>
#include <vector>

namespace tb {

class TReconnectHandlers {
public:
    struct Entry {
        const void* Object;
        QByteArray Method;  // the member pointer's bytes: equal for the same method
        std::function<void()> Call;
        quint64 Serial;
    };

    template <class T> static const Entry* Register(T* AObject, void (T::*AMethod)())
    {
        return Instance().Add(AObject, Key(AMethod), [AObject, AMethod] { (AObject->*AMethod)(); });
    }
    template <class T> static void Unregister(T* AObject, void (T::*AMethod)())
    {
        Instance().Remove(AObject, Key(AMethod));
    }
    // The same for a method event (called with a null sender). An event
    // bound to a QObject is skipped once that object is destroyed.
    static const Entry* RegisterEvent(const TNotifyEvent& AHandler);
    static void UnregisterEvent(const TNotifyEvent& AHandler);
    // Removes every handler of AObject.
    static void UnregisterObject(const void* AObject);
    static int Count();
    // Runs every entry in list order, AStep after each; a run during a run
    // does nothing. An entry that removes itself does not make the run skip
    // the one that moved into its place.
    static void Run(const std::function<void()>& AStep = {});
    static void Clear();

private:
    template <class M> static QByteArray Key(M AMethod)
    {
        QByteArray bytes(int(sizeof(AMethod)), '\0');
        std::memcpy(bytes.data(), &AMethod, sizeof(AMethod));
        return bytes;
    }
    static TReconnectHandlers& Instance();
    const Entry* Add(const void* AObject, const QByteArray& AMethod, std::function<void()> ACall);
    void Remove(const void* AObject, const QByteArray& AMethod);

    std::vector<Entry> FEntries;
    quint64 FNextSerial = 1;
    bool FRunning = false;
};

template <class T>
const TReconnectHandlers::Entry* RegisterReconnectHandler(T* AObject, void (T::*AMethod)())
{
    return TReconnectHandlers::Register(AObject, AMethod);
}
template <class T> void UnregisterReconnectHandler(T* AObject, void (T::*AMethod)())
{
    TReconnectHandlers::Unregister(AObject, AMethod);
}
inline int ReconnectHandlerCount()
{
    return TReconnectHandlers::Count();
}
inline void RunReconnectHandlers(const std::function<void()>& AStep = {})
{
    TReconnectHandlers::Run(AStep);
}

}  // namespace tb
