// Times a stream resource over loopback between two processes against the
// same bytes over a plain socket between two processes, alternating the two.
//
// This process is the sender (a tethering server, and a plain listener); each
// measurement starts a fresh receiving process (a tethering client that
// discovers, pairs and connects, or a plain socket), so that every peak of
// memory is that of one stream. The receiver reports the longest gap of a
// timer ticking every 10 ms while the stream arrives and the growth of its
// peak resident memory over what it held before.
//
// Rates are in MiB/s, medians of the runs; stalls in ms; memory is the
// growth of the receiver's peak over the stream's size.
//
// A profile request has no end marker: the receiver takes it as whole after
// an idle gap (a setting), or, for a stream request that came in one piece,
// after a short settle time (another setting), which every send pays once;
// --idle-gap and --settle set them on both sides to show their share.
//
//   tethering_stream_bench [--sizes 8,64,200] [--runs 5] [--port-base 28000] [--idle-gap 50] [--settle 2]
#include "LoopbackBench.h"
#include "core/ProcessMemory.h"
#include "tethering/TetheringAppProfile.h"
#include "tethering/TetheringManager.h"
#include "tethering/TetheringSettings.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtEndian>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>

using namespace tethering;
using tethering_bench::runUntil;

namespace {

// Ties the two sides together: the sender sets this as its manager's and profile's text, and the
// receiver picks, among the discovered managers, the one whose ManagerText equals it.
const QString kServerText = QStringLiteral("BenchServer");
const QString kGroup = QStringLiteral("{0E6C3B2A-5D41-4F7E-9A83-2B1C7D5E4F60}");
// Interval of the receiver's watch timer. While the event loop is free, the gap between ticks is
// about 10 ms; a longer gap is a stall.
constexpr int kTickMs = 10;

// These start from the settings' defaults. main overwrites them from --idle-gap and --settle in
// the sender, or from the third and fourth arguments in a tethering receiver, so that both
// processes run with the same values.
int idleGapMs = TetheringSettings().idleGapMs;
int settleMs = TetheringSettings().streamRequestSettleMs;

// The sender and the tethering receiver both build their manager from this with the same base, so
// their port ranges match and both keep to loopback.
TetheringSettings benchSettings(quint16 base)
{
    TetheringSettings s = tethering_bench::loopbackSettings(base);
    s.idleGapMs = idleGapMs;
    s.streamRequestSettleMs = settleMs;
    return s;
}

// ------------------------------------------------------------------ receiver

// What the receiving process watches while a stream arrives.
class Watch {
public:
    // Each tick records the time since the previous tick (or since start) and restarts that clock.
    // longest_ therefore ends as the largest gap the event loop let pass between two ticks.
    Watch()
    {
        tick_.setInterval(kTickMs);
        QObject::connect(&tick_, &QTimer::timeout, [this] {
            longest_ = std::max(longest_, since_.elapsed());
            since_.restart();
        });
    }
    // The peak is reset before the current resident size is read. That way the later peak minus
    // this base is only what the stream added. Also clears the stall and starts ticking.
    void start()
    {
        platform::resetPeakResident();
        baseKb_ = platform::processStatusKiB("VmRSS");
        longest_ = 0;
        since_.start();
        tick_.start();
    }
    // Stopping the timer and counting the time since the last tick keeps a stall that is still
    // open at the end. Growth is (peak KiB - base KiB) * 1024 bytes; for example, a peak of 90000
    // KiB over a base of 25000 KiB prints growth=66560000. The flush matters because stdout is a
    // pipe read by the sender.
    void report(const char* kind, qint64 bytes)
    {
        tick_.stop();
        longest_ = std::max(longest_, since_.elapsed());
        const qint64 peakKb = platform::processStatusKiB("VmHWM");
        std::printf("result %s bytes=%lld stall=%lld growth=%lld\n", kind, static_cast<long long>(bytes),
            static_cast<long long>(longest_), static_cast<long long>((peakKb - baseKb_) * 1024));
        std::fflush(stdout);
    }

private:
    QTimer tick_;
    QElapsedTimer since_;
    qint64 longest_ = 0;
    qint64 baseKb_ = 0;
};

// The sender waits for this exact line on the child's stdout before it times anything. The flush
// keeps the line from sitting in the pipe's buffer.
void ready()
{
    std::printf("ready\n");
    std::fflush(stdout);
}

// Receives one frame: a 4-byte big-endian length, then that many bytes. It answers with the single
// byte "!" and reports. Exits with 2 if it cannot connect within 5 s, 3 if the connection closes
// before the whole frame has come, and 0 otherwise.
int receivePlain(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(5000))
        return 2;
    socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    Watch watch;
    QByteArray content;
    qint64 length = -1;
    qint64 got = 0;
    bool done = false;
    // A read can end anywhere. The header is taken only once all 4 bytes are there. After that,
    // each call copies what has arrived into content at offset got, never past length. done makes
    // sure the acknowledgement and the report happen only once.
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] {
        if (length < 0) {
            if (socket.bytesAvailable() < 4)
                return;
            char head[4];
            socket.read(head, 4);
            length = qFromBigEndian<qint32>(head);
            content = QByteArray(length, Qt::Uninitialized);
        }
        got += socket.read(content.data() + got, length - got);
        if (got == length && !done) {
            done = true;
            socket.write("!");
            socket.flush();
            watch.report("plain", length);
        }
    });
    // The watch starts before "ready" so that the memory base and the stall clock are set before
    // the sender writes anything.
    watch.start();
    ready();
    // Until the sender has its acknowledgement and closes.
    runUntil([&] { return socket.state() != QAbstractSocket::ConnectedState; }, 600000);
    return done ? 0 : 3;
}

