#pragma once

#include "ClientSettings.h"
#include "resources/ResourceReceipt.h"

#include "ChartStream.h"
#include "MethodTime.h"

#include "tethering/TetheringInfo.h"

#include <QObject>
#include <QSet>
#include <QStringList>
#include <functional>
#include <optional>

class QTimer;

namespace tethering {
class TTetheringAppProfile;
class TTetheringManager;
} // namespace tethering

// Where the connection with an instrument server stands.
enum class TConnectionState {
    Offline,    // no server listed
    Listed,     // servers listed, none connected
    Searching,  // the chosen server is looked for again by its text
    Pairing,    // pairing asked
    Paired,     // paired; the server's profiles are being discovered
    Connecting, // the connection to the server's profile asked
    Connected,  // the profile is connected; going online
    Online,
};

// The client's side of the connection with an instrument server, without a
// window: discovery and the server list, pairing, the profile connection,
// going online, the watchdog, the end of a connection, the receipt of every
// resource and the requests. The window shows what it reports through its
// signals and hands it the user's commands.
//
// Steps that wait run as timer continuations, never in a nested event loop;
// a Connect arriving while a connection attempt is under way, or a switch of
// the viewed instrument while one is waiting, is ignored.
class TClientSession : public QObject {
    Q_OBJECT
public:
    explicit TClientSession(const TClientSettings& settings, QObject* parent = nullptr);
    ~TClientSession() override;

    // Switches the tethering manager on (throws platform::Exception when no
    // port is free).
    void start();

    tethering::TTetheringManager* manager() const { return tmClientManager; }
    tethering::TTetheringAppProfile* profile() const { return tapClientProfile; }
    const TClientSettings& settings() const { return settings_; }

    TConnectionState state() const { return state_; }
    // A connection attempt or an instrument switch is under way (the
    // hourglass).
    bool isBusy() const { return attempting_ || switching_; }
    bool isServerConnected() const { return SrvConnected; }
    const QString& serverIdentifier() const { return SrvIdentifier; }
    const tethering::TTetheringManagerInfo& remoteManager() const { return ARemoteManager; }
    const tethering::TTetheringProfileInfo& remoteProfile() const { return ARemoteProfile; }
    int viewedInstrument() const { return ViewInst; }
    const QStringList& instrumentTypes() const { return InstType; }
    bool isWatchdogRunning() const;
    int watchdogTicks() const { return WatchdogTicks; }

    // Commands.
    void DiscoverServers();
    // Lists the discovered servers; false when none is listed.
    bool UpdateServerList();
    // "Reload": lists the discovered servers, and discovers anew when none
    // is listed.
    void ReloadServerList();
    // Connect to the server listed under `chosen`.
    void Connect(const QString& chosen);
    // The user picked the instrument panel showing `panelText`.
    void SwitchInstrument(const QString& panelText);
    void SendRequest(const QString& name, const QString& value);
    void SendStream(const QString& name, const QByteArray& content);
    // The window is closing: profile disconnects are ignored from now on.
    void Closing();

signals:
    void logLine(const QString& line);
    void busyChanged(bool busy);
    void stateChanged(TConnectionState state);
    // The server list's entries (UpdateServerList).
    void serverListChanged(const QStringList& entries);
    // A discovery started by DiscoverServers ended.
    void discoveryFinished();
    // "Offline" or "Online".
    void connectionTextChanged(const QString& text);
    // The commands that need a server.
    void commandsEnabled(bool enabled);
    // The connection ended: tables and charts are emptied.
    void instrumentViewsCleared();
    void instrumentPanelsShown(bool shown);
    void viewedInstrumentChanged(int instrument);
    void errorBox(const QString& text);
    void warningBox(const QString& text);

