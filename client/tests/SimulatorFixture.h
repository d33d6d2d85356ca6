#pragma once

#include "ClientTestSupport.h"

#include "sim/InstrumentServer.h"

#include <QObject>
#include <QStringList>

// The simulated instrument server in the test's process, on the ports of a
// test slot, without its clock tick.
inline sim::ServerOptions simulatorOptions(int slot, bool oneClient = false)
{
    sim::ServerOptions options;
    options.tethering = loopbackSettings(slot);
    options.managerText = QStringLiteral("Instrument Simulator");
    options.oneClient = oneClient;
    options.tickSeconds = 0;
    return options;
}

// The simulator's console lines, kept for the checks.
struct SimulatedServer {
    explicit SimulatedServer(const sim::ServerOptions& options)
        : server(options)
    {
        QObject::connect(&server, &sim::InstrumentServer::logLine, [this](const QString& line) { lines << line; });
        server.start();
    }
    qsizetype indexOf(const QString& line) const { return lines.indexOf(line); }

    sim::InstrumentServer server;
    QStringList lines;
};
