#pragma once

#include <QScopeGuard>

namespace platform {

// Runs a clean-up when the scope it guards is left, by a return or by an
// exception, unless dismiss() was called first:
//
//     ScopeGuard undo([&] { rollBack(); });
//     stepThatMayThrow();
//     undo.dismiss(); // done: nothing to undo
//
// The clean-up runs from a destructor, possibly while an exception unwinds,
// so it must not throw. This is Qt's scope guard under the platform's name.
template <class CleanUp> using ScopeGuard = QScopeGuard<CleanUp>;

} // namespace platform