// Discovers, pairs with and connects to the sender, then waits for one non-empty stream. Exits
// with 2 if discovery does not end within 10 s. Exits with 3 if no manager has the server's text
// or pairing fails. Exits with 4 if no profile of that manager appears or Connect refuses. Exits
// with 5 if no stream arrives within ten minutes.
int receiveTethering(quint16 base)
{
    TTetheringManager manager(benchSettings(base));
    manager.SetManagerName(QStringLiteral("BenchClientManager"));
    manager.SetText(QStringLiteral("BenchClient"));
    TTetheringAppProfile profile(&manager);
    profile.SetText(QStringLiteral("BenchClient"));
    profile.SetGroup(kGroup);
    Watch watch;
    bool discovered = false;
    bool paired = false;
    bool connected = false;
    bool received = false;
    bool disconnected = false;
    QObject::connect(&manager, &TTetheringManager::OnEndManagersDiscovery, [&] { discovered = true; });
    QObject::connect(&manager, &TTetheringManager::OnPairedToRemote, [&] { paired = true; });
    QObject::connect(&profile, &TTetheringAppProfile::OnDisconnect, [&] { disconnected = true; });
    // Watching and the "ready" line both wait for the profile connection. The sender's empty
    // streams that follow therefore fall inside the watched time too.
    QObject::connect(&profile, &TTetheringAppProfile::OnAfterConnectProfile, [&] {
        connected = true;
        watch.start();
        ready();
    });
    // The sender's two empty streams arrive here as well. They are passed over so that only the
    // measured content reports and sets received.
    QObject::connect(&profile, &TTetheringAppProfile::OnResourceReceived, [&](const TRemoteResource& resource) {
        if (!resource.isStream() || resource.StreamValue.isEmpty())
            return;
        watch.report("tethering", resource.StreamValue.size());
        received = true;
    });
    manager.SetEnabled(true);
    manager.DiscoverManagers();
    if (!runUntil([&] { return discovered; }, 10000))
        return 2;
    // If several managers carry the server's text, the last one listed is used.
    std::optional<TTetheringManagerInfo> server;
    for (const auto& m : manager.RemoteManagers()) {
        if (m.ManagerText == kServerText)
            server = m;
    }
    if (!server || !manager.PairManager(*server) || !runUntil([&] { return paired; }, 10000))
        return 3;
    // Searched again on each poll, since the remote profiles may show up only some time after
    // pairing.
    const auto remote = [&]() -> std::optional<TTetheringProfileInfo> {
        for (const auto& p : manager.RemoteProfiles()) {
            if (p.ManagerIdentifier == server->ManagerIdentifier)
                return p;
        }
        return std::nullopt;
    };
    if (!runUntil([&] { return remote().has_value(); }, 10000) || !profile.Connect(*remote()))
        return 4;
    if (!runUntil([&] { return received; }, 600000))
        return 5;
    // Until the sender has its acknowledgement and disconnects.
    runUntil([&] { return disconnected; }, 60000);
    manager.SetEnabled(false);
    return 0;
}

