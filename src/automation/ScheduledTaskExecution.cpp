/*
 * Holds the one registered task execution object for the process and hands out shared ownership of
 * it.
 */
#include "automation/ScheduledTaskExecution.h"

namespace tb {

namespace {

// A static inside the function is made on first use, so it exists whenever registration happens.
std::shared_ptr<IScheduledTaskExecution>& Execution()
{
    static std::shared_ptr<IScheduledTaskExecution> execution;
    return execution;
}

}  // namespace

void SetScheduledTaskExecution(std::shared_ptr<IScheduledTaskExecution> AExecution)
{
    Execution() = std::move(AExecution);
}

std::shared_ptr<IScheduledTaskExecution> ScheduledTaskExecution()
{
    return Execution();
}

}  // namespace tb
