/*
 * Reads the office lock file beside a document and decides whether it was left by an ended office
 * of this user. The lock's fields are parsed with backslash escapes, its login and host are
 * compared with this process's, and the document is checked for a POSIX record lock or an open
 * descriptor under /proc. ReadOfficeLock only parses; LeftByEndedOfficeOfThisUser combines the
 * checks.
 */
#include "OfficeLockFile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QStringList>
#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

namespace tabrix {

namespace {

// A lock file holds one short line; anything longer is not one.
constexpr qint64 kMaxLockFileBytes = 64 * 1024;

QStringList lockFields(const QString& line)
{
    // Starts with one empty field, so an empty line yields one empty field and fields.value()
    // gives empty strings for fields that are absent.
    QStringList fields(1);
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        // A backslash on the last character is kept as text. For example `a\,b,c;x` gives "a,b"
        // and "c".
        if (c == u'\\' && i + 1 < line.size())
            fields.back() += line[++i];
        else if (c == u',')
            fields.append(QString());
        else if (c == u';')
            break;
        else
            fields.back() += c;
    }
    return fields;
}

QString thisLogin()
{
    // The login of the effective user; empty when it has no passwd entry, which then never equals
    // a lock's non-empty login.
    if (const passwd* entry = ::getpwuid(::geteuid()))
        return QString::fromLocal8Bit(entry->pw_name);
    return QString();
}

// Host names compare without regard to case, a bare name equal to the same
// name with its domain.
bool sameHost(const QString& a, const QString& b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    // Either a full match or equal first labels: "host1" and "HOST1.lan" match.
    return a.compare(b, Qt::CaseInsensitive) == 0
        || a.section(u'.', 0, 0).compare(b.section(u'.', 0, 0), Qt::CaseInsensitive) == 0;
}

bool lockedByAnotherProcess(const QString& document)
{
    const int fd = ::open(QFile::encodeName(document).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // F_GETLK reports a lock that would block a write lock; POSIX leaves out this process's own
    // locks. A file that cannot be opened counts as not locked.
    struct flock probe { };
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    const bool locked = ::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
    ::close(fd);
    return locked;
}

bool openInSomeProcess(const QString& document)
{
    // Compared with the /proc/<pid>/fd link targets, which are canonical paths; a missing file
    // gives an empty path and counts as not open.
    const QString canonical = QFileInfo(document).canonicalFilePath();
    if (canonical.isEmpty())
        return false;
    QDirIterator processes(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (processes.hasNext()) {
        const QString process = processes.next();
        bool numeric = false;
        // Only directories with numeric names are processes.
        QFileInfo(process).fileName().toLongLong(&numeric);
        if (!numeric)
            continue;
        // A process whose fd directory cannot be read lists nothing, so it counts as not holding
        // the document.
        QDirIterator handles(process + QStringLiteral("/fd"), QDir::Files | QDir::System | QDir::NoDotAndDotDot);
        while (handles.hasNext())
            if (QFile::symLinkTarget(handles.next()) == canonical)
                return true;
    }
    return false;
}

} // namespace

QString OfficeLockPath(const QString& document)
{
    const QFileInfo info(document);
    // For example "/data/out.xls" gives "/data/.~lock.out.xls#".
    return info.absoluteDir().filePath(QStringLiteral(".~lock.") + info.fileName() + u'#');
}

std::optional<OfficeLock> ReadOfficeLock(const QString& document)
{
    QFile file(OfficeLockPath(document));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The read is capped at kMaxLockFileBytes, and trimmed drops the line's trailing newline.
    const QStringList fields = lockFields(QString::fromUtf8(file.read(kMaxLockFileBytes)).trimmed());
    OfficeLock lock;
    lock.path = file.fileName();
    lock.userName = fields.value(0).trimmed();
    lock.login = fields.value(1).trimmed();
    lock.host = fields.value(2).trimmed();
    return lock;
}

bool DocumentHeldOpen(const QString& document)
{
    return lockedByAnotherProcess(document) || openInSomeProcess(document);
}

bool LeftByEndedOfficeOfThisUser(const OfficeLock& lock, const QString& document)
{
    // The costly open-handle check, which walks /proc, runs only when the login and host already
    // match; the non-empty test keeps a lock without a login from ever matching.
    return !lock.login.isEmpty() && lock.login == thisLogin() && sameHost(lock.host, QSysInfo::machineHostName())
        && !DocumentHeldOpen(document);
}

} // namespace tabrix
