#pragma once

#include "tethering/ExchangeConstants.h"
#include "tethering/TetheringSettings.h"

#include <QString>
#include <QStringList>

namespace sim {

// How the simulated server runs: its tethering settings and the exchange
// constants (from "Tethering.ini" when present), then the command line.
struct ServerOptions {
    tethering::TetheringSettings tethering;
    tethering::ExchangeConstants exchange = tethering::ExchangeConstants::defaults();
    QString managerText = QStringLiteral("Instrument Simulator");
    QStringList instrumentTypes{QStringLiteral("itVantor"), QStringLiteral("itOrvex")};
    bool oneClient = false;
    bool askPassword = true;
    int tickSeconds = 60; // DateTime to connected clients; 0: never
    bool helpRequested = false;
};

// Parses the arguments (without the program name). Throws
// platform::Exception with a usage hint on a bad argument.
ServerOptions parseServerOptions(const QStringList& arguments);

QString serverUsage();

} // namespace sim
