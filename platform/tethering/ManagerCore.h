#pragma once

#include "tethering/BufferBudget.h"
#include "tethering/ConnectionString.h"
#include "tethering/DropLog.h"
#include "tethering/IncomingLinkCap.h"
#include "tethering/ManagerCommand.h"
#include "tethering/PairingMachine.h"
#include "tethering/PeerTable.h"
#include "tethering/ProfileHost.h"
#include "tethering/ReadPacer.h"
#include "tethering/TetheringInfo.h"
#include "tethering/TetheringSettings.h"

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

namespace tethering {

class TTetheringManager;
class ManagerTransport;

// The working part of a manager (internal): switching on and off, manager
// discovery, announcements and profile discovery, over the transport, the
// peer table with its limits and the pairing state machine. Its app profiles
// reach it through the ProfileHost interface only.
class ManagerCore final : public QObject, private PairingHost, private ProfileHost {
    Q_OBJECT
public:
    ManagerCore(TTetheringManager* owner, const TetheringSettings& settings);
    ~ManagerCore() override;

    // The manager's own identifier, names and pass phrase; the manager
    // checks what it sets.
    const OwnManager& own() const { return own_; }
    void setIdentifier(const QString& identifier) { own_.identifier = identifier; }
    void setName(const QString& name) { own_.name = name; }
    void setText(const QString& text) { own_.text = text; }
    void setPassword(const QString& password) { own_.password = password; }

    // Changed only while switched off.
    const TetheringSettings& settings() const override { return settings_; }
    void setSettings(const TetheringSettings& settings) { settings_ = settings; }

    bool isEnabled() const override { return enabled_; }
    quint16 managerPort() const { return managerPort_; } // 0 while off
    void enable();
    void disable();

    void discoverManagers(int timeoutMs, const QString& targets = {});
    QList<TTetheringManagerInfo> remoteManagers() const;
    QList<TTetheringProfileInfo> remoteProfiles() const;
    QList<TTetheringManagerInfo> pairedManagers() const;
    bool pairManager(const TTetheringManagerInfo& manager);
    bool unPairManager(const TTetheringManagerInfo& manager);

    // The bytes all incoming profile links of this manager may hold (null
    // before the manager was first switched on).
    std::shared_ptr<BufferBudget> bufferBudget() const override { return budget_; }
    // The most that links to the manager port nobody authenticated have
    // held at once while switched on (0 while off).
    qint64 peakUnauthenticatedBytes() const;
    qint64 peakUnauthenticatedQueuedBytes() const;

    // What the manager's app profiles use of it.
    ProfileHost& profileHost() { return *this; }

private:
    // ProfileHost
    QHostAddress listenAddress() const override;
    QString ownIdentifier() const override { return own_.identifier; }
    bool asksPassword() const override;
    bool isPaired(const QString& managerId) const override;
    bool acceptsProfilesOf(const QString& managerId) const override;
    QHostAddress peerAddress(const QString& managerId) const override;
    std::optional<TTetheringProfileInfo> knownProfile(
        const QString& managerId, const QString& profileId) const override;
    QString tokenFor(const QString& managerId) const override;
    IncomingLinkCap& linkCap() override { return linkCap_; }
    std::shared_ptr<ReadPacer> readPacer() const override { return pacer_; }
    DropLog& dropLog() override { return *dropLog_; }
    void profileConnectionClosed(const QString& managerId) override;
    void addProfile(HostedProfile& profile) override;
    void removeProfile(HostedProfile& profile) override;

    // PairingHost
    void sendCommand(Peer& peer, const QString& name, const QStringList& params) override;
    void sendTo(const QHostAddress& address, quint16 port, int version, const QString& name,
        const QStringList& params) override;
    bool mayChallenge(const QHostAddress& address, quint16 port) const override;
    void trustLink(quint64 link) override;
    bool linkOpen(quint64 link) const override;
    void pairingEvent(Event event, const TTetheringManagerInfo& manager) override;
    void askPassword(const QString& managerId, std::function<void(const QString&)> answer) override;
    void pairingBegan(Peer& peer) override;
    void pairingEnded(const QString& managerId, bool dropNow) override;
    bool hasProfileLinks(const QString& managerId) const override { return hasProfileConnections(managerId); }

    // Runs an event on the event loop, later; an exception from a handler
    // is logged and goes no further (handlers' failures are swallowed).
    void post(const char* event, std::function<void()> raise);

    // The host part of our connection string as the peer at `peer` sees us.
    QString ownHostFor(const QHostAddress& peer);
    QString ownFieldFor(const QHostAddress& peer);
    // The paired manager that authenticated the link a command came on.
    Peer* pairedPeerOn(const CommandOrigin& origin) const;
    // The paired manager at that address and manager port (one at most: a
    // pairing from the place of an earlier one replaces it).
    Peer* pairedPeerAt(const QHostAddress& source, quint16 port) const;
    bool hasProfileConnections(const QString& managerId) const;
    void dropProfileConnections(const QString& managerId);
    void sweep();

    void handleCommand(const CommandOrigin& origin, const ManagerCommand& command);
    void dropped(const QHostAddress& source, const QString& why, const ManagerCommand& c);

    // Reports the end of the latest discovery, unless a newer one has begun
    // by the time the report is delivered.
    void endManagersDiscovery(const QList<TTetheringManagerInfo>& found);

    void onNewManager(const QHostAddress& source, const ManagerCommand& c, const ConnectionString& field);
    void onShutdown(const CommandOrigin& origin, const ManagerCommand& c, const ConnectionString& field);
    void actOnShutdown(const QString& id);
    void onDiscoverManagers(const QHostAddress& source, const ManagerCommand& c, const ConnectionString& field);
    void onServerDiscovered(const QHostAddress& source, const ManagerCommand& c, const ConnectionString& field);
    void onDiscoverProfiles(const CommandOrigin& origin, const ManagerCommand& c, const ConnectionString& field);
    void onBeginProfiles(const CommandOrigin& origin, const ManagerCommand& c, const ConnectionString& field);
    void heardFrom(const QString& id);

    enum class Addressee { Paired, Unproven, Stranger };
    void sendTcpTo(const QHostAddress& address, quint16 port, int version, const QString& name,
        const QStringList& params, Addressee to);
    // To the configured discovery targets, or to `targets` when given.
    void sendDatagramToTargets(const QString& name, const QStringList& params, const QString& targets = {});
    void startProfileDiscovery(Peer& peer);
    void endProfileDiscovery(Peer& peer);
    QList<TTetheringProfileInfo> ownProfilesFor(const QHostAddress& peer);
    bool sharesGroup(const TTetheringProfileInfo& remote) const;

    TTetheringManager* owner_;
    TetheringSettings settings_;
    OwnManager own_;
    bool enabled_ = false;
    quint16 managerPort_ = 0;
    QList<HostedProfile*> profiles_;
    std::unique_ptr<DropLog> dropLog_;
    IncomingLinkCap linkCap_;
    PeerTable peers_;
    PairingMachine pairing_;
    std::unique_ptr<ManagerTransport> transport_; // while switched on
    std::shared_ptr<BufferBudget> budget_;
    std::shared_ptr<ReadPacer> pacer_;
    QStringList discovered_;
    quint64 discoveryRound_ = 0;    // discoveries begun
    QSet<QString> shutdownsRaised_; // managers whose shutdown was reported, until heard again
    QTimer discoveryTimer_;
    QTimer sweepTimer_;
};

} // namespace tethering
