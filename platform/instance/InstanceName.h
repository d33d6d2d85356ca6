#pragma once

#include <QString>

namespace platform {

// The name one program path runs under: the canonical path of the
// executable, upper-cased, with every '/' replaced by '_'. Two copies in
// different folders get different names; the same path typed in another
// letter case gets the same name.
QString instanceNameForPath(const QString& executablePath);

// The running executable's path, read before any application object exists.
QString currentExecutablePath();

// The folder that holds the instance markers and hand-over sockets: the
// environment's SUITE_RUNTIME_DIR when set (tests use a private one), else
// the user's runtime folder, else a folder of the user's own in the temporary
// folder. It is created, readable by the user only, when missing.
QString instanceRuntimeDir();

} // namespace platform
