// Weighs what the simulated server does with long streams from its clients:
// this process runs the server; each case starts client processes that
// discover, pair, connect and upload one stream each, then end. Meanwhile
// the server process watches a timer ticking every 10 ms and its peak
// resident memory over what it held before the case (growth, as a multiple
// of the bytes sent). The longest gap between two ticks is the longest
// stall of the event loop as a user sees it; on a busy machine it also
// holds the time the process waited for a processor, so the largest
// processor time the loop spent between two ticks is shown beside it.
//
// Cases: a schedule table of that many MiB (a header, rows, and many more
// rows than the table keeps), a stream of that size under a name the server
// does not take, and four such streams from four clients at once (a quarter
// of the size each, all from one address: within one peer's buffer limit).
//
//   instrument_table_bench [--mib 255] [--port-base 28600]
#include "sim/InstrumentServer.h"

#include "LoopbackBench.h"
#include "core/ProcessMemory.h"
#include "tethering/TetheringAppProfile.h"
#include "tethering/TetheringManager.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <ctime>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

using namespace tethering;
using tethering_bench::runUntil;

namespace {

constexpr int kTickMs = 10;

qint64 threadCpuUs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

QByteArray scheduleTable(qsizetype size)
{
    QByteArray table = "Calibration,Interval,\"Next Due\",Enabled,\"Last Run\",Result\r\n";
    const QByteArray row = "\"Daily check\",\"24 h\",\"2024-03-11 06:00\",Once,\"2024-03-10 06:00\",Passed\r\n";
    table.reserve(size);
    while (table.size() + row.size() <= size)
        table += row;
    return table;
}

// ------------------------------------------------------------------ client

int upload(quint16 base, const QString& serverText, const QString& name, qsizetype size)
{
    TTetheringManager manager(tethering_bench::loopbackSettings(base));
    manager.SetManagerName(QStringLiteral("BenchClientManager"));
    manager.SetText(QStringLiteral("BenchClient"));
    TTetheringAppProfile profile(&manager);
    profile.SetText(QStringLiteral("BenchClient"));
    profile.SetGroup(ExchangeConstants::defaults().profileGroup);
    bool discovered = false;
    int sent = 0;
    std::optional<TTetheringProfileInfo> server;
    QObject::connect(&manager, &TTetheringManager::OnEndManagersDiscovery, [&] { discovered = true; });
    QObject::connect(
        &profile, &TTetheringAppProfile::OnAfterConnectProfile, [&](const TTetheringProfileInfo& p) { server = p; });
    QObject::connect(&profile, &TTetheringAppProfile::OnSendFinished,
        [&](const TTetheringProfileInfo&, const QString&, bool ok) { sent = ok ? 1 : -1; });
    const QByteArray content
        = name.startsWith(QLatin1String("sgScheduled")) ? scheduleTable(size) : QByteArray(size, 'x');
    manager.SetEnabled(true);
    std::optional<TTetheringManagerInfo> found;
    for (int attempt = 0; attempt < 20 && !found; ++attempt) {
        discovered = false;
        manager.DiscoverManagers();
        if (!runUntil([&] { return discovered; }, 10000))
            return 2;
        for (const auto& m : manager.RemoteManagers()) {
            if (m.ManagerText == serverText)
                found = m;
        }
    }
    if (!found || !manager.PairManager(*found))
        return 3;
    const auto remote = [&]() -> std::optional<TTetheringProfileInfo> {
        for (const auto& p : manager.RemoteProfiles()) {
            if (p.ManagerIdentifier == found->ManagerIdentifier)
                return p;
        }
        return std::nullopt;
    };
    if (!runUntil([&] { return remote().has_value(); }, 10000) || !profile.Connect(*remote())
        || !runUntil([&] { return server.has_value(); }, 10000))
        return 4;
    profile.SendStream(*server, name, content);
    if (!runUntil([&] { return sent != 0; }, 600000) || sent < 0)
        return 5;
    manager.SetEnabled(false);
    return 0;
}

// ------------------------------------------------------------------ server

struct Figures {
    qint64 stallMs = 0;
    double busyMs = 0; // processor time of the loop between two ticks, at most
    double growth = 0;
    bool ok = false;
};

class ServerSide {
public:
    explicit ServerSide(quint16 base)
        : base_(base)
    {
        sim::ServerOptions options;
        options.tethering = tethering_bench::loopbackSettings(base);
        options.askPassword = false;
        options.tickSeconds = 0;
        options.managerText = QStringLiteral("Bench Instrument");
        server_ = std::make_unique<sim::InstrumentServer>(options);
        QObject::connect(server_.get(), &sim::InstrumentServer::logLine, [this](const QString& line) {
            if (line.startsWith(QLatin1String("Received ")))
                ++received_;
        });
        server_->start();
        tick_.setInterval(kTickMs);
        QObject::connect(&tick_, &QTimer::timeout, [this] {
            longest_ = std::max(longest_, since_.elapsed());
            since_.restart();
            const qint64 cpu = threadCpuUs();
            busiest_ = std::max(busiest_, cpu - cpuAtTick_);
            cpuAtTick_ = cpu;
        });
    }

