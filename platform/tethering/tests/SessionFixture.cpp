/*
 * Test support for tethering sessions: per-slot settings, event-loop waits, and TestSide, which
 * records each manager and profile signal as a short text in events. TestSide's handlers also
 * answer password and before-connect requests from passwordAnswer and allowConnect, so a test sets
 * those before the requests arrive. discoverManager, connectSides and LiveSession drive discovery,
 * pairing and connection the way a client program does. Every wait runs the event loop, so sockets
 * and timers make progress while a test waits.
 */
#include "SessionFixture.h"

#include "testing/TestPorts.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace tethering;

namespace tethering_test {

TetheringSettings settingsForSlot(int slot)
{
    TetheringSettings s;
    // The slot is held before its base port is read. The test below passes the ports as manager
    // first and last, then profile first and last. With base 40000 that gives manager ports 40000
    // to 40009 and profile ports 40010 to 40029.
    testing_support::holdTestPortSlot(testing_support::PortBlock::Tethering, slot);
    const quint16 base = testing_support::testPortBase(testing_support::PortBlock::Tethering, slot);
    s = s.withPorts(base, base + 9, base + 10, base + 29);
    s.listenAddress = QStringLiteral("127.0.0.1");
    s.discoveryTargets = QStringLiteral("127.0.0.1");
    // Each discovery window is 400 ms. The answer-awaiting waits below are 60 s each.
    s.discoveryTimeoutMs = 400;
    s.profileDiscoveryTimeoutMs = 60000;
    s.pairingAnswerTimeoutMs = 60000;
    s.greetingStepTimeoutMs = 60000;
    s.responseTimeoutMs = 60000;
    s.reverseConnectionWaitMs = 60000;
    s.connectRetryDelayMs = 300;
    return s;
}

TetheringSettings programSettingsForSlot(int slot)
{
    TetheringSettings s = settingsForSlot(slot);
    const TetheringSettings defaults;
    // Only the waits go back to their defaults. Ports, loopback addresses and the 400 ms discovery
    // window stay as the slot set them.
    s.profileDiscoveryTimeoutMs = defaults.profileDiscoveryTimeoutMs;
    s.pairingAnswerTimeoutMs = defaults.pairingAnswerTimeoutMs;
    s.greetingStepTimeoutMs = defaults.greetingStepTimeoutMs;
    s.responseTimeoutMs = defaults.responseTimeoutMs;
    s.reverseConnectionWaitMs = defaults.reverseConnectionWaitMs;
    s.connectRetryDelayMs = defaults.connectRetryDelayMs;
    return s;
}

bool waitFor(const std::function<bool()>& condition, int timeoutMs) { return QTest::qWaitFor(condition, timeoutMs); }

bool runLoopUntil(const std::function<bool()>& condition, int timeoutMs)
{
    QEventLoop loop;
    QTimer poll;
    // A 1 ms timer checks the condition on each pass and quits the loop once it holds. The
    // single-shot timer ends the loop at the time limit.
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (condition())
            loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    poll.start(1);
    loop.exec();
    // The condition is checked again after the loop returns, so the result reflects the state at
    // that moment.
    return condition();
}

void runFor(int ms)
{
    QElapsedTimer timer;
    timer.start();
    // The loop ends on elapsed time. The extra second on the limit is only a backstop.
    runLoopUntil([&] { return timer.elapsed() >= ms; }, ms + 1000);
}

TestSide::TestSide(
    const TetheringSettings& settings, const QString& managerName, const QString& text, const QString& group)
{
    // Both objects are children of the TestSide, so destroying a side removes its manager and
    // profile. The profile is attached to the manager.
    manager = new TTetheringManager(settings, this);
    manager->SetManagerName(managerName);
    manager->SetText(text);
    profile = new TTetheringAppProfile(manager, this);
    profile->SetText(text);
    profile->SetGroup(group);

    connect(
        manager, &TTetheringManager::OnEndManagersDiscovery, this, [this](const QList<TTetheringManagerInfo>& list) {
            events << QStringLiteral("endManagers:%1").arg(list.size());
        });
    connect(
        manager, &TTetheringManager::OnEndProfilesDiscovery, this, [this](const QList<TTetheringProfileInfo>& list) {
            events << QStringLiteral("endProfiles:%1").arg(list.size());
        });
    connect(manager, &TTetheringManager::OnNewManager, this,
        [this](const TTetheringManagerInfo& m) { events << QStringLiteral("newManager:") + m.ManagerText; });
    connect(manager, &TTetheringManager::OnPairedToRemote, this,
        [this](const TTetheringManagerInfo& m) { events << QStringLiteral("paired:") + m.ManagerText; });
    // The answer is written into the reference argument. It stays empty unless the test sets
    // passwordAnswer.
    connect(manager, &TTetheringManager::OnRequestManagerPassword, this, [this](const QString&, QString& password) {
        events << QStringLiteral("password");
        password = passwordAnswer;
    });
    connect(manager, &TTetheringManager::OnAuthenticationError, this,
        [this](const TTetheringManagerInfo& m) { events << QStringLiteral("authError:") + m.ManagerText; });
    connect(manager, &TTetheringManager::OnUnPairManager, this,
        [this](const TTetheringManagerInfo& m) { events << QStringLiteral("unpaired:") + m.ManagerText; });
    connect(manager, &TTetheringManager::OnPairingNotAnswered, this,
        [this](const TTetheringManagerInfo& m) { events << QStringLiteral("notAnswered:") + m.ManagerText; });
    connect(manager, &TTetheringManager::OnRemoteManagerShutdown, this,
        [this](const QString& id) { events << QStringLiteral("shutdown:") + id; });
    connect(profile, &TTetheringAppProfile::OnBeforeConnectProfile, this,
        [this](const TTetheringProfileInfo& p, bool& allow) {
            events << QStringLiteral("before:") + p.ProfileText;
            // Setting allowConnect to false refuses every incoming profile connection while still
            // recording the attempt.
            allow = allowConnect;
        });
    connect(profile, &TTetheringAppProfile::OnAfterConnectProfile, this,
        [this](const TTetheringProfileInfo& p) { events << QStringLiteral("connected:") + p.ProfileText; });
    connect(profile, &TTetheringAppProfile::OnDisconnect, this,
        [this](const TTetheringProfileInfo& p) { events << QStringLiteral("disconnect:") + p.ProfileText; });
    connect(profile, &TTetheringAppProfile::OnResourceReceived, this, [this](const TRemoteResource& r) {
        events << QStringLiteral("resource:") + r.Name;
        // The resource is kept whole so tests can compare its values by arrival index.
        resources << r;
    });
    connect(profile, &TTetheringAppProfile::OnSendFinished, this,
        [this](const TTetheringProfileInfo&, const QString& description, bool ok) {
            events << QStringLiteral("sent:%1:%2").arg(description, ok ? "ok" : "failed");
        });
}

TestSide::~TestSide() = default;

bool TestSide::waitEvent(const QString& event, int timeoutMs)
{
    // An event recorded before the call also counts, so tests clear events before waiting for a
    // repeat of an event.
    const bool seen = waitFor([&] { return has(event); }, timeoutMs);
    if (!seen)
        ADD_FAILURE() << "event not seen: " << event.toStdString() << " (events: " << events.join(", ").toStdString()
                      << ")";
    return seen;
}

std::optional<TTetheringManagerInfo> TestSide::discovered(const QString& text) const
{
    // Returns the first remote manager whose text matches.
    for (const auto& m : manager->RemoteManagers()) {
        if (m.ManagerText == text)
            return m;
    }
    return std::nullopt;
}

std::optional<TTetheringProfileInfo> TestSide::remoteProfile(const QString& managerId) const
{
    for (const auto& p : manager->RemoteProfiles()) {
        if (p.ManagerIdentifier == managerId)
            return p;
    }
    return std::nullopt;
}

QByteArray bytePattern(int size, int seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + seed * 13 + (i >> 9)) & 0xFF);
    return bytes;
}

