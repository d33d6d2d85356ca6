// Floods a server's manager port and reports what it costs: the session's
// answers and the server's intake, or the process's memory and how soon a
// genuine client gets through. The flood comes from senders on a thread of
// their own (on the system's sockets, so their bytes wait in the system's
// buffers), the server and the genuine clients live in this process.
//
//   tethering_flood_bench                 one unpaired link floods commands:
//                                         answered sends, quiet and during it
//   tethering_flood_bench slow-links      253 addresses x 16 links, each sends
//                                         65,000 bytes without a command end,
//                                         then a byte at a time
//   tethering_flood_bench datagrams       253 addresses send 65,000-byte
//                                         datagrams
//   tethering_flood_bench pairing         199 addresses send pairing requests
//                                         with fresh identifiers, 25,000 a
//                                         second in all
//
// The attack modes take [--seconds 15] [--rate 25000] [--password secret]
// [--ports 1] (the pairing requests of each sender name this many manager
// ports) [--hosts 199] (the pairing flood's sender addresses, up to
// several thousand in 127.0.0.0/8)
// and report the resident memory idle, at its peak during the flood, as the
// flood ends and 30 s later, and how long a genuine client took to pair,
// connect and receive an alarm during the flood and once it ended.
#include "FloodSenders.h"
#include "SessionFixture.h"

#include "core/ProcessMemory.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTimer>
#include <cstdio>
#include <memory>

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

int commandFlood()
{
    TetheringSettings settings = settingsForSlot(kBenchSlot);
    // The flooding link is read however fast it sends: the intake is measured.
    settings.maxUnauthenticatedCommandsPerSecond = 1000000;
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

struct AttackOptions {
    QString mode;
    int seconds = 15;
    int rate = 25000;
    QString password;
    int ports = 1;   // the pairing flood's requests name this many manager ports of their sender
    int hosts = 199; // the pairing flood's sender addresses
};

// A fresh client program (a new identifier each time) pairs with the server,
// connects, and the server's alarm reaches it: the milliseconds it took, or
// -1 when it did not happen within the wait ceiling.
double genuineClient(const TetheringSettings& settings, TestSide& server, const QString& password, int attempt)
{
    QElapsedTimer timer;
    timer.start();
    auto client = std::make_unique<TestSide>(settings, QStringLiteral("TetheringManager1"), QStringLiteral("Client"));
    client->passwordAnswer = password;
    client->manager->SetEnabled(true);
    bool ok = connectSides(*client, server);
    if (ok) {
        const QString alarm = QStringLiteral("sgAlarms%1").arg(attempt);
        TTetheringProfileInfo toClient;
        for (const TTetheringProfileInfo& p : server.profile->ConnectedProfiles()) {
            if (p.ManagerIdentifier == client->manager->Identifier())
                toClient = p;
        }
        ok = server.profile->SendString(toClient, alarm, QStringLiteral("Pressure high"))
            && runLoopUntil([&] { return client->has(QStringLiteral("resource:") + alarm); });
    }
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    // The client leaves as a program that ends does: unpaired, switched off.
    client->manager->SetEnabled(false);
    return ok ? ms : -1;
}

int attack(const AttackOptions& options)
{
    const TetheringSettings settings = programSettingsForSlot(kBenchSlot);
    TestSide server(settings, QStringLiteral("Instrument_Server_Mgr"), QStringLiteral("Instrument"));
    if (!options.password.isEmpty())
        server.manager->SetPassword(options.password);
    server.manager->SetEnabled(true);
    const quint16 port = server.manager->ManagerPort();
    runFor(1000);
    platform::releaseFreeMemory();
    const long idle = residentKiB();

    std::unique_ptr<FloodThread> flood;
    CommandFlood* commands = nullptr;
    if (options.mode == QLatin1String("slow-links")) {
        flood = std::make_unique<LinkFlood>(port, 2, 253, settings.maxIncomingLinksPerAddress,
            QByteArray("TetheringRequestPair|") + QByteArray(65000 - 21, 'x'));
    } else if (options.mode == QLatin1String("datagrams")) {
        flood = std::make_unique<DatagramFlood>(port, 2, 253, 65000, 1);
    } else if (options.mode == QLatin1String("pairing")) {
        const quint16 claimedPort = settings.managerPortLast;
        const int ports = options.ports;
        auto made = std::make_unique<CommandFlood>(
            port, 2, options.hosts, options.rate, [port, claimedPort, ports](int host, qint64 n) {
                return floodPairingRequest(host, n, quint16(claimedPort - n % ports), port);
            });
        commands = made.get();
        flood = std::move(made);
    } else {
        std::fprintf(stderr, "unknown mode %s\n", qPrintable(options.mode));
        return 2;
    }

    resetPeakResident();
    long peak = idle;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] { peak = qMax(peak, residentKiB()); });
    watch.start(20);
    QElapsedTimer flooding;
    flooding.start();
    flood->start();
    // Half the flood passes before the first attempt; attempts then follow
    // each other until it ends.
    runFor(options.seconds * 500);
    QList<double> during;
    while (flooding.elapsed() < options.seconds * 1000LL)
        during << genuineClient(settings, server, options.password, int(during.size()));
    const qint64 remaining = options.seconds * 1000LL - flooding.elapsed();
    if (remaining > 0)
        runFor(int(remaining));
    flood->stop();
    const double floodSeconds = double(flooding.elapsed()) / 1000.0;
    const long atEnd = residentKiB();
    const double after = genuineClient(settings, server, options.password, 99);
    runFor(30000);
    const long later = residentKiB();
    peak = qMax(peak, peakResidentKiB());

    const auto mib = [](long kib) { return double(kib) / 1024.0; };
    std::printf("flood: %s for %.0f s\n", qPrintable(options.mode), floodSeconds);
    if (commands)
        std::printf("commands sent: %lld (%.0f a second)\n", qint64(commands->sent.load()),
            double(commands->sent.load()) / floodSeconds);
    std::printf("resident MiB: idle %.1f, peak %.1f (+%.1f), at the end %.1f, 30 s later %.1f (+%.1f)\n", mib(idle),
        mib(peak), mib(peak - idle), mib(atEnd), mib(later), mib(later - idle));
    std::printf("peak bytes held for unauthenticated links: %.1f MiB\n",
        double(server.manager->PeakUnauthenticatedBytes()) / 1048576.0);
    QStringList attempts;
    for (double ms : std::as_const(during))
        attempts << (ms < 0 ? QStringLiteral("failed") : QString::number(ms / 1000.0, 'f', 1) + QStringLiteral(" s"));
    std::printf("genuine client during the flood: %s\n", qPrintable(attempts.join(QStringLiteral(", "))));
    std::printf("genuine client once it ended:    %s\n",
        after < 0 ? "failed" : qPrintable(QString::number(after / 1000.0, 'f', 1) + QStringLiteral(" s")));
    return after < 0 ? 1 : 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return commandFlood();
    AttackOptions options;
    options.mode = args.first();
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        if (args.at(i) == QLatin1String("--seconds"))
            options.seconds = qMax(1, args.at(i + 1).toInt());
        else if (args.at(i) == QLatin1String("--rate"))
            options.rate = qMax(1, args.at(i + 1).toInt());
        else if (args.at(i) == QLatin1String("--password"))
            options.password = args.at(i + 1);
        else if (args.at(i) == QLatin1String("--ports"))
            options.ports = qBound(1, args.at(i + 1).toInt(), 1000);
        else if (args.at(i) == QLatin1String("--hosts"))
            options.hosts = qBound(1, args.at(i + 1).toInt(), 60000);
    }
    return attack(options);
}
