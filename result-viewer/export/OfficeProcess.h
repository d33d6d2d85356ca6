#pragma once

#include "OfficeSettings.h"

#include <QString>
#include <QStringList>
#include <memory>

class QProcess;

namespace tabrix {

// An office started headless, listening on the automation pipe of the
// settings with a profile of its own. It runs in a process group of its own,
// so that it can be ended with every process it started.
class OfficeProcess {
public:
    // Starts the office; nullptr when the program cannot be started (not
    // found, not executable).
    static std::unique_ptr<OfficeProcess> start(const OfficeSettings& settings);
    ~OfficeProcess(); // ends the office when it still runs

    OfficeProcess(const OfficeProcess&) = delete;
    OfficeProcess& operator=(const OfficeProcess&) = delete;

    bool running() const;
    // Waits at most `ms` for the office to end; true when it has.
    bool waitForExit(int ms);
    // Ends the whole process group at once.
    void kill();
    // The process group the office runs in.
    qint64 processGroup() const { return group_; }

    // The command line an office gets for the settings.
    static QStringList arguments(const OfficeSettings& settings);

private:
    OfficeProcess();
    std::unique_ptr<QProcess> process_;
    qint64 group_ = 0;
};

// The socket through which the office's automation pipe of that name is
// reached on this system, and whether someone other than this user made it
// (then it is not this user's office and must not be used).
QString OfficePipeSocketPath(const QString& pipeName);
bool OfficePipeOwnedByOtherUser(const QString& pipeName);

} // namespace tabrix
