#pragma once
// Scope guards: state that must be put back when a block is left, written
// once beside the change instead of in every exit path. TScopeExit runs its
// action on every exit, TScopeFail only when an exception leaves the block.
// The action must not throw (it runs during unwinding); an exception it
// throws anyway is swallowed so that the first one is not lost.
// Thread: the thread that runs the block.

#include <exception>
#include <utility>

namespace tb {

template <typename F> class TScopeExit {
public:
    explicit TScopeExit(F action) : action_(std::move(action)) { }
    ~TScopeExit()
    {
        if (armed_)
            runQuietly();
    }
    TScopeExit(const TScopeExit&) = delete;
    TScopeExit& operator=(const TScopeExit&) = delete;

    // The block ended as planned; the action is not needed.
    void dismiss() { armed_ = false; }

protected:
    void runQuietly() noexcept
    {
        try {
            action_();
        } catch (...) {
        }
    }
    bool armed_ = true;

private:
    F action_;
};

template <typename F> class TScopeFail : private TScopeExit<F> {
public:
    explicit TScopeFail(F action)
        : TScopeExit<F>(std::move(action)), exceptions_(std::uncaught_exceptions())
    {
    }
    ~TScopeFail()
    {
        // A destructor run by a new exception sees one more in flight.
        if (std::uncaught_exceptions() <= exceptions_)
            this->dismiss();
    }
    using TScopeExit<F>::dismiss;

private:
    int exceptions_;
};

}  // namespace tb
