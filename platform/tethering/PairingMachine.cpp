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
    : QObject(parent)
    , peers_(peers)
    , own_(own)
    , host_(host)
    , dropLog_(dropLog)
    , settings_(settings)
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
        qCWarning(lcTethering) << "No pairing answer from" << peerText(p->info.ManagerText) << p->info.ConnectionString;
        p->pairing = Peer::Pairing::Idle;
        peers_.refresh(*p);
        p->passwordGiven.clear();
        host_.pairingEvent(PairingHost::Event::NotAnswered, p->info);
    });
}

void PairingMachine::dropped(const QHostAddress& source, const QString& why, const ManagerCommand& c)
{
    dropLog_.drop(source, c.name + QStringLiteral(": ") + why);
}

// Wrong answers come as fast as a flood makes them: their lines go under the
// drop log's limits.
void PairingMachine::refused(const QHostAddress& source, const QString& what, const Peer::Claim& claim)
{
    dropLog_.note(source, what, QStringLiteral("%1 from %2 (%3)").arg(what, peerText(claim.text), source.toString()));
}

bool PairingMachine::sourceMatches(const QHostAddress& source, const ConnectionString& field, const QString& id) const
{
    if (const Peer* p = peers_.find(id); p && !p->address.isNull() && p->address == source)
        return true;
    QHostAddress claimed;
    return !field.hostUnknown() && claimed.setAddress(field.host) && plainAddress(claimed) == source;
}

// A few addresses may claim one identifier at once; a further one pushes
// out the oldest claim.
constexpr qsizetype kMaxClaimsPerManager = 4;
// The links a peer authenticated on, kept per peer.
constexpr qsizetype kMaxTrustedLinks = 4;

bool PairingMachine::fromPeersLink(const Peer& p, const CommandOrigin& origin) const
{
    if (p.address.isNull() || origin.address != p.address)
        return false;
    if (p.links.contains(origin.link))
        return true;
    return std::none_of(p.links.cbegin(), p.links.cend(), [this](quint64 l) { return host_.linkOpen(l); });
}

void PairingMachine::authenticate(Peer& p, quint64 link)
{
    if (link == 0)
        return;
    if (p.links.size() >= kMaxTrustedLinks)
        p.links.removeIf([this](quint64 l) { return !host_.linkOpen(l); });
    if (p.links.size() >= kMaxTrustedLinks)
        return;
    p.links.insert(link);
    host_.trustLink(link);
}

// ---------------------------------------------------------------- client role

void PairingMachine::request(Peer& p)
{
    clientRole_ = true;
    p.pairing = Peer::Pairing::AwaitingAnswer;
    p.claims.clear();
    peers_.refresh(p);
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

void PairingMachine::onPasswordChallenge(const CommandOrigin& origin, const ManagerCommand& c, bool tokenAsked)
{
    const QHostAddress& source = origin.address;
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
        self->host_.sendCommand(
            *current, cmd::Password, {sha1Hex(given, nonce), self->own_.identifier, self->own_.name, self->own_.text});
        current->pairTimer.start(self->settings_.pairingAnswerTimeoutMs);
    });
}

void PairingMachine::onPairAccepted(const CommandOrigin& origin, const ManagerCommand& c)
{
    const QHostAddress& source = origin.address;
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
    p->links.clear();
    authenticate(*p, origin.link);
    becomePaired(*p);
}

void PairingMachine::onPairDenied(const CommandOrigin& origin, const ManagerCommand& c)
{
    const QHostAddress& source = origin.address;
    if (c.params.isEmpty())
        return dropped(source, QStringLiteral("wrong parameters"), c);
    Peer* p = peers_.find(c.params.at(0));
    if (!p || p->pairing != Peer::Pairing::AwaitingAnswer || p->address != source)
        return dropped(source, QStringLiteral("no pairing asked"), c);
    p->pairing = Peer::Pairing::Idle;
    peers_.refresh(*p);
    p->pairTimer.stop();
    p->passwordGiven.clear();
    tokens_.remove(p->info.ManagerIdentifier);
    host_.pairingEvent(PairingHost::Event::AuthenticationError, p->info);
}

