#pragma once
// Classes with one shared instance each. TSingleton::GetInstance<T>() gives
// the instance of exactly class T, made on first request and kept in one
// registry until FreeAllSingletons; a subclass of T gets its own. An
// instance flagged for reinitialisation (at creation, by ReinitAll) runs its
// Reinit at its next request. Any thread may ask; requests are serialised.

#include "foundation/KqObject.h"

#include <memory>
#include <mutex>
#include <typeinfo>
#include <vector>

namespace tb {

class TSingleton : public TKqObject {
public:
    ~TSingleton() override = default;

    template <class T> static T& GetInstance()
    {
        static_assert(std::is_base_of_v<TSingleton, T>);
        std::lock_guard guard(Lock());
        TSingleton* found = Find(typeid(T));
        if (!found) {
            found = new T();
            Register(found);
        }
        if (found->FNeedReinit)
            found->Reinit();
        return static_cast<T&>(*found);
    }

    // Flags every instance: each reinitialises at its next request.
    static void ReinitAll();
    bool NeedReinit() const { return FNeedReinit; }

protected:
    TSingleton() = default;
    // Reloads the instance's state; the base clears the flag, so an override
    // calls it.
    virtual void Reinit() { FNeedReinit = false; }

private:
    friend void FreeAllSingletons();
    static std::recursive_mutex& Lock();
    static TSingleton* Find(const std::type_info& AType);
    static void Register(TSingleton* AInstance);

    bool FNeedReinit = true;
};

// Frees every instance (the core's shut-down); later requests make new ones.
void FreeAllSingletons();

// A counter that suppresses change handling while above 0.
struct TSkipChange {
    int FSkipChange = 0;

    void DisableUpdate() { ++FSkipChange; }
    void EnableUpdate()
    {
        if (FSkipChange > 0)
            --FSkipChange;
    }
    bool CanUpdate() const { return FSkipChange == 0; }
};

}  // namespace tb
