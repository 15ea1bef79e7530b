#pragma once
// Call stacks for the exception log: the return addresses of the current
// thread, turned into lines by the symboliser the program sets at start
// (platform/libdw reads module, offset, function and source line). Capture is
// cheap; symbolising is done only when a stack is written.
// Any thread may capture and format its own TCallStack.

#include "foundation/Exception.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <cstdint>
#include <vector>

namespace tb {

// Turns return addresses (innermost first) into one line per frame.
using TCallStackSymbolizer = QStringList (*)(const std::vector<std::uintptr_t>& frames);

// Sets the symboliser every TCallStack::Lines() uses from then on; nullptr
// goes back to lines that give the addresses only ("#0 ??+0x... ?? [0x...]").
// Set it at start, before other threads write stacks.
void setCallStackSymbolizer(TCallStackSymbolizer symbolizer);

class TCallStack {
public:
    TCallStack() = default;

    // The stack of the calling thread; ASkip frames above the caller are
    // left out (0 = the caller of Capture is the first frame).
    static TCallStack Capture(int ASkip = 0);

    bool IsEmpty() const { return FFrames.empty(); }
    int Count() const { return int(FFrames.size()); }

    // One line per frame, innermost first, e.g.
    // "#3 tests_foundation+0x1a2b3 TLog::Write(QString const&)+0x4c (Log.cpp:120) [0x55d0c01a2b3]"
    // (see setCallStackSymbolizer).
    QStringList Lines() const;

private:
    std::vector<std::uintptr_t> FFrames;
};

// An error that remembers the call stack where it was raised, so that the
// exception log shows the raising site and not only the catching one.
class ETracedError : public tb::Exception {
public:
    explicit ETracedError(const QString& AMessage);
    const TCallStack& RaiseStack() const { return FStack; }

private:
    TCallStack FStack;
};

}  // namespace tb
