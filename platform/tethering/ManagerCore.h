#pragma once

#include "tethering/BufferBudget.h"
#include "tethering/ConnectionString.h"
#include "tethering/DropLog.h"
#include "tethering/IncomingLinkCap.h"
#include "tethering/ManagerCommand.h"
#include "tethering/PairingMachine.h"
#include "tethering/PeerTable.h"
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
class TTetheringAppProfile;
class ManagerTransport;

// The working part of a manager (internal): switching on and off, manager
// discovery, announcements and profile discovery, over the transport, the
// peer table with its limits and the pairing state machine.
class ManagerCore : public QObject, private PairingHost {
    Q_OBJECT
public:
    ManagerCore(TTetheringManager* owner, const TetheringSettings& settings);
    ~ManagerCore() override;

    TTetheringManager* owner;
    TetheringSettings settings;
    OwnManager own;
    bool enabled = false;
    quint16 managerPort = 0;
    QList<TTetheringAppProfile*> profiles;

    void enable();
    void disable();

    void discoverManagers(int timeoutMs, const QString& targets = {});
    QList<TTetheringManagerInfo> remoteManagers() const;
    QList<TTetheringProfileInfo> remoteProfiles() const;
    QList<TTetheringManagerInfo> pairedManagers() const;
    bool pairManager(const TTetheringManagerInfo& manager);
    bool unPairManager(const TTetheringManagerInfo& manager);
    bool discoverProfiles(const TTetheringManagerInfo& manager);

    // For the profiles.
    bool isPaired(const QString& managerId) const;
    // Profiles of that manager may connect: it is paired, and when we pair
    // as a client, it is one we chose.
    bool acceptsProfilesOf(const QString& managerId) const;
    // Incoming links no peer has authenticated yet, in all.
    IncomingLinkCap& linkCap() { return linkCap_; }
    QHostAddress peerAddress(const QString& managerId) const;
    std::optional<TTetheringProfileInfo> knownProfile(const QString& managerId, const QString& profileId) const;
    QString tokenFor(const QString& managerId) const;
    // The host part of our connection string as the peer at `peer` sees us.
    QString ownHostFor(const QHostAddress& peer);
    QHostAddress listenAddress() const;
    // The bytes all incoming profile links of this manager may hold.
    std::shared_ptr<BufferBudget> bufferBudget() const { return budget_; }
    // The bytes they may read per event-loop turn, in all.
    std::shared_ptr<ReadPacer> readPacer() const { return pacer_; }
    DropLog& dropLog() { return *dropLog_; }
    // A profile connection with that manager ended.
    void profileConnectionClosed(const QString& managerId);

    // Runs an event on the event loop, later; an exception from a handler
    // is logged and goes no further (handlers' failures are swallowed).
    void post(const char* event, std::function<void()> raise);

private:
    // PairingHost
    void sendCommand(Peer& peer, const QString& name, const QStringList& params) override;
    void sendTo(const QHostAddress& address, quint16 port, int version, const QString& name,
                const QStringList& params) override;
    void trustLink(quint64 link) override;
    bool linkOpen(quint64 link) const override;
    void pairingEvent(Event event, const TTetheringManagerInfo& manager) override;
    void askPassword(const QString& managerId, std::function<void(const QString&)> answer) override;
    void pairingBegan(Peer& peer) override;
    void pairingEnded(const QString& managerId, bool dropNow) override;

    QString ownFieldFor(const QHostAddress& peer);
    Peer* pairedPeerAt(const QHostAddress& source, quint16 port) const;
    bool hasProfileConnections(const QString& managerId) const;
    void dropProfileConnections(const QString& managerId);
    void sweep();

    void handleCommand(const CommandOrigin& origin, const ManagerCommand& command);
    void dropped(const QHostAddress& source, const QString& why, const ManagerCommand& c);

    void onNewManager(const QHostAddress& source, const ManagerCommand& c, const ConnectionString& field);
    void onShutdown(const CommandOrigin& origin, const ManagerCommand& c, const ConnectionString& field);
    void actOnShutdown(const QString& id);
    void onDiscoverManagers(const QHostAddress& source, const ManagerCommand& c, const ConnectionString& field);
    void onServerDiscovered(const QHostAddress& source, const ManagerCommand& c, const ConnectionString& field);
    void onDiscoverProfiles(const QHostAddress& source, const ManagerCommand& c, const ConnectionString& field);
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

    std::unique_ptr<DropLog> dropLog_;
    IncomingLinkCap linkCap_;
    PeerTable peers_;
    PairingMachine pairing_;
    ManagerTransport* transport_ = nullptr;
    std::shared_ptr<BufferBudget> budget_;
    std::shared_ptr<ReadPacer> pacer_;
    QStringList discovered_;
    QSet<QString> shutdownsRaised_; // managers whose shutdown was reported, until heard again
    QTimer discoveryTimer_;
    QTimer sweepTimer_;
};

} // namespace tethering