// ------------------------------------------------------------------ sender

struct Sample {
    // Time in ms from the SendStream call, or from the header write on a plain leg, to the
    // acknowledgement.
    double ms = 0;
    double handshakeMs = 0; // an empty stream's whole send: the protocol's fixed cost
    // stall and growth stay -1 when the receiver's result line lacks those fields.
    qint64 stall = -1;
    qint64 growth = -1;
};

// Holds the tethering server and a plain listener for the whole run; every measure call starts a
// new receiver process against them.
class Sender {
public:
    explicit Sender(quint16 base)
        : base_(base)
        , manager_(benchSettings(base))
        , profile_(&manager_)
    {
        manager_.SetManagerName(QStringLiteral("BenchServerManager"));
        manager_.SetText(kServerText);
        profile_.SetText(kServerText);
        profile_.SetGroup(kGroup);
        // client_ is set when a receiver's profile connects. measure clears it before each start,
        // so the wait is always for the new receiver.
        QObject::connect(&profile_, &TTetheringAppProfile::OnAfterConnectProfile,
            [this](const TTetheringProfileInfo& p) { client_ = p; });
        // sent_ is 0 while a send is pending, 1 when it finished well and -1 when it failed.
        // measure sets it back to 0 before each SendStream.
        QObject::connect(&profile_, &TTetheringAppProfile::OnSendFinished,
            [this](const TTetheringProfileInfo&, const QString&, bool ok) { sent_ = ok ? 1 : -1; });
        manager_.SetEnabled(true);
        // Port 0 lets the system pick a free port; measure passes serverPort() to the plain
        // receiver.
        plain_.listen(QHostAddress::LocalHost, 0);
    }

