#include "session/ClientSession.h"

#include "ClientIdentity.h"
#include "ServerList.h"

#include "GreaterSplit.h"
#include "ResourceNames.h"
#include "TableCodec.h"

#include "core/ProgramFolder.h"
#include "core/SilentHandler.h"

#include "tethering/ConnectionString.h"
#include "tethering/TetheringAppProfile.h"
#include "tethering/TetheringManager.h"

#include <QTimer>

using tethering::TRemoteResource;
using tethering::TTetheringAppProfile;
using tethering::TTetheringManager;
using tethering::TTetheringManagerInfo;
using tethering::TTetheringProfileInfo;

namespace {

// The host part of a manager's connection string, as a discovery target;
// empty when it names no host.
QString hostOf(const TTetheringManagerInfo& manager)
{
    const auto field = tethering::parseConnectionString(manager.ConnectionString);
    if (!field || field->hostUnknown())
        return {};
    return field->host;
}

} // namespace

TClientSession::TClientSession(const TClientSettings& settings, QObject* parent)
    : QObject(parent)
    , settings_(settings)
    , receipt_([this](const QString& line) { Log(line); })
{
    tmClientManager = new TTetheringManager(settings_.Tethering, this);
    tmClientManager->setObjectName(QStringLiteral("tmClientManager"));
    tapClientProfile = new TTetheringAppProfile(tmClientManager, this);
    tapClientProfile->setObjectName(QStringLiteral("tapClientProfile"));

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, [this] { platform::runSilently([this] { Timer1Timer(); }); });

    connect(tmClientManager, &TTetheringManager::OnEndManagersDiscovery, this, [this](const auto& managers) {
        platform::runSilently([&] { tmClientManagerEndManagersDiscovery(managers); });
    });
    connect(tmClientManager, &TTetheringManager::OnPairedToRemote, this,
        [this](const auto& manager) { platform::runSilently([&] { tmClientManagerPairedToRemote(manager); }); });
    connect(
        tmClientManager, &TTetheringManager::OnRequestManagerPassword, this,
        [this](const QString& id, QString& password) {
            platform::runSilently([&] { tmClientManagerRequestManagerPassword(id, password); });
        },
        Qt::DirectConnection);
    connect(tmClientManager, &TTetheringManager::OnAuthenticationError, this,
        [this](const auto& manager) { platform::runSilently([&] { tmClientManagerAuthenticationError(manager); }); });
    connect(tmClientManager, &TTetheringManager::OnPairingNotAnswered, this,
        [this](const auto& manager) { platform::runSilently([&] { tmClientManagerPairingNotAnswered(manager); }); });
    connect(tmClientManager, &TTetheringManager::OnEndProfilesDiscovery, this, [this](const auto& profiles) {
        platform::runSilently([&] { tmClientManagerEndProfilesDiscovery(profiles); });
    });
    connect(tmClientManager, &TTetheringManager::OnUnPairManager, this,
        [this](const auto& manager) { platform::runSilently([&] { tmClientManagerUnPairManager(manager); }); });
    // A manager that announces itself is back under the identifier it gave.
    connect(tmClientManager, &TTetheringManager::OnNewManager, this,
        [this](const TTetheringManagerInfo& manager) { doubted_.remove(manager.ManagerIdentifier); });
    connect(tmClientManager, &TTetheringManager::OnRemoteManagerShutdown, this,
        [this](const QString& id) { platform::runSilently([&] { tmClientManagerRemoteManagerShutdown(id); }); });
    connect(
        tapClientProfile, &TTetheringAppProfile::OnBeforeConnectProfile, this,
        [this](const auto& profile, bool& allow) {
            platform::runSilently([&] { tapClientProfileBeforeConnectProfile(profile, allow); });
        },
        Qt::DirectConnection);
    connect(tapClientProfile, &TTetheringAppProfile::OnAfterConnectProfile, this,
        [this](const auto& profile) { platform::runSilently([&] { tapClientProfileAfterConnectProfile(profile); }); });
    connect(tapClientProfile, &TTetheringAppProfile::OnDisconnect, this,
        [this](const auto& profile) { platform::runSilently([&] { tapClientProfileDisconnect(profile); }); });
    connect(tapClientProfile, &TTetheringAppProfile::OnResourceReceived, this,
        [this](const auto& resource) { platform::runSilently([&] { tapClientProfileResourceReceived(resource); }); });

    registerResourceHandlers();
}

