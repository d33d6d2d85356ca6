#pragma once

#include "tethering/ConnectionString.h"
#include "tethering/ManagerCommand.h"
#include "tethering/TetheringInfo.h"
#include "tethering/TetheringSettings.h"

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class QTcpServer;
class QUdpSocket;

namespace tethering {

class TTetheringManager;
class TTetheringAppProfile;
class OutgoingManagerLink;
class IncomingManagerLink;

// The working part of a manager (internal): its ports, the remote managers
// it knows with their pairing state, and the manager commands.
class ManagerCore : public QObject {
    Q_OBJECT
public:
    ManagerCore(TTetheringManager* owner, const TetheringSettings& settings);
    ~ManagerCore() override;

    TTetheringManager* owner;
    TetheringSettings settings;
    QString identifier;
    QString name;
    QString text;
    QString password; // secret: never logged
    bool enabled = false;
    quint16 managerPort = 0;
    QList<TTetheringAppProfile*> profiles;

    void enable();
    void disable();

    void discoverManagers(int timeoutMs);
    QList<TTetheringManagerInfo> remoteManagers() const;
    QList<TTetheringProfileInfo> remoteProfiles() const;
    QList<TTetheringManagerInfo> pairedManagers() const;
    bool pairManager(const TTetheringManagerInfo& manager);
    bool unPairManager(const TTetheringManagerInfo& manager);
    bool discoverProfiles(const TTetheringManagerInfo& manager);

    // For the profiles.
    bool isPaired(const QString& managerId) const;
    QHostAddress peerAddress(const QString& managerId) const;
    std::optional<TTetheringProfileInfo> knownProfile(const QString& managerId, const QString& profileId) const;
    QString tokenFor(const QString& managerId) const;
    // The host part of our connection string as the peer at `peer` sees us.
    QString ownHostFor(const QHostAddress& peer);
    QHostAddress listenAddress() const;

    // Runs an event on the event loop, later; an exception from a handler
    // is logged and goes no further (handlers' failures are swallowed).
    void post(const char* event, std::function<void()> raise);

private:
    struct Peer {
        enum class Pairing { Idle, AwaitingAnswer, AwaitingPassword, Paired };
        TTetheringManagerInfo info;
        QHostAddress address;
        quint16 port = 0;
        Pairing pairing = Pairing::Idle;
        QString nonce;               // server: the challenge sent
        bool tokenChallenge = false; // server: the challenge asked for the token
        bool answeredPassword = false;
        QString passwordGiven;       // client: until the acceptance brings the seed
        int pairAttempts = 0;
        QTimer pairTimer;
        QList<TTetheringProfileInfo> profiles;
        QTimer profileTimer;
        qint64 pairedOrder = 0;
    };

    Peer* peer(const QString& id) const;
    Peer* pairedPeerAt(const QHostAddress& source, quint16 port) const;
    QList<const Peer*> pairedPeersInOrder() const;
    void denyPairing(Peer& p);
    Peer& ensurePeer(const QString& id);
    QString ownFieldFor(const QHostAddress& peer);
    bool sourceMatches(const QHostAddress& source, const ConnectionString& field, const QString& id) const;

    void onDatagrams();
    void onNewManagerConnection();
    void handlePieces(const QHostAddress& source, const QStringList& pieces, bool viaUdp);
    void handleCommand(const QHostAddress& source, const ManagerCommand& command, bool viaUdp);
    void logDropped(const QHostAddress& source, const QString& what, const ManagerCommand* command = nullptr);

    void onNewManager(const QHostAddress& source, const ManagerCommand& c, const ConnectionString& field);
    void onShutdown(const QHostAddress& source, const ManagerCommand& c, const ConnectionString& field);
    void onDiscoverManagers(const QHostAddress& source, const ManagerCommand& c, const ConnectionString& field);
    void onServerDiscovered(const QHostAddress& source, const ManagerCommand& c, const ConnectionString& field);
    void onRequestPair(const QHostAddress& source, const ManagerCommand& c, const ConnectionString& field);
    void onPasswordChallenge(const QHostAddress& source, const ManagerCommand& c, bool tokenAsked);
    void onPassword(const QHostAddress& source, const ManagerCommand& c);
    void onGeneratedToken(const QHostAddress& source, const ManagerCommand& c);
    void onPairAccepted(const QHostAddress& source, const ManagerCommand& c);
    void onPairDenied(const QHostAddress& source, const ManagerCommand& c);
    void onDiscoverProfiles(const QHostAddress& source, const ManagerCommand& c, const ConnectionString& field);
    void onBeginProfiles(const QHostAddress& source, const ManagerCommand& c, const ConnectionString& field);
    void onRequestUnPair(const QHostAddress& source, const ManagerCommand& c);

    void sendTcp(Peer& peer, const QString& name, const QStringList& params);
    void sendTcpTo(const QHostAddress& address, quint16 port, int version, const QString& name,
                   const QStringList& params);
    void sendDatagramToTargets(const QString& name, const QStringList& params);
    void sendPairRequest(Peer& peer);
    void acceptPairing(Peer& peer, const QString& seed);
    void becomePaired(Peer& peer);
    void startProfileDiscovery(Peer& peer);
    void endProfileDiscovery(Peer& peer);
    void unpairLocally(Peer& peer, bool tellPeer);
    void dropProfileConnections(const QString& managerId);
    void forgetPairing(Peer& peer, bool dropConnections);
    QList<TTetheringProfileInfo> ownProfilesFor(const QHostAddress& peer);
    bool sharesGroup(const TTetheringProfileInfo& remote) const;

    std::map<QString, std::unique_ptr<Peer>> peers_;
    QStringList discovered_;
    QHash<QString, QString> tokens_; // pairing token per remote manager id (secret)
    QUdpSocket* udp_ = nullptr;
    QTcpServer* tcp_ = nullptr;
    QHash<QString, OutgoingManagerLink*> outLinks_;
    QList<IncomingManagerLink*> inLinks_;
    QTimer discoveryTimer_;
    QHash<QString, QString> ownHosts_;
    qint64 pairCounter_ = 0;
};

} // namespace tethering