// ---------------------------------------------------------------- server role

void PairingMachine::onRequestPair(const CommandOrigin& origin, const ManagerCommand& c, const ConnectionString& field)
{
    const QHostAddress& source = origin.address;
    if (c.params.size() < 4 || !isGuid(c.params.at(0)))
        return dropped(source, QStringLiteral("wrong parameters"), c);
    if (c.params.size() >= 5 && !c.params.mid(4).contains(cmd::Network))
        return dropped(source, QStringLiteral("no common adapter"), c);
    if (clientRole_)
        return dropped(source, QStringLiteral("pairing requests are not taken by a client"), c);
    if (!peers_.pairingRequestAllowed(source))
        return dropped(source, QStringLiteral("too many pairing requests from this sender"), c);
    const QString id = c.params.at(0);
    if (!field.hostUnknown() && !sourceMatches(source, field, id))
        return dropped(source, QStringLiteral("sender address does not match"), c);
    // An identifier is nobody's until a pairing with it succeeds; then a
    // request under it (unpair, then pair afresh) counts only from the peer.
    if (const Peer* known = peers_.find(id); known && known->pairing == Peer::Pairing::Paired) {
        if (known->address != source)
            return dropped(source, QStringLiteral("manager already paired at another address"), c);
        if (!fromPeersLink(*known, origin))
            return dropped(source, QStringLiteral("not on a link the paired manager authenticated on"), c);
    }
    if (peers_.pairingDelay(source) > 0)
        return dropped(source, QStringLiteral("pairing again too soon after a wrong pass phrase"), c);
    // Before anything is kept for it: a challenge could not reach it.
    if (!host_.mayChallenge(source, field.port))
        return dropped(source, QStringLiteral("no link to its manager port now: refused lately, or none free"), c);
    Peer* p = peers_.admit(id, source);
    if (!p && unpairForRoom(source))
        p = peers_.admit(id, source);
    if (!p)
        return dropped(source, QStringLiteral("no room for another manager"), c);
    peers_.heard(*p);
    if (p->pairing == Peer::Pairing::AwaitingPassword) {
        // The same request again (a retry that crossed our challenge): the
        // same challenge again, so that an answer to either one is right.
        const auto same = std::find_if(p->claims.begin(), p->claims.end(),
            [&](const Peer::Claim& other) { return other.address == source && other.port == field.port; });
        if (same != p->claims.end()) {
            same->link = origin.link;
            host_.sendTo(source, same->port, same->version,
                same->tokenChallenge ? cmd::PairingToken : cmd::RequestPassword, {own_.identifier, same->nonce});
            return;
        }
    }
    if (p->pairing == Peer::Pairing::Paired) {
        // A pairing request from a paired manager: unpair, then pair afresh.
        unpair(*p, false);
    }
    Peer::Claim claim;
    claim.address = source;
    claim.port = field.port;
    claim.link = origin.link;
    claim.name = c.params.at(1);
    claim.text = c.params.at(2);
    claim.version = qMin(kOwnVersion, c.version);
    claim.sinceMs = peers_.now();
    p->pairTimer.stop();

    if (own_.password.isEmpty())
        return accept(*p, claim, origin.link, QString::fromLatin1(kEmptyToken));
    claim.nonce = freshNonce();
    claim.tokenChallenge = tokens_.contains(id);
    if (p->pairing != Peer::Pairing::AwaitingPassword)
        p->claims.clear();
    p->claims.removeIf([&](const Peer::Claim& other) { return other.address == source; });
    if (p->claims.size() >= kMaxClaimsPerManager)
        p->claims.removeFirst();
    p->claims << claim;
    p->pairing = Peer::Pairing::AwaitingPassword;
    peers_.refresh(*p);
    if (p->address.isNull()) {
        p->address = source;
        p->port = field.port;
    }
    host_.sendTo(source, field.port, claim.version, claim.tokenChallenge ? cmd::PairingToken : cmd::RequestPassword,
        {own_.identifier, claim.nonce});
}

