/*
 * Explains, after a store has failed, why it did, by probing the file system in a fixed order:
 * write and search permission on the folder, a folder in the file's place, permission on an
 * existing file, free room, then an office lock file. The first check that matches gives the
 * phrase; none gives an empty string.
 */
#include "SaveFailure.h"

#include "OfficeLockFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/statvfs.h>
#include <unistd.h>

namespace tabrix {

namespace {

// Room left on the disk of the folder for this user; -1 when unknown.
qint64 bytesFree(const QString& folder)
{
    struct statvfs disk { };
    if (::statvfs(QFile::encodeName(folder).constData(), &disk) != 0)
        return -1;
    // f_bavail counts the blocks free to unprivileged users; multiplied by the fragment size it
    // gives bytes.
    return qint64(disk.f_bavail) * qint64(disk.f_frsize);
}

bool writable(const QString& path, int mode) { return ::access(QFile::encodeName(path).constData(), mode) == 0; }

// Names whatever the lock holds: " (user on host)", " (user)", " (on host)", or nothing when it
// names neither.
QString heldBy(const OfficeLock& lock)
{
    const QString user = lock.user();
    if (!user.isEmpty() && !lock.host.isEmpty())
        return QStringLiteral(" (%1 on %2)").arg(user, lock.host);
    if (!user.isEmpty())
        return QStringLiteral(" (%1)").arg(user);
    if (!lock.host.isEmpty())
        return QStringLiteral(" (on %1)").arg(lock.host);
    return QString();
}

} // namespace

QString SaveFailureReason(const QString& path, qint64 bytesNeeded)
{
    const QFileInfo target(path);
    const QString folder = target.absolutePath();
    // Creating or replacing an entry needs both write and search permission on the folder, hence
    // both bits.
    if (!writable(folder, W_OK | X_OK))
        return QStringLiteral("you have no permission to write in the folder \"%1\"")
            .arg(QDir::toNativeSeparators(folder));
    if (target.isDir())
        return QStringLiteral("a folder of that name is in the way");
    if (target.exists() && !writable(target.absoluteFilePath(), W_OK))
        return QStringLiteral("you have no permission to replace the file");
    // When the free room cannot be read (-1), the disk is never reported full.
    if (const qint64 room = bytesFree(folder); room >= 0 && room < bytesNeeded)
        return QStringLiteral("the disk is full");
    if (const std::optional<OfficeLock> lock = ReadOfficeLock(target.absoluteFilePath()))
        return QStringLiteral("the file is open in another program%1; close it there and save again")
            .arg(heldBy(*lock));
    return QString();
}

} // namespace tabrix