TClientSession::~TClientSession()
{
    // The profile goes before its manager; the manager announces its
    // shutdown as it goes.
    delete tapClientProfile;
    delete tmClientManager;
}

void TClientSession::start()
{
    // Kept across runs, so that a server that remembers pairings knows us.
    tmClientManager->SetIdentifier(
        persistentClientIdentifier(settings_.AppPath.isEmpty() ? platform::programFolder() : settings_.AppPath));
    tmClientManager->SetManagerName(QStringLiteral("tmClientManager"));
    tmClientManager->SetText(settings_.Exchange.clientManagerText);
    tapClientProfile->SetText(settings_.Exchange.clientProfileText);
    tapClientProfile->SetGroup(settings_.Exchange.profileGroup);
    tmClientManager->SetEnabled(true);
}

bool TClientSession::isWatchdogRunning() const { return Timer1->isActive(); }

void TClientSession::setState(TConnectionState state)
{
    if (state_ == state)
        return;
    state_ = state;
    emit stateChanged(state);
}

void TClientSession::setBusy(bool attempting, bool switching)
{
    const bool was = isBusy();
    attempting_ = attempting;
    switching_ = switching;
    if (isBusy() != was)
        emit busyChanged(isBusy());
}

void TClientSession::later(int milliseconds, std::function<void()> step)
{
    QTimer::singleShot(milliseconds, this, [step = std::move(step)] { platform::runSilently(step); });
}

void TClientSession::Closing() { ClosingMarker = QStringLiteral("Application CloseQuery"); }

// ---- discovery and the server list ----------------------------------------

void TClientSession::DiscoverServers() { tmClientManager->DiscoverManagers(); }

void TClientSession::tmClientManagerEndManagersDiscovery(const QList<TTetheringManagerInfo>& remoteManagers)
{
    if (state_ == TConnectionState::Searching) {
        // The chosen server looked for again: the attempt goes on with what
        // answered now. A search that does not find it leaves the list as it
        // was, so that a later Connect looks for it once more.
        const bool found = std::any_of(remoteManagers.cbegin(), remoteManagers.cend(),
            [&](const TTetheringManagerInfo& m) { return m.ManagerText == chosen_; });
        if (found)
            heldList_.reset();
        answered(remoteManagers);
        pairChosen();
        return;
    }
    if (remoteManagers.isEmpty()) {
        Log(QStringLiteral("No Server was found"));
        // Discovery reaches only the hosts its setting names (loopback unless told otherwise).
        Log(QStringLiteral("Searched: %1 (other hosts or networks: discoveryTargets in %2)")
                .arg(settings_.Tethering.discoveryTargets, tethering::settingsFilePath()));
        emit connectionTextChanged(QStringLiteral("Offline"));
    } else {
        heldList_.reset();
        answered(remoteManagers);
        UpdateServerList();
    }
    emit discoveryFinished();
}

QList<TTetheringManagerInfo> TClientSession::knownManagers() const
{
    return heldList_ ? *heldList_ : tmClientManager->RemoteManagers();
}

void TClientSession::answered(const QList<TTetheringManagerInfo>& managers)
{
    for (const TTetheringManagerInfo& m : managers)
        doubted_.remove(m.ManagerIdentifier);
    // Only managers still listed are worth a doubt.
    QSet<QString> listed;
    for (const TTetheringManagerInfo& m : knownManagers())
        listed.insert(m.ManagerIdentifier);
    doubted_.intersect(listed);
}

bool TClientSession::UpdateServerList()
{
    Log(QStringLiteral("Requested server list refresh"));
    const QStringList entries = serverEntries(knownManagers(), settings_.Exchange.serverManagerName);
    if (entries.isEmpty())
        Log(QStringLiteral("Server not found"));
    if (!attempting_ && !SrvConnected)
        setState(entries.isEmpty() ? TConnectionState::Offline : TConnectionState::Listed);
    emit serverListChanged(entries);
    return !entries.isEmpty();
}

void TClientSession::ReloadServerList()
{
    // An empty list is searched afresh: a server started after the client,
    // or one whose answer was lost, is listed at the end of that discovery.
    if (!UpdateServerList())
        DiscoverServers();
}

// ---- the connection attempt -----------------------------------------------

