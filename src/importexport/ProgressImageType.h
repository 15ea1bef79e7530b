#pragma once
// The kinds of the lines of a progress detail log (added, modified,
// skipped, failed ...): the engine reports its steps with them and the
// progress window (ui/ProgressListInfo.h) draws each with its icon. The
// value is the icon's index. Any thread.

namespace tb {

enum class TProgressImageType {
    piNone,
    piInfo,
    piAdded,
    piModifed,
    piSkipped,
    piWarning,
    piError,
    piReplaced,
    piCleared,
    piDeleted,
    piEnter,
    piExit
};

}  // namespace tb
