/*
 * Resolves the test folders from environment variables, falling back to a build-time default or to
 * a folder beside the test binary.
 */
#include "testing/TestPaths.h"

#include <QCoreApplication>
#include <QDir>

namespace testing_support {

QString sourceDir()
{
    QString dir = qEnvironmentVariable("SUITE_SOURCE_DIR");
    return dir.isEmpty() ? QStringLiteral(SUITE_SOURCE_DIR_DEFAULT) : dir;
}

QString sourcePath(const QString& relative) { return QDir(sourceDir()).filePath(relative); }

QString binDir()
{
    QString dir = qEnvironmentVariable("SUITE_BIN_DIR");
    if (!dir.isEmpty())
        return dir;
    // Without SUITE_BIN_DIR, the bin folder beside the executable's own folder, made absolute.
    return QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin")).absolutePath();
}

} // namespace testing_support
