// Test support: runs a call that might hang on a thread of its own, so that a test fails
// instead of hanging with it.
#pragma once
#include <functional>

// True when the call ended within the time. A call still running then is left behind
// (detached): whatever it captures must outlive the test, so capture shared or static state.
bool ends_within(std::function<void()> call, int timeout_ms);