    // Received values, decoded.
    void methodTimeReceived(const TMethodTime& methodTime);
    void instrumentStatusReceived(const QString& status);
    void globalAlarmReceived(bool raised);
    void tableReceived(const QString& name, const QString& text);
    void chartReceived(const QString& name, const charts::ChartDocument& chart);
    void fileReceived(const QString& name, const QByteArray& content);

private:
    // Tethering events.
    void tmClientManagerEndManagersDiscovery(const QList<tethering::TTetheringManagerInfo>& remoteManagers);
    void tmClientManagerPairedToRemote(const tethering::TTetheringManagerInfo& managerInfo);
    void tmClientManagerRequestManagerPassword(const QString& remoteIdentifier, QString& password);
    void tmClientManagerAuthenticationError(const tethering::TTetheringManagerInfo& managerInfo);
    void tmClientManagerPairingNotAnswered(const tethering::TTetheringManagerInfo& managerInfo);
    void tmClientManagerEndProfilesDiscovery(const QList<tethering::TTetheringProfileInfo>& remoteProfiles);
    void tmClientManagerUnPairManager(const tethering::TTetheringManagerInfo& managerInfo);
    void tmClientManagerRemoteManagerShutdown(const QString& managerIdentifier);
    void tapClientProfileBeforeConnectProfile(const tethering::TTetheringProfileInfo& profileInfo, bool& allowConnect);
    void tapClientProfileAfterConnectProfile(const tethering::TTetheringProfileInfo& profileInfo);
    void tapClientProfileDisconnect(const tethering::TTetheringProfileInfo& profileInfo);
    void tapClientProfileResourceReceived(const tethering::TRemoteResource& resource);
    void Timer1Timer();
    void WMServerConnected(int attempt);

    // The connection attempt.
    void beginAttempt(const QString& chosen);
    void endAttempt();
    void pairChosen();
    void searchAgain();
    // The managers behind the server list: those discovered, or those held
    // while a search for the chosen server runs or when it found nothing.
    QList<tethering::TTetheringManagerInfo> knownManagers() const;
    // Managers that answered a discovery are no longer in doubt.
    void answered(const QList<tethering::TTetheringManagerInfo>& managers);
    void connectionFailed();
    void serverNotResponding(const QString& chosen);
    void UnpairServer();
    void unpairManager(const tethering::TTetheringManagerInfo& manager);
    bool holdsPairing(const QString& managerIdentifier) const;

    void registerResourceHandlers();
    void receiveInstrumentType(const QString& text);
    void setState(TConnectionState state);
    void setBusy(bool attempting, bool switching);
    void later(int milliseconds, std::function<void()> step);
    void Log(const QString& line) { emit logLine(line); }

    TClientSettings settings_;
    tethering::TTetheringManager* tmClientManager = nullptr;
    tethering::TTetheringAppProfile* tapClientProfile = nullptr;
    QTimer* Timer1 = nullptr;
    TResourceReceipt receipt_;

    QString SrvIdentifier;
    bool SrvConnected = false;
    tethering::TTetheringManagerInfo ARemoteManager;
    tethering::TTetheringProfileInfo ARemoteProfile;
    QStringList InstType;
    int ViewInst = 1;
    int XORMask = 3;
    bool ServerReset = false;
    QString ClosingMarker;
    int WatchdogTicks = 0;

    TConnectionState state_ = TConnectionState::Offline;
    // The current connection attempt: its number, the text chosen, and
    // whether the server was already looked for again by its text.
    bool attempting_ = false;
    int attempt_ = 0;
    QString chosen_;
    bool searched_ = false;
    // The list as it was before the search for the chosen server; held, and
    // shown instead of the answers, while the search runs and after it when
    // it did not find the server.
    std::optional<QList<tethering::TTetheringManagerInfo>> heldList_;
    // Listed managers that announced their shutdown and have not answered
    // since.
    QSet<QString> doubted_;
    bool switching_ = false;
    // The manager this session unpaired itself; its unpair event is no
    // rejection by the server.
    QString unpairedByUs_;
};
