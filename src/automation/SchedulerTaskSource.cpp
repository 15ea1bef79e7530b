/*
 * Keeps one set of task callbacks for the whole program: a registration replaces it entirely, and
 * readers get a reference to the stored set.
 */
#include "automation/SchedulerTaskSource.h"

namespace tb {

namespace {

TSchedulerTaskSource& RegisteredSchedulerTaskSource()
{
    static TSchedulerTaskSource source;
    return source;
}

}  // namespace

void SetSchedulerTaskSource(TSchedulerTaskSource ASource)
{
    RegisteredSchedulerTaskSource() = std::move(ASource);
}

const TSchedulerTaskSource& SchedulerTaskSource()
{
    return RegisteredSchedulerTaskSource();
}

}  // namespace tb