void TClientSession::beginAttempt(const QString& chosen)
{
    ++attempt_;
    chosen_ = chosen;
    searched_ = false;
    setBusy(true, switching_);
}

void TClientSession::endAttempt()
{
    if (SrvConnected)
        setState(state_ == TConnectionState::Online ? TConnectionState::Online : TConnectionState::Connected);
    else
        setState(knownManagers().isEmpty() ? TConnectionState::Offline : TConnectionState::Listed);
    setBusy(false, switching_);
}

void TClientSession::Connect(const QString& chosen)
{
    // One attempt at a time: a click while a step waits is ignored.
    if (attempting_)
        return;
    Timer1->stop();
    beginAttempt(chosen);
    if (SrvConnected) {
        if (ARemoteManager.ManagerText == chosen) {
            endAttempt();
            return;
        }
        UnpairServer();
        const int attempt = attempt_;
        later(500, [this, attempt] {
            if (attempt != attempt_)
                return;
            tapClientProfile->SetEnabled(false);
            tmClientManager->SetEnabled(false);
            pairChosen();
        });
        return;
    }
    pairChosen();
}

bool TClientSession::holdsPairing(const QString& managerIdentifier) const
{
    const QList<TTetheringManagerInfo> paired = tmClientManager->PairedManagers();
    return std::any_of(paired.cbegin(), paired.cend(),
        [&](const TTetheringManagerInfo& m) { return m.ManagerIdentifier == managerIdentifier; });
}

void TClientSession::pairChosen()
{
    Log(QStringLiteral("@ - ") + chosen_);
    const QList<TTetheringManagerInfo> managers = knownManagers();
    for (qsizetype i = 0; i < managers.size(); ++i) {
        Log(QString::number(i) + QStringLiteral(" - ") + managers[i].ManagerText);
        if (managers[i].ManagerText != chosen_)
            continue;
        tapClientProfile->SetEnabled(true);
        tmClientManager->SetEnabled(true);
        ARemoteManager = managers[i];
        // A record that a search did not find again, or whose manager
        // announced its shutdown, and a pairing that outlived its connection,
        // may all belong to a server that has since restarted under a new
        // identifier: the server is looked for again before it is paired.
        // Once looked for in vain, it does not respond.
        const bool gone = heldList_.has_value() || doubted_.contains(ARemoteManager.ManagerIdentifier);
        if (!searched_ && (gone || holdsPairing(ARemoteManager.ManagerIdentifier))) {
            searchAgain();
            return;
        }
        if (gone) {
            serverNotResponding(chosen_);
            return;
        }
        setState(TConnectionState::Pairing);
        // The hourglass stays until the client goes online.
        if (!tmClientManager->PairManager(ARemoteManager))
            connectionFailed();
        return;
    }
    serverNotResponding(chosen_);
}

void TClientSession::searchAgain()
{
    searched_ = true;
    setState(TConnectionState::Searching);
    Log(QStringLiteral("Searching for Server \"%1\" ...").arg(chosen_));
    // The discovery starts afresh; until it ends, the list stays as it was,
    // so that a refresh meanwhile (after a disconnect, by the watchdog or by
    // "Reload") shows the servers known before it, not those answered so far.
    heldList_ = knownManagers();
    SrvIdentifier.clear();
    if (holdsPairing(ARemoteManager.ManagerIdentifier))
        UnpairServer();
    tmClientManager->DiscoverManagers(-1, hostOf(ARemoteManager));
}

void TClientSession::connectionFailed()
{
    // The server the list remembers did not take the pairing or the profile
    // connection: once per attempt it is looked for again by its text.
    if (!searched_) {
        searchAgain();
        return;
    }
    SrvIdentifier.clear();
    if (holdsPairing(ARemoteManager.ManagerIdentifier))
        unpairManager(ARemoteManager);
    serverNotResponding(chosen_);
}

void TClientSession::serverNotResponding(const QString& chosen)
{
    endAttempt();
    const QString notAvailable = QStringLiteral("Server Name \"%1\" not responding or not available").arg(chosen);
    Log(notAvailable);
    emit errorBox(notAvailable);
    UpdateServerList();
}

void TClientSession::tmClientManagerPairingNotAnswered(const TTetheringManagerInfo& managerInfo)
{
    if (!attempting_ || state_ != TConnectionState::Pairing
        || managerInfo.ManagerIdentifier != ARemoteManager.ManagerIdentifier)
        return;
    Log(QStringLiteral("Server \"%1\" did not answer the pairing").arg(managerInfo.ManagerText));
    connectionFailed();
}

