/*
 * Gives the executable's folder with exactly one trailing '/', and tells the two kinds of absolute
 * argument apart by their leading slashes alone.
 */
#include "core/ProgramFolder.h"

#include <QCoreApplication>

namespace platform {

QString programFolder()
{
    QString folder = QCoreApplication::applicationDirPath();
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

bool isDriveLetterPath(const QString& argument)
{
    // "/x" counts as a drive-letter path and "//host" does not; an empty argument is neither.
    return argument.startsWith(u'/') && !argument.startsWith(QStringLiteral("//"));
}

bool isUncPath(const QString& argument) { return argument.startsWith(QStringLiteral("//")); }

} // namespace platform
