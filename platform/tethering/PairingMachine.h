#pragma once

#include "tethering/ConnectionString.h"
#include "tethering/ManagerCommand.h"
#include "tethering/PeerTable.h"

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

namespace tethering {

class DropLog;

// Who we are, as pairing commands say it.
struct OwnManager {
    QString identifier;
    QString name;
    QString text;
    QString password; // secret: never logged
};

// What the pairing needs of its manager: sending, and telling the program.
class PairingHost {
public:
    enum class Event { Paired, AuthenticationError, Unpaired, NotAnswered };

    virtual ~PairingHost() = default;
    virtual void sendCommand(Peer& peer, const QString& name, const QStringList& params) = 0;
    // To a manager port that is not (yet) the peer's known one.
    virtual void sendTo(
        const QHostAddress& address, quint16 port, int version, const QString& name, const QStringList& params)
        = 0;
    // Whether a challenge to a manager not paired with us may go to that
    // manager port now (not while it takes none of our links).
    virtual bool mayChallenge(const QHostAddress& address, quint16 port) const = 0;
    // The peer authenticated on that incoming link; whether it is still open.
    virtual void trustLink(quint64 link) = 0;
    virtual bool linkOpen(quint64 link) const = 0;
    virtual void pairingEvent(Event event, const TTetheringManagerInfo& manager) = 0;
    // Asks the program for the password of that manager, later, on the event
    // loop; `answer` runs with what it gave (empty when it gave nothing).
    virtual void askPassword(const QString& managerId, std::function<void(const QString&)> answer) = 0;
    // A pairing began (profile discovery starts) or ended (its profiles'
    // connections drop, at once or a moment later).
    virtual void pairingBegan(Peer& peer) = 0;
    virtual void pairingEnded(const QString& managerId, bool dropNow) = 0;
    // A profile of that manager is connected with ours (or connecting).
    virtual bool hasProfileLinks(const QString& managerId) const = 0;
};

// The pairing state machine of both roles (client: we asked; server: the
// peer asked) over the records of the peer table, and the pairing tokens.
// Pairing commands are acted on only from where the manager is, and what
// ends or replaces a pairing only from the links the peer authenticated on;
// the server role delays a sender's next attempt after each wrong pass
// phrase. A manager that has asked for a pairing itself (a client) takes no
// pairing requests: it pairs only with the managers it chose.
class PairingMachine : public QObject {
    Q_OBJECT
public:
    PairingMachine(PeerTable& peers, const OwnManager& own, PairingHost& host, DropLog& dropLog,
        const TetheringSettings& settings, QObject* parent = nullptr);

    // Wires a new record's pairing timer.
    void attach(Peer& peer);

    // Client: asks the peer for a pairing (retried, then NotAnswered).
    void request(Peer& peer);
    // Ends a pairing: tells the peer when `tellPeer`; Unpaired follows.
    void unpair(Peer& peer, bool tellPeer);
    // Back to idle without a word (shutdown, switching off).
    void forget(Peer& peer, bool dropConnections);

    QString tokenFor(const QString& managerId) const { return tokens_.value(managerId); }
    // We have asked a manager for a pairing ourselves.
    bool clientRole() const { return clientRole_; }

    // Command handlers; `field` is the sender's parsed connection string.
    void onRequestPair(const CommandOrigin& origin, const ManagerCommand& c, const ConnectionString& field);
    void onPasswordChallenge(const CommandOrigin& origin, const ManagerCommand& c, bool tokenAsked);
    void onPassword(const CommandOrigin& origin, const ManagerCommand& c);
    void onGeneratedToken(const CommandOrigin& origin, const ManagerCommand& c);
    void onPairAccepted(const CommandOrigin& origin, const ManagerCommand& c);
    void onPairDenied(const CommandOrigin& origin, const ManagerCommand& c);
    void onRequestUnPair(const CommandOrigin& origin, const ManagerCommand& c);

    // The sender of a command with this field and identifier is that
    // manager: its known address, or the host its field names.
    bool sourceMatches(const QHostAddress& source, const ConnectionString& field, const QString& id) const;
    // The command came from the paired peer: from its address, on a link it
    // authenticated on while one of them is open (when all have closed, the
    // peer had to open its link anew and its address is all there is).
    bool fromPeersLink(const Peer& peer, const CommandOrigin& origin) const;

private:
    void sendRequest(Peer& peer);
    void authenticate(Peer& peer, quint64 link);
    void accept(Peer& peer, Peer::Claim claim, quint64 answeredOn, const QString& seed);
    void deny(Peer& peer, const Peer::Claim& claim);
    // The challenge this sender was sent, when it may be judged now.
    const Peer::Claim* claimToJudge(const CommandOrigin& origin, const ManagerCommand& c, Peer* peer, bool token);
    void becomePaired(Peer& peer);
    bool unpairForRoom(const QHostAddress& sender);
    void dropped(const QHostAddress& source, const QString& why, const ManagerCommand& c);
    void refused(const QHostAddress& source, const QString& what, const Peer::Claim& claim);

    PeerTable& peers_;
    const OwnManager& own_;
    PairingHost& host_;
    DropLog& dropLog_;
    const TetheringSettings& settings_;
    QHash<QString, QString> tokens_; // pairing token per remote manager id (secret)
    qint64 pairCounter_ = 0;
    bool clientRole_ = false;
};

} // namespace tethering