void TClientSession::tmClientManagerRequestManagerPassword(const QString&, QString& password)
{
    password = settings_.Exchange.passPhrase;
}

void TClientSession::tmClientManagerPairedToRemote(const TTetheringManagerInfo& managerInfo)
{
    // Only the server the user chose becomes the paired server; another
    // manager pairing with us is let go.
    if (managerInfo.ManagerIdentifier != ARemoteManager.ManagerIdentifier) {
        Log(QStringLiteral("Unrequested pairing ignored: %1").arg(managerInfo.ManagerIdentifier));
        unpairManager(managerInfo);
        return;
    }
    if (unpairedByUs_ == managerInfo.ManagerIdentifier)
        unpairedByUs_.clear();
    SrvIdentifier = managerInfo.ManagerIdentifier;
    Log(QStringLiteral("Connected to Server ID: %1").arg(SrvIdentifier));
    if (state_ == TConnectionState::Pairing)
        setState(TConnectionState::Paired);
}

void TClientSession::tmClientManagerAuthenticationError(const TTetheringManagerInfo& managerInfo)
{
    if (managerInfo.ManagerIdentifier != ARemoteManager.ManagerIdentifier)
        return;
    endAttempt();
    const QString refused = QStringLiteral("Server Name \"%1\" refused the pass phrase").arg(managerInfo.ManagerText);
    Log(refused);
    emit errorBox(refused);
}

void TClientSession::tmClientManagerEndProfilesDiscovery(const QList<TTetheringProfileInfo>& remoteProfiles)
{
    // Only the discovery that follows the attempt's pairing connects.
    if (state_ != TConnectionState::Paired)
        return;
    for (const TTetheringProfileInfo& profile : remoteProfiles) {
        if (profile.ManagerIdentifier != SrvIdentifier)
            continue;
        Log(QStringLiteral("Connecting to Remote Profile ..."));
        ARemoteProfile = profile;
        setState(TConnectionState::Connecting);
        if (!tapClientProfile->Connect(profile))
            connectionFailed();
        return;
    }
    // The paired server offers no profile of our group: it does not respond
    // as a server; the pairing is let go.
    unpairManager(ARemoteManager);
    SrvIdentifier.clear();
    serverNotResponding(ARemoteManager.ManagerText);
}

void TClientSession::tapClientProfileBeforeConnectProfile(const TTetheringProfileInfo& profileInfo, bool& allowConnect)
{
    Log(QStringLiteral("Profile Group ID: ") + profileInfo.ProfileGroup);
    Log(ARemoteManager.ManagerName);
    // Only the profile of the server the user chose may connect.
    if (profileInfo.ManagerIdentifier != ARemoteManager.ManagerIdentifier) {
        allowConnect = false;
        Log(QStringLiteral("Profile of another manager refused : %1 ").arg(tethering::profileDescription(profileInfo)));
        return;
    }
    allowConnect = isServerManagerName(ARemoteManager.ManagerName, settings_.Exchange.serverManagerName);
    if (!allowConnect) {
        Log(QStringLiteral("Client UnPaired : %1 ").arg(tethering::profileDescription(profileInfo)));
        Log(QStringLiteral("Client Count : %1").arg(tmClientManager->PairedManagers().size() - 1));
        unpairManager(ARemoteManager);
        SrvIdentifier.clear();
        if (attempting_)
            endAttempt();
    }
}

void TClientSession::tapClientProfileAfterConnectProfile(const TTetheringProfileInfo& profileInfo)
{
    if (state_ != TConnectionState::Connecting || profileInfo.ManagerIdentifier != SrvIdentifier)
        return;
    Log(QStringLiteral("Connected to Remote Profile : ") + tethering::profileDescription(ARemoteProfile));
    SrvConnected = true;
    setState(TConnectionState::Connected);
    const int attempt = attempt_;
    QMetaObject::invokeMethod(
        this, [this, attempt] { platform::runSilently([&] { WMServerConnected(attempt); }); }, Qt::QueuedConnection);
}