    Figures run(const QString& name, qsizetype size, int clients)
    {
        Figures figures;
        received_ = 0;
        platform::resetPeakResident();
        const long baseKb = platform::processStatusKiB("VmRSS");
        longest_ = 0;
        busiest_ = 0;
        cpuAtTick_ = threadCpuUs();
        since_.start();
        tick_.start();
        std::vector<std::unique_ptr<QProcess>> uploads;
        for (int i = 0; i < clients; ++i) {
            auto process = std::make_unique<QProcess>();
            process->setProcessChannelMode(QProcess::ForwardedChannels);
            process->start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--upload"), QString::number(base_), name, QString::number(size / clients)});
            uploads.push_back(std::move(process));
        }
        const bool ended = runUntil(
            [&] {
                return std::all_of(
                    uploads.cbegin(), uploads.cend(), [](const auto& p) { return p->state() == QProcess::NotRunning; });
            },
            900000);
        // The last resource is handled on a later turn than its acknowledgement.
        runUntil([&] { return received_ >= clients; }, 5000);
        runUntil([] { return false; }, 300);
        tick_.stop();
        figures.stallMs = std::max(longest_, since_.elapsed());
        figures.busyMs = double(std::max(busiest_, threadCpuUs() - cpuAtTick_)) / 1000;
        figures.growth = double(platform::processStatusKiB("VmHWM") - baseKb) * 1024 / double(size);
        figures.ok = ended && received_ >= clients
            && std::all_of(uploads.cbegin(), uploads.cend(), [](const auto& p) { return p->exitCode() == 0; });
        return figures;
    }

private:
    quint16 base_;
    std::unique_ptr<sim::InstrumentServer> server_;
    QTimer tick_;
    QElapsedTimer since_;
    qint64 longest_ = 0;
    qint64 busiest_ = 0;
    qint64 cpuAtTick_ = 0;
    int received_ = 0;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 5 && args.at(1) == QLatin1String("--upload"))
        return upload(
            quint16(args.at(2).toUInt()), QStringLiteral("Bench Instrument"), args.at(3), args.at(4).toLongLong());

    qsizetype mib = 255;
    quint16 base = 28600;
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args.at(i) == QLatin1String("--mib"))
            mib = args.at(i + 1).toLongLong();
        else if (args.at(i) == QLatin1String("--port-base"))
            base = quint16(args.at(i + 1).toUInt());
    }
    const qsizetype size = mib * 1024 * 1024;
    ServerSide server(base);
    std::printf("server process: idle %ld KiB resident\n", platform::processStatusKiB("VmRSS"));
    std::printf("%-38s %5s %9s %8s %8s\n", "case", "MiB", "stall ms", "busy ms", "memory");
    const struct {
        const char* label;
        const char* name;
        int clients;
    } cases[] = {
        {"schedule table", "sgScheduledCal", 1},
        {"name not taken", "sgUnknownTable", 1},
        {"name not taken, four clients at once", "sgUnknownTable", 4},
    };
    int failures = 0;
    for (const auto& c : cases) {
        const Figures f = server.run(QString::fromLatin1(c.name), size, c.clients);
        std::printf("%-38s %5lld %9lld %8.1f %7.2fx%s\n", c.label, static_cast<long long>(mib),
            static_cast<long long>(f.stallMs), f.busyMs, f.growth, f.ok ? "" : "  (failed)");
        std::fflush(stdout);
        failures += f.ok ? 0 : 1;
    }
    return failures == 0 ? 0 : 1;
}
