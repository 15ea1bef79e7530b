#pragma once
// Waiting in tests on a condition, not for a fixed time: on a loaded machine
// a thread, a process or a server may take far longer than usual to get
// somewhere, and a wait that ends as soon as the condition holds costs
// nothing on a quiet one. The Spin forms run the calling thread's events
// meanwhile (call them on the thread whose events should run, usually the
// main thread); WaitUntil only sleeps between two looks.

#include <functional>

namespace tb::test {

// How long a wait on something that must happen lasts at most: long, since
// it runs out only when the test fails anyway.
constexpr int kWaitMs = 30000;

// True as soon as the condition holds, false when the time is up first.
bool WaitUntil(const std::function<bool()>& condition, int milliseconds = kWaitMs);
// The same, running events and deferred deletes between two looks.
bool SpinUntil(const std::function<bool()>& condition, int milliseconds = kWaitMs);
// Runs events for the time: for checks that something does not happen in it.
void SpinFor(int milliseconds);

}  // namespace tb::test
