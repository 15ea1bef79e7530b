/*
 * Keeps the instances in one registry that GetInstance searches and extends while holding the
 * lock. Find, Register and Registry take no lock themselves, so their callers must hold it.
 */
#include "foundation/Singleton.h"

namespace tb {

namespace {

// Allocated once and not deleted, so it stays usable while static objects are being destroyed.
std::vector<std::unique_ptr<TSingleton>>& Registry()
{
    static auto* registry = new std::vector<std::unique_ptr<TSingleton>>;
    return *registry;
}

}  // namespace

// Recursive, because a constructor or Reinit running inside GetInstance may request another
// singleton on the same thread.
std::recursive_mutex& TSingleton::Lock()
{
    static auto* lock = new std::recursive_mutex;
    return *lock;
}

TSingleton* TSingleton::Find(const std::type_info& AType)
{
    for (const auto& instance : Registry()) {
        if (typeid(*instance) == AType)
            return instance.get();
    }
    return nullptr;
}

void TSingleton::Register(TSingleton* AInstance)
{
    Registry().emplace_back(AInstance);
}

void TSingleton::ReinitAll()
{
    std::lock_guard guard(Lock());
    for (const auto& instance : Registry())
        instance->FNeedReinit = true;
}

void FreeAllSingletons()
{
    std::vector<std::unique_ptr<TSingleton>> taken;
    {
        std::lock_guard guard(TSingleton::Lock());
        taken.swap(Registry());
    }
    // Freed last to first, outside the lock: a destructor may ask for
    // another instance.
    while (!taken.empty())
        taken.pop_back();
}

}  // namespace tb