// No room in the table for a pairing request: a pairing that a peer asked
// for and that has no profile link gives way, as one that waits for its pass
// phrase would (without a pass phrase a flood pairs at once): the sender's
// own when it holds its quota, else the one of the sender that asked most
// lately, its oldest first. The peer is not told.
bool PairingMachine::unpairForRoom(const QHostAddress& sender)
{
    const bool ownOnly = peers_.madeKnownBy(sender) >= settings_.maxManagersPerSender;
    Peer* chosen = nullptr;
    std::pair<int, qint64> chosenKey;
    for (Peer* p : peers_.all()) {
        if (p->pairing != Peer::Pairing::Paired || !p->pairedByPeer || (ownOnly && p->sender != sender)
            || host_.hasProfileLinks(p->info.ManagerIdentifier))
            continue;
        const std::pair key{peers_.recentRequests(p->sender), -p->pairedOrder};
        if (!chosen || key > chosenKey) {
            chosen = p;
            chosenKey = key;
        }
    }
    if (!chosen)
        return false;
    dropLog_.drop(chosen->address, QStringLiteral("pairing without a profile link gave way to a newcomer"),
        chosen->info.ManagerIdentifier);
    unpair(*chosen, false);
    return true;
}

const Peer::Claim* PairingMachine::claimToJudge(
    const CommandOrigin& origin, const ManagerCommand& c, Peer* p, bool token)
{
    const QString asked = token ? QStringLiteral("no token asked") : QStringLiteral("no password asked");
    if (!p || p->pairing != Peer::Pairing::AwaitingPassword)
        return dropped(origin.address, asked, c), nullptr;
    const auto it = std::find_if(p->claims.cbegin(), p->claims.cend(),
        [&](const Peer::Claim& claim) { return claim.address == origin.address; });
    if (it == p->claims.cend() || (token && !it->tokenChallenge))
        return dropped(origin.address, asked, c), nullptr;
    // Guessing from many addresses stays slow in all.
    if (!peers_.mayJudge(origin.address))
        return dropped(origin.address, QStringLiteral("too many wrong pass phrases; answer not judged"), c), nullptr;
    return &*it;
}

void PairingMachine::onPassword(const CommandOrigin& origin, const ManagerCommand& c)
{
    // Never log the answer: with the nonce it allows guessing the password.
    if (c.params.size() < 2)
        return dropped(origin.address, QStringLiteral("wrong parameters"), c);
    Peer* p = peers_.find(c.params.at(1));
    const Peer::Claim* found = claimToJudge(origin, c, p, false);
    if (!found)
        return;
    const Peer::Claim claim = *found;
    if (constantTimeEquals(c.params.at(0).toLower(), sha1Hex(own_.password, claim.nonce))) {
        const QString seed = freshNonce();
        tokens_.insert(p->info.ManagerIdentifier, sha1Hex(own_.password, seed));
        return accept(*p, claim, origin.link, seed);
    }
    refused(origin.address, QStringLiteral("Wrong password"), claim);
    deny(*p, claim);
}

void PairingMachine::onGeneratedToken(const CommandOrigin& origin, const ManagerCommand& c)
{
    if (c.params.size() < 4)
        return dropped(origin.address, QStringLiteral("wrong parameters"), c);
    Peer* p = peers_.find(c.params.at(0));
    const Peer::Claim* found = claimToJudge(origin, c, p, true);
    if (!found)
        return;
    const Peer::Claim claim = *found;
    const QString token = tokens_.value(p->info.ManagerIdentifier);
    if (!token.isEmpty() && constantTimeEquals(c.params.at(3).toLower(), sha1Hex(token, claim.nonce)))
        return accept(*p, claim, origin.link, QString::fromLatin1(kEmptyToken));
    refused(origin.address, QStringLiteral("Wrong pairing token"), claim);
    deny(*p, claim);
}