void TClientSession::WMServerConnected(int attempt)
{
    later(1000, [this, attempt] {
        if (attempt != attempt_)
            return;
        endAttempt();
        if (!SrvConnected)
            return;
        setState(TConnectionState::Online);
        emit connectionTextChanged(QStringLiteral("Online"));
        emit commandsEnabled(true);
        SendRequest(rn::InstrumentType, QString());
        later(500, [this, attempt] {
            if (attempt != attempt_ || !SrvConnected)
                return;
            SendRequest(rn::Refresh, rn::All);
            if (ViewInst == 2) {
                ViewInst = 1;
                emit viewedInstrumentChanged(ViewInst);
            }
        });
    });
}

// ---- the end of a connection ----------------------------------------------

void TClientSession::tapClientProfileDisconnect(const TTetheringProfileInfo& profileInfo)
{
    if (!ClosingMarker.isEmpty() || profileInfo.ManagerIdentifier != SrvIdentifier)
        return;
    if (state_ == TConnectionState::Connecting) {
        // The connection was never made (the greeting or the connection was
        // refused): no disconnect to report.
        connectionFailed();
        return;
    }
    Log(QStringLiteral("Server Disconnected"));
    emit connectionTextChanged(QStringLiteral("Offline"));
    emit commandsEnabled(false);
    SrvConnected = false;
    SrvIdentifier.clear();
    emit instrumentViewsCleared();
    emit instrumentPanelsShown(false);
    // An attempt that waited to go online on this connection ends; one that
    // left this server for another goes on.
    if (state_ == TConnectionState::Connected)
        endAttempt();
    else if (!attempting_)
        setState(TConnectionState::Listed);
    if (ServerReset) {
        ServerReset = false;
        Log(QStringLiteral("The connection has been reset by the server Please try connecting again"));
        emit warningBox(QStringLiteral("The connection has been reset by the server\rPlease try connecting again"));
    } else {
        later(500, [this] { UpdateServerList(); });
    }
}

void TClientSession::tmClientManagerUnPairManager(const TTetheringManagerInfo& managerInfo)
{
    // Our own unpairing, or a manager that is not the chosen server, is no
    // rejection of this client.
    if (managerInfo.ManagerIdentifier == unpairedByUs_) {
        unpairedByUs_.clear();
        return;
    }
    if (managerInfo.ManagerIdentifier != ARemoteManager.ManagerIdentifier)
        return;
    SrvConnected = false;
    Log(QStringLiteral("UnPaired Manager"));
    // The attempt ends here: the normal cursor comes back before the box.
    if (attempting_)
        endAttempt();
    if (!ServerReset)
        emit errorBox(QStringLiteral("Server Connection Rejected\n\rMaximum clients connection reached"));
}

void TClientSession::UnpairServer()
{
    Log(QStringLiteral("Unpair Manager ") + ARemoteManager.ManagerIdentifier + QStringLiteral(" ,")
        + ARemoteManager.ManagerText + QStringLiteral(" ,") + ARemoteManager.ConnectionString);
    for (const TTetheringProfileInfo& profile : tmClientManager->RemoteProfiles()) {
        try {
            tapClientProfile->Disconnect(profile);
        } catch (const std::exception&) {
            // One profile that cannot be disconnected does not stop the others.
        }
    }
    unpairManager(ARemoteManager);
}

void TClientSession::unpairManager(const TTetheringManagerInfo& manager)
{
    if (tmClientManager->UnPairManager(manager))
        unpairedByUs_ = manager.ManagerIdentifier;
}

void TClientSession::tmClientManagerRemoteManagerShutdown(const QString& managerIdentifier)
{
    // A listed server that shut down is looked for again before it is
    // paired: it may come back under a new identifier.
    const QList<TTetheringManagerInfo> listed = knownManagers();
    if (std::any_of(listed.cbegin(), listed.cend(),
            [&](const TTetheringManagerInfo& m) { return m.ManagerIdentifier == managerIdentifier; }))
        doubted_.insert(managerIdentifier);
    // A server that shuts down while it is asked to pair will not answer:
    // the attempt goes on as for a pairing without an answer.
    if (attempting_ && state_ == TConnectionState::Pairing && managerIdentifier == ARemoteManager.ManagerIdentifier) {
        connectionFailed();
        return;
    }
    if (managerIdentifier == SrvIdentifier && !Timer1->isActive())
        Timer1->start();
}

