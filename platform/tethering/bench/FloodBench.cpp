// Times a connected session while an unpaired sender floods the server's
// manager port with commands: how long the session's sends take to be
// answered, against the same sends without the flood, and how quickly the
// server reads the flood.
#include "SessionFixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <cstdio>

using namespace tethering;
using namespace tethering_test;

namespace {

// The benchmark's slot in the tethering block of the test port table.
constexpr int kBenchSlot = 99;

// Milliseconds until `count` strings sent one after the other are answered.
double pings(TestSide& client, const TTetheringProfileInfo& server, const QString& prefix, int count)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < count; ++i) {
        const QString name = prefix + QString::number(i);
        client.profile->SendString(server, name, QStringLiteral("x"));
        if (!runLoopUntil([&] { return client.has(QStringLiteral("sent:%1:ok").arg(name)); }))
            return -1;
    }
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    TetheringSettings settings = settingsForSlot(kBenchSlot);
    TestSide server(settings, QStringLiteral("Instrument_Server_Mgr"), QStringLiteral("Instrument"));
    TestSide client(settings, QStringLiteral("TetheringManager1"), QStringLiteral("Client"));
    server.manager->SetEnabled(true);
    client.manager->SetEnabled(true);
    if (!connectSides(client, server)) {
        std::fprintf(stderr, "the session did not connect\n");
        return 1;
    }
    const TTetheringProfileInfo serverProfile = client.profile->ConnectedProfiles().value(0);
    constexpr int Pings = 5;
    const double quiet = pings(client, serverProfile, QStringLiteral("Quiet"), Pings);

    QTcpSocket flood;
    flood.connectToHost(QHostAddress::LocalHost, server.manager->ManagerPort());
    if (!flood.waitForConnected(kEventWaitCeilingMs)) {
        std::fprintf(stderr, "no link to the manager port\n");
        return 1;
    }
    const QByteArray one
        = QStringLiteral("TetheringDiscoverProfiles|127.0.0.1$%1|1~").arg(settings.managerPortLast).toUtf8();
    QByteArray burst;
    for (int i = 0; i < 200000; ++i)
        burst += one;
    QElapsedTimer flooding;
    flooding.start();
    flood.write(burst);
    const double busy = pings(client, serverProfile, QStringLiteral("Busy"), Pings);
    const bool drained = runLoopUntil([&] { return flood.bytesToWrite() == 0; });
    const double drainMs = double(flooding.nsecsElapsed()) / 1e6;

    std::printf("%d answered sends, quiet session:          %8.1f ms (%.1f ms each)\n", Pings, quiet, quiet / Pings);
    std::printf("%d answered sends, during the flood:       %8.1f ms (%.1f ms each)\n", Pings, busy, busy / Pings);
    std::printf("flood of %.1f MB (%d commands) taken in:  %8.1f ms (%.1f MB/s)%s\n", double(burst.size()) / 1048576.0,
        200000, drainMs, double(burst.size()) / 1048576.0 / (drainMs / 1000), drained ? "" : " (not drained)");
    return quiet < 0 || busy < 0 || !drained ? 1 : 0;
}
