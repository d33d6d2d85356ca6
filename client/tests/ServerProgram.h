#pragma once

#include "ClientTestSupport.h"

#include "testing/TestPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

// The instrument server program, built beside the tests.
inline QString serverProgramPath() { return testing_support::binDir() + QStringLiteral("/instrument-server"); }

// The server program on the ports of a test slot, started, steered through
// its console, killed and started again as a user would.
struct ServerProgram {
    explicit ServerProgram(int slot, QString managerText = QStringLiteral("Bench Instrument"))
        : ports(loopbackSettings(slot))
        , text(std::move(managerText))
    {
    }
    ~ServerProgram()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    static bool built() { return QFileInfo::exists(serverProgramPath()); }

    // Started and listening (its console names its manager port).
    bool start()
    {
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(serverProgramPath(),
            {QStringLiteral("--manager-ports"),
                QStringLiteral("%1-%2").arg(ports.managerPortFirst).arg(ports.managerPortLast),
                QStringLiteral("--profile-ports"),
                QStringLiteral("%1-%2").arg(ports.profilePortFirst).arg(ports.profilePortLast),
                QStringLiteral("--listen"), QStringLiteral("127.0.0.1"), QStringLiteral("--text"), text,
                QStringLiteral("--settings"), QDir::temp().filePath(QStringLiteral("no-such-tethering.ini"))});
        if (!process.waitForStarted(kEventWaitCeilingMs))
            return false;
        output.clear();
        return waitForOutput("manager port") && process.state() == QProcess::Running;
    }
    // A line typed at its console.
    void command(const char* line)
    {
        process.write(line);
        process.write("\n");
    }
    // Waits for its console to show `line` (output read so far included).
    bool waitForOutput(const char* line)
    {
        return QTest::qWaitFor(
                   [&] {
                       output += process.readAll();
                       return output.contains(line) || process.state() != QProcess::Running;
                   },
                   kEventWaitCeilingMs)
            && output.contains(line);
    }
    // As a user at its console ends it.
    void quit()
    {
        command("quit");
        if (!process.waitForFinished(kEventWaitCeilingMs))
            process.kill();
    }
    // As kill -9: no shutdown announcement, no disconnect.
    void killHard()
    {
        process.kill();
        process.waitForFinished(60000);
    }

    tethering::TetheringSettings ports;
    QString text;
    QProcess process;
    QByteArray output;
};