void TClientSession::Timer1Timer()
{
    ++WatchdogTicks;
    Log(QString::number(WatchdogTicks) + QStringLiteral(" - ") + QStringLiteral("WatchDogTimer"));
    if (SrvConnected && tmClientManager->PairedManagers().isEmpty()) {
        Timer1->stop();
        SrvConnected = false;
        SrvIdentifier.clear();
        UpdateServerList();
    }
    if (WatchdogTicks > 10)
        Timer1->stop();
}

// ---- the viewed instrument and the requests --------------------------------

void TClientSession::SwitchInstrument(const QString& panelText)
{
    // A click while the switch waits is ignored.
    if (switching_ || !SrvConnected || panelText == QString::number(ViewInst))
        return;
    setBusy(attempting_, true);
    ViewInst ^= XORMask;
    SendRequest(rn::ViewInst, QString::number(ViewInst));
    later(500, [this] {
        SendRequest(rn::Refresh, rn::All);
        emit viewedInstrumentChanged(ViewInst);
        setBusy(attempting_, false);
    });
}

void TClientSession::SendRequest(const QString& name, const QString& value)
{
    tapClientProfile->SendString(ARemoteProfile, name, value);
}

void TClientSession::SendStream(const QString& name, const QByteArray& content)
{
    tapClientProfile->SendStream(ARemoteProfile, name, content);
}

// ---- receipt ----------------------------------------------------------------

void TClientSession::registerResourceHandlers()
{
    using enum TResourceForm;
    auto log = [this](const TRemoteResource& r) { Log(resourceText(r)); };
    auto table = [this](const TRemoteResource& r) { emit tableReceived(r.Hint, resourceText(r)); };
    auto chart
        = [this](const TRemoteResource& r) { emit chartReceived(r.Hint, charts::parseChartStream(r.StreamValue)); };
    auto file = [this](const TRemoteResource& r) { emit fileReceived(r.Hint, r.StreamValue); };

    receipt_.on(rn::DateTime, Text, log);
    receipt_.on(rn::MthTime, Text, [this](const TRemoteResource& r) {
        const std::optional<TMethodTime> methodTime = parseMethodTime(resourceText(r));
        if (!methodTime) {
            Log(QStringLiteral("Method Timeout: Error in number of seconds"));
            return;
        }
        emit methodTimeReceived(*methodTime);
    });
    receipt_.on(
        rn::InstStatus, Text, [this](const TRemoteResource& r) { emit instrumentStatusReceived(resourceText(r)); });
    receipt_.on(rn::GlobalAlarm, Text, [this](const TRemoteResource& r) {
        const QString value = resourceText(r);
        if (value == QLatin1String("0") || value == QLatin1String("1"))
            emit globalAlarmReceived(value == QLatin1String("1"));
    });
    receipt_.on(rn::InstrumentType, Text, [this](const TRemoteResource& r) { receiveInstrumentType(resourceText(r)); });
    receipt_.on(rn::ViewInst, Text, log);
    // The sequence goes through a string list: a byte-order mark selects the
    // encoding, else it is in the ANSI code page.
    receipt_.on(rn::ReceivedSequence, Stream,
        [this](const TRemoteResource& r) { emit tableReceived(r.Hint, decodeTableStream(r.StreamValue)); });
    for (const QString& name : {rn::Alarms, rn::AlarmsSetup, rn::ScheduledCal, rn::ScheduledMaint, rn::InstrumentTest})
        receipt_.on(name, Stream, table);
    receipt_.on(rn::SignalChart, Stream, chart);
    receipt_.on(rn::ResultChart, Stream, chart);
    for (const QString& name : {rn::ReportDat, rn::ReportDde, rn::ReportPdf, rn::CalibrationLib, rn::CalibrationCal})
        receipt_.on(name, Stream, file);
    receipt_.on(rn::ServerReset, Text, [this](const TRemoteResource&) { ServerReset = true; });
}

void TClientSession::tapClientProfileResourceReceived(const TRemoteResource& resource)
{
    Log(resource.Hint);
    receipt_.receive(resource);
}

void TClientSession::receiveInstrumentType(const QString& text)
{
    InstType = splitAtGreater(text);
    Log(QStringLiteral("Intrument Type: ") + InstType.value(0));
    if (InstType.size() == 2) {
        Log(QStringLiteral("Intrument 2 Type: ") + InstType.at(1));
        emit instrumentPanelsShown(true);
    }
}
