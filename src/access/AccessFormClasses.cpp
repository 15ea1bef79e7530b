/*
 * Keeps the rights of window classes in a process-wide map and passes each new entry on to the
 * manager if one exists. Lookups ask the manager first and use the map only while there is none.
 */
#include "access/AccessFormClasses.h"

#include "access/UserAccessManager.h"

#include <map>

namespace tb {

namespace {

// The classes registered by the windows, kept for a manager made later.
std::map<QString, int>& RegisteredFormClasses()
{
    // Built on the first call, so registering from another file's static initialiser works too.
    static std::map<QString, int> classes;
    return classes;
}

}  // namespace

void RegisterAccessFormClass(const QString& AClassName, int ARight)
{
    RegisteredFormClasses()[AClassName] = ARight;
    if (TCustomUserAccessManager* manager = UserAccessManager())
        manager->AddRightForm(AClassName, ARight);
}

std::optional<int> AccessFormClassRight(const QString& AClassName)
{
    if (TCustomUserAccessManager* manager = UserAccessManager())
        return manager->FormRight(AClassName);
    const auto found = RegisteredFormClasses().find(AClassName);
    if (found == RegisteredFormClasses().end())
        return std::nullopt;
    return found->second;
}

const std::map<QString, int>& RegisteredAccessFormClasses()
{
    return RegisteredFormClasses();
}

}  // namespace tb