QString managerField(const TestSide& side) { return QStringLiteral("127.0.0.1$%1").arg(side.manager->ManagerPort()); }

std::optional<TTetheringManagerInfo> discoverManager(TestSide& client, const QString& text)
{
    // Counts the discovery ends reported so far, so a new window's end can be told apart from
    // earlier ones.
    const auto windowsEnded = [&] {
        return std::count_if(client.events.cbegin(), client.events.cend(),
            [](const QString& e) { return e.startsWith(QLatin1String("endManagers:")); });
    };
    const QDeadlineTimer deadline(kEventWaitCeilingMs);
    // Window 0 passes -1, which selects the manager's own setting. After that the window grows to
    // 1000, 2000, 4000, 8000 and 16000 ms, then stays capped at 30000.
    int window = 0; // the manager's own setting first
    while (!deadline.hasExpired()) {
        const auto ended = windowsEnded();
        client.manager->DiscoverManagers(window > 0 ? window : -1);
        // An answer that comes after the window is still taken (until the next window starts).
        waitFor([&] { return client.discovered(text).has_value() || windowsEnded() > ended; },
            int(qMax<qint64>(1, deadline.remainingTime())));
        if (const auto found = client.discovered(text))
            return found;
        window = qMin(qMax(window, 500) * 2, 30000);
    }
    ADD_FAILURE() << "manager not discovered: " << text.toStdString();
    return std::nullopt;
}

