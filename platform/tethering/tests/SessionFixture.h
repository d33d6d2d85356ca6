#pragma once

#include "tethering/TetheringAppProfile.h"
#include "tethering/TetheringManager.h"
#include "tethering/TetheringSettings.h"

#include "testing/TestWaits.h"

#include <QObject>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>

namespace tethering_test {

// Settings for one test: the port ranges of its slot (0..99) in the
// tethering block of the test port table, loopback only. The discovery
// window is short so that tests stay quick (discoverManager() repeats it when
// an answer comes late); windows that end on the awaited answer are long, so
// that a busy machine never runs into them. A test of a time-out sets its own.
// The slot is taken for the test program (holdTestPortSlot).
tethering::TetheringSettings settingsForSlot(int slot);

// The slot's settings with the waits as a program has them, not as tests
// stretch them: for benchmarks that time a genuine client.
tethering::TetheringSettings programSettingsForSlot(int slot);

using testing_support::kEventWaitCeilingMs;

// Lets the event loop run until the condition holds (false on timeout).
bool waitFor(const std::function<bool()>& condition, int timeoutMs = kEventWaitCeilingMs);
// Runs the event loop as a program runs it (no pause between passes, unlike
// waitFor) until the condition holds (false on timeout).
bool runLoopUntil(const std::function<bool()>& condition, int timeoutMs = kEventWaitCeilingMs);
// Runs the event loop as a program runs it for that long.
void runFor(int ms);

inline const QString kGroup = QStringLiteral("{6B1E4C2A-7D3F-4A9B-B2E8-3C5D1F0A9E74}");
// The manager name the instrument server gives its tethering.
inline const QString kServerName = QStringLiteral("Instrument_Server_Mgr");

// One program's tethering: a manager and a profile whose events are written
// down as short texts ("paired:Instrument", "resource:Report.dde", ...).
class TestSide : public QObject {
    Q_OBJECT
public:
    TestSide(const tethering::TetheringSettings& settings, const QString& managerName, const QString& text,
        const QString& group = kGroup);
    ~TestSide() override;

    tethering::TTetheringManager* manager;
    tethering::TTetheringAppProfile* profile;
    QStringList events;
    QList<tethering::TRemoteResource> resources;
    QString passwordAnswer;
    bool allowConnect = true;

    bool has(const QString& event) const { return events.contains(event); }
    bool waitEvent(const QString& event, int timeoutMs = kEventWaitCeilingMs);
    int indexOf(const QString& event) const { return int(events.indexOf(event)); }
    std::optional<tethering::TTetheringManagerInfo> discovered(const QString& text) const;
    std::optional<tethering::TTetheringProfileInfo> remoteProfile(const QString& managerId) const;
};

// Bytes for streams that are compared byte for byte on arrival: no short
// cycle repeats, and each seed gives other bytes.
QByteArray bytePattern(int size, int seed = 0);

// How peers name a manager's address: "127.0.0.1$port".
QString managerField(const TestSide& side);

// Discovers the manager whose text is `text`: a discovery window that ends
// without it is followed by a longer one, until the manager answers or the
// wait ceiling is reached (a failure is recorded then).
std::optional<tethering::TTetheringManagerInfo> discoverManager(TestSide& client, const QString& text);

// Counts the tethering layer's log lines while it lives.
class LogLineCounter {
public:
    LogLineCounter() { previous_ = qInstallMessageHandler(&LogLineCounter::handler); }
    ~LogLineCounter() { qInstallMessageHandler(previous_); }
    static inline std::atomic<int> lines{0};

private:
    static void handler(QtMsgType, const QMessageLogContext& context, const QString&)
    {
        if (context.category && QByteArray(context.category) == "suite.tethering")
            ++lines;
    }
    QtMessageHandler previous_ = nullptr;
};

// Discovery, pairing and connection of client to server, as a client program
// runs them. False (with a failure recorded) when a step does not happen.
bool connectSides(TestSide& client, TestSide& server);

// An instrument server ("Instrument") and a client ("Client") on the same
// settings, neither switched on yet. With a pass phrase, the server asks it
// and the client knows it.
struct LiveSession {
    explicit LiveSession(const tethering::TetheringSettings& settings, const QString& password = {});
    explicit LiveSession(int slot, const QString& password = {});

    // Both managers switched on.
    void enable();
    // Both switched on, then connected by connectSides().
    bool connect();
    // The connected session carries a string each way; `tag` tells the calls apart.
    bool works(const QString& tag);

    tethering::TetheringSettings settings;
    TestSide server;
    TestSide client;
};

} // namespace tethering_test
