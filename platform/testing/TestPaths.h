#pragma once

#include <QString>

namespace testing_support {

// The repository's root folder, for fixtures and samples kept in the tree.
QString sourceDir();
// A file under the repository's root.
QString sourcePath(const QString& relative);
// The folder where the build puts the programs.
QString binDir();

} // namespace testing_support