bool connectSides(TestSide& client, TestSide& server)
{
    const auto found = discoverManager(client, server.manager->Text());
    if (!found)
        return false;
    // A refused pair call or a profile that never shows up returns false at once. The two event
    // waits record a failure.
    if (!client.manager->PairManager(*found))
        return false;
    if (!client.waitEvent("paired:" + server.manager->Text()))
        return false;
    if (!waitFor([&] { return client.remoteProfile(found->ManagerIdentifier).has_value(); }))
        return false;
    // The client connects to the profile the server listed. Both sides must then report the
    // connection.
    if (!client.profile->Connect(*client.remoteProfile(found->ManagerIdentifier)))
        return false;
    return client.waitEvent("connected:" + server.profile->Text())
        && server.waitEvent("connected:" + client.profile->Text());
}

LiveSession::LiveSession(const TetheringSettings& s, const QString& password)
    : settings(s)
    , server(settings, kServerName, QStringLiteral("Instrument"))
    , client(settings, QStringLiteral("TetheringManager1"), QStringLiteral("Client"))
{
    // An empty password leaves the server open and the client with no answer.
    if (!password.isEmpty()) {
        server.manager->SetPassword(password);
        client.passwordAnswer = password;
    }
}

LiveSession::LiveSession(int slot, const QString& password)
    : LiveSession(settingsForSlot(slot), password)
{
}

void LiveSession::enable()
{
    server.manager->SetEnabled(true);
    client.manager->SetEnabled(true);
}

bool LiveSession::connect()
{
    enable();
    return connectSides(client, server);
}

bool LiveSession::works(const QString& tag)
{
    // value(0) gives an empty profile info when nothing is connected, and the sends below then
    // fail.
    const auto toServer = client.profile->ConnectedProfiles().value(0);
    const auto toClient = server.profile->ConnectedProfiles().value(0);
    // The && stops at the first step that fails. Because waitEvent also matches old events, a
    // distinct tag keeps one call's resources from satisfying the next.
    return client.profile->SendString(toServer, "Ping" + tag, "x") && server.waitEvent("resource:Ping" + tag)
        && server.profile->SendString(toClient, "Pong" + tag, "y") && client.waitEvent("resource:Pong" + tag);
}

} // namespace tethering_test