    // On any failed step, prints why along with everything the receiver wrote, kills it and
    // returns nullopt.
    std::optional<Sample> measure(bool tethering, const QByteArray& content)
    {
        QProcess receiver;
        receiver.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QByteArray output;
        QObject::connect(
            &receiver, &QProcess::readyReadStandardOutput, [&] { output += receiver.readAllStandardOutput(); });
        client_ = {};
        // The child is this same program. It gets four arguments after the program name: the mode,
        // the port (the base for tethering, the listener's port for plain), and both timings. This
        // is the count that main's args.size() == 5 checks.
        receiver.start(QCoreApplication::applicationFilePath(),
            {tethering ? QStringLiteral("--receive-tethering") : QStringLiteral("--receive-plain"),
                QString::number(tethering ? base_ : plain_.serverPort()), QString::number(idleGapMs),
                QString::number(settleMs)});
        const auto gone = [&] { return receiver.state() == QProcess::NotRunning; };
        const auto failed = [&](const char* why) -> std::optional<Sample> {
            std::fprintf(stderr, "%s; receiver said: %s\n", why, output.constData());
            receiver.kill();
            receiver.waitForFinished(5000);
            return std::nullopt;
        };
        // Also fails when the child exits before printing "ready", for example with one of its
        // exit codes.
        if (!runUntil([&] { return output.contains("ready\n") || gone(); }, 30000) || gone())
            return failed("the receiver did not start");
        Sample sample;
        QElapsedTimer timer;
        if (tethering) {
            if (!runUntil([&] { return client_.isValid(); }, 10000))
                return failed("the client did not connect");
            // An empty stream first waits out the pause after the
            // connection's last unanswered message; a second one's time is
            // the fixed cost of a send (the request, the receiver's settle
            // time that ends it, the acknowledgements).
            sent_ = 0;
            profile_.SendStream(client_, QStringLiteral("Empty"), QByteArray());
            if (!runUntil([&] { return sent_ != 0; }, 10000) || sent_ < 0)
                return failed("the empty stream failed");
            sent_ = 0;
            timer.start();
            profile_.SendStream(client_, QStringLiteral("Empty"), QByteArray());
            if (!runUntil([&] { return sent_ != 0; }, 10000) || sent_ < 0)
                return failed("the empty stream failed");
            // For example, if the second empty send takes 12.5 ms, handshakeMs is 12.5; main later
            // subtracts it from the content's time for the net rate.
            sample.handshakeMs = double(timer.nsecsElapsed()) / 1e6;
            sent_ = 0;
            timer.start();
            profile_.SendStream(client_, QStringLiteral("Report.dde"), content);
            if (!runUntil([&] { return sent_ != 0; }, 600000) || sent_ < 0)
                return failed("the stream failed");
            sample.ms = double(timer.nsecsElapsed()) / 1e6;
            // Disconnecting lets the receiver see OnDisconnect and exit.
            profile_.Disconnect(client_);
        } else {
            if (!runUntil([&] { return plain_.hasPendingConnections(); }, 10000))
                return failed("the plain receiver did not connect");
            // The unique_ptr deletes the socket when this scope ends, which closes the connection
            // and ends the plain receiver's wait.
            std::unique_ptr<QTcpSocket> socket(plain_.nextPendingConnection());
            socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            timer.start();
            char head[4];
            qToBigEndian<qint32>(qint32(content.size()), head);
            socket->write(head, 4);
            socket->write(content);
            // The receiver's one-byte "!" ends the timing, so ms covers the header, the content
            // and the acknowledgement.
            if (!runUntil([&] { return socket->bytesAvailable() > 0 || !socket->isOpen(); }, 600000))
                return failed("no acknowledgement");
            sample.ms = double(timer.nsecsElapsed()) / 1e6;
        }
        // The result line can come after the acknowledgement, so the whole line is awaited before
        // parsing.
        runUntil([&] { return output.contains("result ") && output.endsWith('\n'); }, 30000);
        receiver.waitForFinished(30000);
        for (const QByteArray& line : output.split('\n')) {
            if (!line.startsWith("result "))
                continue;
            // Picks the numbers after the prefixes; for example, "stall=12" sets stall to 12.
            // Fields that are missing leave the defaults of -1.
            for (const QByteArray& field : line.split(' ')) {
                if (field.startsWith("stall="))
                    sample.stall = field.mid(6).toLongLong();
                else if (field.startsWith("growth="))
                    sample.growth = field.mid(7).toLongLong();
            }
        }
        return sample;
    }

private:
    quint16 base_;
    TTetheringManager manager_;
    TTetheringAppProfile profile_;
    QTcpServer plain_;
    TTetheringProfileInfo client_;
    int sent_ = 0;
};

