#pragma once

#include <QString>

namespace platform {

// The folder of the running executable, with a trailing '/'.
QString programFolder();

// An absolute path as a command-line argument names it: it starts with '/'
// and its second character is not '/'.
bool isDriveLetterPath(const QString& argument);

// A network path: it starts with "//".
bool isUncPath(const QString& argument);

} // namespace platform
