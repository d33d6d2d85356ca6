#pragma once

#include <functional>

namespace tabrix {

// Runs `call` on a thread of its own and waits at most `timeoutMs` for it.
// The calling thread keeps the application's windows painted meanwhile (it
// takes no user input, so nothing else starts underneath). Returns true when
// the call ended in time; an exception it threw is rethrown here. Returns
// false when it did not: `onTimeout` has then been run to make the call give
// up, and the call finishes on its own; everything it uses must therefore be
// owned by the call itself (captured by value or shared).
bool RunBounded(std::function<void()> call, int timeoutMs, const std::function<void()>& onTimeout);

} // namespace tabrix