// With an even count it takes the upper of the two middle values (four sorted values give
// values[2]); no values give 0.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Receiver modes take exactly four arguments after the program name; any other command line
    // runs the sender.
    if (args.size() == 5 && args.at(1) == QLatin1String("--receive-plain"))
        return receivePlain(quint16(args.at(2).toUInt()));
    if (args.size() == 5 && args.at(1) == QLatin1String("--receive-tethering")) {
        idleGapMs = args.at(3).toInt();
        settleMs = args.at(4).toInt();
        return receiveTethering(quint16(args.at(2).toUInt()));
    }

    QList<int> sizes{8, 64, 200};
    int runs = 5;
    quint16 base = 28000;
    // Flags are read in pairs of flag and value. An unknown flag skips its value, and a last flag
    // with no value is ignored.
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args.at(i) == QLatin1String("--sizes")) {
            sizes.clear();
            for (const QString& size : args.at(i + 1).split(QLatin1Char(',')))
                sizes << size.toInt();
        } else if (args.at(i) == QLatin1String("--runs")) {
            runs = args.at(i + 1).toInt();
        } else if (args.at(i) == QLatin1String("--port-base")) {
            base = quint16(args.at(i + 1).toUInt());
        } else if (args.at(i) == QLatin1String("--idle-gap")) {
            idleGapMs = args.at(i + 1).toInt();
        } else if (args.at(i) == QLatin1String("--settle")) {
            settleMs = args.at(i + 1).toInt();
        }
    }

    Sender sender(base);
    std::printf("whole send: from the call to the acknowledgement; net: less an empty stream's send\n");
    std::printf("%6s %8s %8s %6s %8s %6s %9s %7s %7s %7s\n", "MiB", "plain", "whole", "ratio", "net", "ratio",
        "empty ms", "stall", "plain", "memory");
    for (int mib : sizes) {
        // Built once per size and used for every run and both legs, so the two transports carry
        // the same bytes.
        QByteArray content(qsizetype(mib) * 1024 * 1024, Qt::Uninitialized);
        for (qsizetype i = 0; i < content.size(); ++i)
            content[i] = char(i * 131 + (i >> 12));
        std::vector<double> plainRate, tetherRate, netRate, handshake, stall, plainStall, growth;
        for (int run = 0; run < runs; ++run) {
            for (int leg = 0; leg < 2; ++leg) {
                // In run 0, leg 0 is plain and leg 1 is tethering; in run 1 tethering goes first,
                // and so on. Neither transport always runs first.
                const bool tethering = (run + leg) % 2 == 1; // the order alternates from run to run
                const auto sample = sender.measure(tethering, content);
                if (!sample) {
                    std::fprintf(stderr, "%s run of %d MiB failed\n", tethering ? "tethering" : "plain", mib);
                    return 1;
                }
                // For example, 64 MiB in 500 ms gives 64 / 0.5 = 128 MiB/s.
                const double rate = mib / (sample->ms / 1000.0);
                (tethering ? tetherRate : plainRate).push_back(rate);
                if (tethering) {
                    // For example, 64 MiB with a whole send of 600 ms and an empty send of 100 ms
                    // gives 64 / 0.5 = 128 MiB/s.
                    netRate.push_back(mib / ((sample->ms - sample->handshakeMs) / 1000.0));
                    handshake.push_back(sample->handshakeMs);
                }
                (tethering ? stall : plainStall).push_back(double(sample->stall));
                // Growth is stored as a multiple of the content's size; for example, 96 MiB of
                // growth for 64 MiB of content is 1.5.
                if (tethering)
                    growth.push_back(double(sample->growth) / double(content.size()));
            }
        }
        std::printf("%6d %8.0f %8.0f %6.2f %8.0f %6.2f %9.1f %7.0f %7.0f %6.2fx\n", mib, median(plainRate),
            median(tetherRate), median(tetherRate) / median(plainRate), median(netRate),
            median(netRate) / median(plainRate), median(handshake), median(stall), median(plainStall), median(growth));
        std::printf("%6s longest stall of the tethering runs %.0f ms, largest memory %.2fx\n", "",
            *std::max_element(stall.begin(), stall.end()), *std::max_element(growth.begin(), growth.end()));
        std::fflush(stdout);
    }
    return 0;
}