// The claim that answered right (its answer came on `answeredOn`): the
// identifier is now that peer's, authenticated on the links of its request
// and of its answer, and it hears that it is paired.
void PairingMachine::accept(Peer& p, Peer::Claim claim, quint64 answeredOn, const QString& seed)
{
    p.claims.clear();
    p.links.clear();
    p.address = claim.address;
    p.port = claim.port;
    p.info.ManagerName = claim.name;
    p.info.ManagerText = claim.text;
    p.info.ConnectionString = ConnectionString{claim.address.toString(), claim.port}.toString();
    p.info.Version = claim.version;
    p.pairedByPeer = true;
    authenticate(p, claim.link);
    if (answeredOn != claim.link)
        authenticate(p, answeredOn);
    peers_.pairingSucceeded(p.address);
    host_.sendCommand(p, cmd::PairAccepted, {own_.identifier, own_.name, own_.text, seed});
    becomePaired(p);
}

// A wrong password or token: the token is forgotten and the program hears of
// it at once; the sender is told only after its delay, which grows with each
// failure, and until then its pairing requests are dropped. Other claims on
// the identifier go on waiting.
void PairingMachine::deny(Peer& p, const Peer::Claim& claim)
{
    tokens_.remove(p.info.ManagerIdentifier);
    p.claims.removeIf([&](const Peer::Claim& other) { return other.address == claim.address; });
    if (p.claims.isEmpty())
        p.pairing = Peer::Pairing::Idle;
    peers_.refresh(p);
    peers_.pairingFailed(claim.address);
    TTetheringManagerInfo info = p.info;
    info.ManagerName = claim.name;
    info.ManagerText = claim.text;
    info.ConnectionString = ConnectionString{claim.address.toString(), claim.port}.toString();
    host_.pairingEvent(PairingHost::Event::AuthenticationError, info);
    const QString id = p.info.ManagerIdentifier;
    QTimer::singleShot(int(peers_.pairingDelay(claim.address)), this, [this, id, claim] {
        const Peer* current = peers_.find(id);
        const bool pairedThere
            = current && current->pairing == Peer::Pairing::Paired && current->address == claim.address;
        const bool askedAgain = current
            && std::any_of(current->claims.cbegin(), current->claims.cend(),
                [&](const Peer::Claim& c) { return c.address == claim.address; });
        if (!pairedThere && !askedAgain)
            host_.sendTo(claim.address, claim.port, claim.version, cmd::PairDenied, {own_.identifier});
    });
}

// ---------------------------------------------------------------- both roles

// Two managers cannot hold one address and manager port at once: a pairing
// from the place of an earlier one means that one is gone (a client that
// crashed and came back under a new identifier), and its pairing, links and
// profiles go. It is not told: its address is the newcomer's now.
void PairingMachine::becomePaired(Peer& p)
{
    for (Peer* other : peers_.pairedInOrder()) {
        if (other != &p && other->address == p.address && other->port == p.port) {
            dropLog_.drop(p.address, QStringLiteral("earlier pairing from this address and port replaced"),
                other->info.ManagerIdentifier);
            unpair(*other, false);
        }
    }
    p.pairing = Peer::Pairing::Paired;
    peers_.refresh(p);
    p.pairedOrder = ++pairCounter_;
    p.lastLinkMs = peers_.now();
    p.pairTimer.stop();
    host_.pairingEvent(PairingHost::Event::Paired, p.info);
    host_.pairingBegan(p);
}

void PairingMachine::onRequestUnPair(const CommandOrigin& origin, const ManagerCommand& c)
{
    const QHostAddress& source = origin.address;
    if (c.params.isEmpty() || !isGuid(c.params.at(0)))
        return dropped(source, QStringLiteral("wrong parameters"), c);
    Peer* p = peers_.find(c.params.at(0));
    if (!p || p->pairing != Peer::Pairing::Paired || p->address != source)
        return dropped(source, QStringLiteral("not paired with that sender"), c);
    if (!fromPeersLink(*p, origin))
        return dropped(source, QStringLiteral("not on a link the paired manager authenticated on"), c);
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
    p.claims.clear();
    peers_.refresh(p);
    p.links.clear();
    p.passwordGiven.clear();
    p.pairedByPeer = false;
    if (dropConnections)
        host_.pairingEnded(p.info.ManagerIdentifier, true);
    p.profiles.clear();
}

} // namespace tethering
