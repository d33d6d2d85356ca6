#pragma once

#include <utility>

namespace platform {

// Runs a clean-up when the scope it guards is left, by a return or by an
// exception, unless dismiss() was called first:
//
//     ScopeGuard undo([&] { rollBack(); });
//     stepThatMayThrow();
//     undo.dismiss(); // done: nothing to undo
//
// The clean-up runs from a destructor, possibly while an exception unwinds,
// so it must not throw.
template <class CleanUp> class [[nodiscard]] ScopeGuard {
public:
    explicit ScopeGuard(CleanUp cleanUp)
        : cleanUp_(std::move(cleanUp))
    {
    }
    ~ScopeGuard()
    {
        if (active_)
            cleanUp_();
    }
    ScopeGuard(const ScopeGuard&) = delete;
    ScopeGuard& operator=(const ScopeGuard&) = delete;
    ScopeGuard(ScopeGuard&&) = delete;
    ScopeGuard& operator=(ScopeGuard&&) = delete;

    // The guarded step succeeded: the clean-up is not run.
    void dismiss() noexcept { active_ = false; }

private:
    CleanUp cleanUp_;
    bool active_ = true;
};

} // namespace platform
