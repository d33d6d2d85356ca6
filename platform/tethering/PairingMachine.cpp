#include "tethering/PairingMachine.h"

#include "tethering/DropLog.h"
#include "tethering/ManagerCommands.h"
#include "tethering/ManagerLinks.h"
#include "tethering/PairingCrypto.h"
#include "tethering/TetheringLog.h"

#include <QPointer>
#include <QTimer>

namespace tethering {

PairingMachine::PairingMachine(PeerTable& peers, const OwnManager& own, PairingHost& host, DropLog& dropLog,
                               const TetheringSettings& settings, QObject* parent)
    : QObject(parent), peers_(peers), own_(own), host_(host), dropLog_(dropLog), settings_(settings)
{
}

void PairingMachine::attach(Peer& peer)
{
    Peer* p = &peer;
    connect(&p->pairTimer, &QTimer::timeout, this, [this, p] {
        if (p->pairing != Peer::Pairing::AwaitingAnswer)
            return;
        if (p->pairAttempts <= settings_.pairingRetries) {
            sendRequest(*p);
            return;
        }
        qCWarning(lcTethering) << "No pairing answer from" << p->info.ManagerText << p->info.ConnectionString;
        p->pairing = Peer::Pairing::Idle;
        p->passwordGiven.clear();
        host_.pairingEvent(PairingHost::Event::NotAnswered, p->info);
    });
}

void PairingMachine::dropped(const QHostAddress& source, const QString& why, const ManagerCommand& c)
{
    dropLog_.drop(source, c.name + QStringLiteral(": ") + why);
}

bool PairingMachine::sourceMatches(const QHostAddress& source, const ConnectionString& field, const QString& id) const
{
    if (const Peer* p = peers_.find(id); p && !p->address.isNull() && p->address == source)
        return true;
    QHostAddress claimed;
    return !field.hostUnknown() && claimed.setAddress(field.host) && plainAddress(claimed) == source;
}

// ---------------------------------------------------------------- client role

void PairingMachine::request(Peer& p)
{
    p.pairing = Peer::Pairing::AwaitingAnswer;
    p.pairAttempts = 0;
    p.answeredPassword = false;
    p.pairedByPeer = false;
    sendRequest(p);
}

void PairingMachine::sendRequest(Peer& p)
{
    ++p.pairAttempts;
    QStringList params{own_.identifier, own_.name, own_.text, p.info.ConnectionString};
    if (p.info.Version > 0)
        params << cmd::Network;
    host_.sendCommand(p, cmd::RequestPair, params);
    p.pairTimer.start(settings_.pairingAnswerTimeoutMs);
}

void PairingMachine::onPasswordChallenge(const QHostAddress& source, const ManagerCommand& c, bool tokenAsked)
{
    if (c.params.size() < 2 || c.params.at(1).isEmpty())
        return dropped(source, QStringLiteral("wrong parameters"), c);
    Peer* p = peers_.find(c.params.at(0));
    if (!p || p->pairing != Peer::Pairing::AwaitingAnswer || p->address != source)
        return dropped(source, QStringLiteral("no pairing asked"), c);
    const QString id = p->info.ManagerIdentifier;
    const QString nonce = c.params.at(1);
    p->pairTimer.start(settings_.pairingAnswerTimeoutMs);
    const QString token = tokens_.value(id);
    if (tokenAsked && !token.isEmpty()) {
        p->answeredPassword = false;
        host_.sendCommand(*p, cmd::GeneratedToken, {own_.identifier, own_.name, own_.text, sha1Hex(token, nonce)});
        return;
    }
    // Answer even with no password, so that the server leaves its waiting state.
    QPointer<PairingMachine> self(this);
    host_.askPassword(id, [self, id, nonce](const QString& given) {
        if (!self)
            return;
        Peer* current = self->peers_.find(id);
        if (!current || current->pairing != Peer::Pairing::AwaitingAnswer)
            return;
        current->answeredPassword = true;
        current->passwordGiven = given;
        self->host_.sendCommand(*current, cmd::Password,
                                {sha1Hex(given, nonce), self->own_.identifier, self->own_.name, self->own_.text});
        current->pairTimer.start(self->settings_.pairingAnswerTimeoutMs);
    });
}

void PairingMachine::onPairAccepted(const QHostAddress& source, const ManagerCommand& c)
{
    if (c.params.size() < 4 || !isGuid(c.params.at(0)))
        return dropped(source, QStringLiteral("wrong parameters"), c);
    Peer* p = peers_.find(c.params.at(0));
    if (!p || p->pairing != Peer::Pairing::AwaitingAnswer || p->address != source)
        return dropped(source, QStringLiteral("no pairing asked"), c);
    p->info.ManagerName = c.params.at(1);
    p->info.ManagerText = c.params.at(2);
    const QString seed = c.params.at(3);
    if (p->answeredPassword && seed != QLatin1String(kEmptyToken))
        tokens_.insert(p->info.ManagerIdentifier, sha1Hex(p->passwordGiven, seed));
    p->passwordGiven.clear();
    p->answeredPassword = false;
    becomePaired(*p);
}

void PairingMachine::onPairDenied(const QHostAddress& source, const ManagerCommand& c)
{
    if (c.params.isEmpty())
        return dropped(source, QStringLiteral("wrong parameters"), c);
    Peer* p = peers_.find(c.params.at(0));
    if (!p || p->pairing != Peer::Pairing::AwaitingAnswer || p->address != source)
        return dropped(source, QStringLiteral("no pairing asked"), c);
    p->pairing = Peer::Pairing::Idle;
    p->pairTimer.stop();
    p->passwordGiven.clear();
    tokens_.remove(p->info.ManagerIdentifier);
    host_.pairingEvent(PairingHost::Event::AuthenticationError, p->info);
}

// ---------------------------------------------------------------- server role

void PairingMachine::onRequestPair(const QHostAddress& source, const ManagerCommand& c, const ConnectionString& field)
{
    if (c.params.size() < 4 || !isGuid(c.params.at(0)))
        return dropped(source, QStringLiteral("wrong parameters"), c);
    if (c.params.size() >= 5 && !c.params.mid(4).contains(cmd::Network))
        return dropped(source, QStringLiteral("no common adapter"), c);
    const QString id = c.params.at(0);
    if (!field.hostUnknown() && !sourceMatches(source, field, id))
        return dropped(source, QStringLiteral("sender address does not match"), c);
    if (const Peer* known = peers_.find(id); known && !known->address.isNull() && known->address != source
        && known->pairing != Peer::Pairing::Idle)
        return dropped(source, QStringLiteral("manager already known at another address"), c);
    if (peers_.pairingDelay(source) > 0)
        return dropped(source, QStringLiteral("pairing again too soon after a wrong pass phrase"), c);
    Peer* p = peers_.admit(id, source);
    if (!p)
        return dropped(source, QStringLiteral("no room for another manager"), c);
    peers_.heard(*p);
    if (p->pairing == Peer::Pairing::Paired) {
        // A pairing request from a paired manager: unpair, then pair afresh.
        unpair(*p, false);
    }
    p->address = source;
    p->port = field.port;
    p->info.ManagerName = c.params.at(1);
    p->info.ManagerText = c.params.at(2);
    p->info.ConnectionString = ConnectionString{source.toString(), field.port}.toString();
    p->info.Version = qMin(kOwnVersion, c.version);
    p->pairTimer.stop();
    p->pairedByPeer = true;

    if (own_.password.isEmpty())
        return accept(*p, QString::fromLatin1(kEmptyToken));
    p->nonce = freshNonce();
    p->tokenChallenge = tokens_.contains(id);
    p->pairing = Peer::Pairing::AwaitingPassword;
    host_.sendCommand(*p, p->tokenChallenge ? cmd::PairingToken : cmd::RequestPassword, {own_.identifier, p->nonce});
}

void PairingMachine::onPassword(const QHostAddress& source, const ManagerCommand& c)
{
    // Never log the answer: with the nonce it allows guessing the password.
    if (c.params.size() < 2)
        return dropped(source, QStringLiteral("wrong parameters"), c);
    Peer* p = peers_.find(c.params.at(1));
    if (!p || p->pairing != Peer::Pairing::AwaitingPassword || p->address != source)
        return dropped(source, QStringLiteral("no password asked"), c);
    if (constantTimeEquals(c.params.at(0).toLower(), sha1Hex(own_.password, p->nonce))) {
        const QString seed = freshNonce();
        tokens_.insert(p->info.ManagerIdentifier, sha1Hex(own_.password, seed));
        return accept(*p, seed);
    }
    qCWarning(lcTethering) << "Wrong password from" << p->info.ManagerText << source.toString();
    deny(*p);
}

void PairingMachine::onGeneratedToken(const QHostAddress& source, const ManagerCommand& c)
{
    if (c.params.size() < 4)
        return dropped(source, QStringLiteral("wrong parameters"), c);
    Peer* p = peers_.find(c.params.at(0));
    if (!p || p->pairing != Peer::Pairing::AwaitingPassword || !p->tokenChallenge || p->address != source)
        return dropped(source, QStringLiteral("no token asked"), c);
    const QString token = tokens_.value(p->info.ManagerIdentifier);
    if (!token.isEmpty() && constantTimeEquals(c.params.at(3).toLower(), sha1Hex(token, p->nonce)))
        return accept(*p, QString::fromLatin1(kEmptyToken));
    qCWarning(lcTethering) << "Wrong pairing token from" << p->info.ManagerText << source.toString();
    deny(*p);
}

void PairingMachine::accept(Peer& p, const QString& seed)
{
    p.nonce.clear();
    peers_.pairingSucceeded(p.address);
    host_.sendCommand(p, cmd::PairAccepted, {own_.identifier, own_.name, own_.text, seed});
    becomePaired(p);
}

// A wrong password or token: the token is forgotten and the program hears of
// it at once; the peer is told only after the sender's delay, which grows
// with each failure, and until then its pairing requests are dropped.
void PairingMachine::deny(Peer& p)
{
    tokens_.remove(p.info.ManagerIdentifier);
    p.pairing = Peer::Pairing::Idle;
    p.nonce.clear();
    peers_.pairingFailed(p.address);
    host_.pairingEvent(PairingHost::Event::AuthenticationError, p.info);
    const QString id = p.info.ManagerIdentifier;
    QTimer::singleShot(int(peers_.pairingDelay(p.address)), this, [this, id] {
        if (Peer* current = peers_.find(id); current && current->pairing == Peer::Pairing::Idle)
            host_.sendCommand(*current, cmd::PairDenied, {own_.identifier});
    });
}

// ---------------------------------------------------------------- both roles

void PairingMachine::becomePaired(Peer& p)
{
    p.pairing = Peer::Pairing::Paired;
    p.pairedOrder = ++pairCounter_;
    p.lastLinkMs = peers_.now();
    p.pairTimer.stop();
    host_.pairingEvent(PairingHost::Event::Paired, p.info);
    host_.pairingBegan(p);
}

void PairingMachine::onRequestUnPair(const QHostAddress& source, const ManagerCommand& c)
{
    if (c.params.isEmpty() || !isGuid(c.params.at(0)))
        return dropped(source, QStringLiteral("wrong parameters"), c);
    Peer* p = peers_.find(c.params.at(0));
    if (!p || p->pairing != Peer::Pairing::Paired || p->address != source)
        return dropped(source, QStringLiteral("not paired with that sender"), c);
    unpair(*p, false);
}

void PairingMachine::unpair(Peer& p, bool tellPeer)
{
    host_.pairingEvent(PairingHost::Event::Unpaired, p.info);
    tokens_.remove(p.info.ManagerIdentifier);
    if (!tellPeer) {
        forget(p, true);
        return;
    }
    // The peer hears of the unpairing before its profiles are disconnected:
    // the two travel on different links, so the disconnection waits a moment.
    host_.sendCommand(p, cmd::RequestUnPair, {own_.identifier, own_.name, own_.text});
    forget(p, false);
    host_.pairingEnded(p.info.ManagerIdentifier, false);
}

void PairingMachine::forget(Peer& p, bool dropConnections)
{
    p.pairing = Peer::Pairing::Idle;
    p.pairTimer.stop();
    p.profileTimer.stop();
    p.nonce.clear();
    p.passwordGiven.clear();
    p.pairedByPeer = false;
    if (dropConnections)
        host_.pairingEnded(p.info.ManagerIdentifier, true);
    p.profiles.clear();
}

} // namespace tethering
