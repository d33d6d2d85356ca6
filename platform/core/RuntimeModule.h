#pragma once

#include <QLibrary>
#include <QString>
#include <initializer_list>

namespace platform {

// A module of the suite loaded at run time (a part that brings large system
// libraries with it and is needed only by some uses of a program): looked for
// in the program's folder, then in the build's, where tests run from. The
// library stays loaded for the process's life. Returns the library, with
// every named symbol resolvable, or nullptr.
QLibrary* loadRuntimeModule(const QString& name, std::initializer_list<const char*> symbols);

} // namespace platform
