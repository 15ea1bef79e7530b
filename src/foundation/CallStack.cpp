/*
 * Records raw return addresses and turns them into text only when Lines is called, through one
 * process-wide function pointer. Capture does not touch that pointer, so a stack taken before the
 * symboliser is set is still formatted by whichever one is current when its lines are asked for.
 */
#include "foundation/CallStack.h"

#include <execinfo.h>

#include <atomic>

namespace tb {

namespace {

constexpr int kMaxFrames = 128;

std::atomic<TCallStackSymbolizer> symbolizer{nullptr};

// Without a symboliser a frame still shows its address, in the same form.
QStringList addressLines(const std::vector<std::uintptr_t>& frames)
{
    QStringList lines;
    for (size_t i = 0; i < frames.size(); ++i) {
        const QString address = QString::number(quint64(frames[i]), 16);
        lines << QStringLiteral("#%1 ??+0x%2 ?? [0x%2]").arg(int(i)).arg(address);
    }
    return lines;
}

}  // namespace

void setCallStackSymbolizer(TCallStackSymbolizer newSymbolizer)
{
    symbolizer.store(newSymbolizer);
}

TCallStack TCallStack::Capture(int ASkip)
{
    void* frames[kMaxFrames];
    // Deeper stacks lose their outermost frames; the innermost ones are kept.
    const int count = backtrace(frames, kMaxFrames);
    TCallStack stack;
    // Frame 0 is Capture itself.
    for (int i = 1 + (ASkip > 0 ? ASkip : 0); i < count; ++i)
        stack.FFrames.push_back(reinterpret_cast<std::uintptr_t>(frames[i]));
    return stack;
}

QStringList TCallStack::Lines() const
{
    if (FFrames.empty())
        return {};
    // Loaded once, so that the test and the call below use the same pointer even if another thread
    // stores a new one in between.
    const TCallStackSymbolizer symbolize = symbolizer.load();
    return symbolize ? symbolize(FFrames) : addressLines(FFrames);
}

ETracedError::ETracedError(const QString& AMessage)
    : tb::Exception(AMessage), FStack(TCallStack::Capture())
{
}

}  // namespace tb
