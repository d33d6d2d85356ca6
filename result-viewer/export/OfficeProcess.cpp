/*
 * Starts an office headless in a session and process group of its own, listening on the settings'
 * automation pipe with a profile of its own, and ends that whole group when killed or destroyed.
 * start builds the command line through arguments, points every standard stream at the null device
 * and stores the child's pid as the group id, which kill then signals. The free functions work out
 * and inspect the socket behind a pipe name.
 */
#include "OfficeProcess.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QUrl>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace tabrix {

OfficeProcess::OfficeProcess()
    : process_(std::make_unique<QProcess>())
{
}

OfficeProcess::~OfficeProcess()
{
    // Kills and then waits only while the child still runs; an office that already ended costs
    // nothing here.
    if (running()) {
        kill();
        waitForExit(5000);
    }
}

QStringList OfficeProcess::arguments(const OfficeSettings& settings)
{
    const QString profile
        = QUrl::fromLocalFile(QDir(settings.profileFolder).absolutePath()).toString(QUrl::FullyEncoded);
    return {QStringLiteral("--headless"), QStringLiteral("--invisible"), QStringLiteral("--norestore"),
        QStringLiteral("--nologo"), QStringLiteral("--nofirststartwizard"),
        QStringLiteral("-env:UserInstallation=") + profile,
        QStringLiteral("--accept=pipe,name=%1;urp;StarOffice.ComponentContext").arg(settings.pipeName)};
}

std::unique_ptr<OfficeProcess> OfficeProcess::start(const OfficeSettings& settings)
{
    std::unique_ptr<OfficeProcess> office(new OfficeProcess);
    QProcess& process = *office->process_;
    QDir().mkpath(settings.profileFolder);
    process.setProgram(settings.program);
    process.setArguments(arguments(settings));
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    // setsid in the child makes it leader of a new session and process group whose id equals its
    // pid, which is why the pid can serve as group_ below.
    process.setChildProcessModifier([] { ::setsid(); });
    process.start();
    // A start that has not begun within ten seconds is killed and reported as nullptr, so no
    // half-started child is left behind.
    if (!process.waitForStarted(10000)) {
        process.kill();
        return nullptr;
    }
    office->group_ = process.processId();
    return office;
}

bool OfficeProcess::running() const { return process_->state() != QProcess::NotRunning; }

bool OfficeProcess::waitForExit(int ms)
{
    if (!running())
        return true;
    return process_->waitForFinished(ms);
}

void OfficeProcess::kill()
{
    // The starter script hands over to the office's own processes, which
    // stay in the group made at the start.
    if (group_ > 0)
        ::kill(pid_t(-group_), SIGKILL);
    process_->kill();
}

QString OfficePipeSocketPath(const QString& pipeName)
{
    // The office's pipes are sockets in the temporary folder, named after
    // the user id and the pipe (the alternate folder when that one is not
    // writable).
    const QString folder = ::access("/tmp", W_OK) == 0 ? QStringLiteral("/tmp") : QStringLiteral("/var/tmp");
    // With user id 1000 and pipe "p1" this gives "/tmp/OSL_PIPE_1000_p1".
    return QStringLiteral("%1/OSL_PIPE_%2_%3").arg(folder).arg(::getuid()).arg(pipeName);
}

bool OfficePipeOwnedByOtherUser(const QString& pipeName)
{
    struct stat info { };
    const QByteArray path = QFile::encodeName(OfficePipeSocketPath(pipeName));
    // lstat looks at the entry itself rather than a link's target; no entry means no other owner,
    // so false.
    if (::lstat(path.constData(), &info) != 0)
        return false;
    return info.st_uid != ::getuid();
}

} // namespace tabrix
