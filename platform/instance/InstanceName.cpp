/*
 * Derives the name an instance runs under from its executable path, and picks the folder for
 * instance files. That folder is created readable by the owner only when missing, and a
 * per-process folder is used when the chosen one belongs to another user.
 */
#include "instance/InstanceName.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <unistd.h>

namespace platform {

QString instanceNameForPath(const QString& executablePath)
{
    QFileInfo info(executablePath);
    QString path = info.canonicalFilePath();
    // A path that does not exist has no canonical form, so its absolute form is used instead.
    if (path.isEmpty())
        path = info.absoluteFilePath();
    return path.toUpper().replace(u'/', u'_');
}

// The canonical path resolves the /proc/self/exe link to the running binary, or gives an empty
// text if it cannot be resolved.
QString currentExecutablePath() { return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath(); }

QString instanceRuntimeDir()
{
    QString dir = qEnvironmentVariable("SUITE_RUNTIME_DIR");
    if (dir.isEmpty())
        dir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (dir.isEmpty() || !QFileInfo(dir).isDir())
        dir = QDir::tempPath() + QStringLiteral("/suite-instances-%1").arg(getuid());
    if (!QFileInfo(dir).isDir()) {
        QDir().mkpath(dir);
        QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // A folder that someone else made cannot be trusted with the sockets;
    // this process then runs on its own.
    if (QFileInfo(dir).ownerId() != getuid()) {
        // Adding the process id gives this process a folder no other process shares.
        dir = QDir::tempPath() + QStringLiteral("/suite-instances-%1-%2").arg(getuid()).arg(getpid());
        QDir().mkpath(dir);
        QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    return dir;
}

} // namespace platform
