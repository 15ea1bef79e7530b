#pragma once
// Method events: a method bound to its object, compared by object and method
// the way event lists need (add once, find again, remove). When the object is
// a QObject the event knows it as its "component", so lists can drop the
// event when that object is destroyed.
//
// A TMethodEvent is a value; copying and calling it is thread-safe as far as
// the bound object allows. The lists that hold events say their own threads.

#include <QtCore/QByteArray>
#include <QtCore/QObject>

#include <atomic>
#include <cstdint>
#include <functional>
#include <type_traits>
#include <utility>

namespace tb {

template <typename... Args> class TMethodEvent {
public:
    TMethodEvent() = default;

    template <class T> TMethodEvent(T* AObject, void (T::*AMethod)(Args...))
    {
        if (!AObject || !AMethod)
            return;
        FObject = AObject;
        FMethod = QByteArray(reinterpret_cast<const char*>(&AMethod), sizeof(AMethod));
        FCall = [AObject, AMethod](
                    Args... args) { (AObject->*AMethod)(std::forward<Args>(args)...); };
        if constexpr (std::is_base_of_v<QObject, T>)
            FComponent = AObject;
    }

    // An event made of a function, owned by AContext (may be null). Every
    // call of FromFunction gives a distinct event.
    static TMethodEvent FromFunction(QObject* AContext, std::function<void(Args...)> AFunction)
    {
        static std::atomic<std::uint64_t> counter{0};
        TMethodEvent event;
        if (!AFunction)
            return event;
        const std::uint64_t id = ++counter;
        event.FObject = AContext;
        event.FMethod = QByteArray("fn:") + QByteArray::number(quint64(id));
        event.FCall = std::move(AFunction);
        event.FComponent = AContext;
        return event;
    }

    bool Assigned() const { return bool(FCall); }
    const void* Object() const { return FObject; }
    QObject* Component() const { return FComponent; }
    // The method's identity, equal for events made of the same method.
    const QByteArray& Method() const { return FMethod; }

    void operator()(Args... AArgs) const
    {
        if (FCall)
            FCall(std::forward<Args>(AArgs)...);
    }

    friend bool operator==(const TMethodEvent& A, const TMethodEvent& B)
    {
        return A.FObject == B.FObject && A.FMethod == B.FMethod;
    }

private:
    const void* FObject = nullptr;
    QByteArray FMethod;  // identity of the method (its pointer's bytes)
    std::function<void(Args...)> FCall;
    QObject* FComponent = nullptr;
};

// The classic event: a method taking the sender.
using TNotifyEvent = TMethodEvent<QObject*>;

}  // namespace tb
