/*
 * Runs one tethering manager. While enabled, it owns the transport that carries manager commands
 * by UDP and TCP, the buffer budget and read pacer created for profile links, and the timers for
 * manager discovery and for sweeping expired peer records. Commands arrive at handleCommand. It
 * drops its own echoes, malformed commands and commands on the wrong channel, then dispatches by
 * name either to its own handlers for announcements, discovery and profile lists or to pairing_.
 * Peer records live in peers_, whose onCreated hook attaches each one to pairing_ and wires its
 * profile timer. Events for the owner are passed to post instead of being emitted in place.
 */
#include "tethering/ManagerCore.h"

#include "tethering/DiscoveryTargets.h"
#include "tethering/EventPosting.h"
#include "tethering/ManagerCommands.h"
#include "tethering/ManagerLinks.h"
#include "tethering/ManagerTransport.h"
#include "tethering/ProfileList.h"
#include "tethering/TetheringLog.h"
#include "tethering/TetheringManager.h"

#include "core/Exception.h"

#include <QHostInfo>
#include <QNetworkInterface>
#include <QPointer>
#include <QScopeGuard>
#include <QUdpSocket>

namespace tethering {

namespace {

QHostAddress parseListenAddress(const QString& text)
{
    if (text.isEmpty() || text == QLatin1String("0.0.0.0"))
        return QHostAddress(QHostAddress::AnyIPv4);
    QHostAddress address;
    if (!address.setAddress(text))
        throw platform::Exception(QStringLiteral("Invalid tethering listen address: %1").arg(text));
    return address;
}

// Expired records are looked for this often (bounded by the expiries).
int sweepIntervalMs(const TetheringSettings& s)
{
    // For example, expiries of 60000, 30000 and 8000 ms give a sweep every 2000 ms. The bounds
    // keep it between 20 ms and 10 s, so a shortest expiry of 40 ms still gives 20 ms.
    const int shortest = qMin(qMin(s.unpairedManagerExpiryMs, s.pairingIdleExpiryMs), s.pairingWaitExpiryMs);
    return qBound(20, shortest / 4, 10000);
}

} // namespace

ManagerCore::ManagerCore(TTetheringManager* o, const TetheringSettings& s)
    : owner_(o)
    , settings_(s)
    , own_{newGuid(), QStringLiteral("TetheringManager1"), QStringLiteral("TetheringManager1"), {}}
    , dropLog_(std::make_unique<DropLog>(s.droppedLogIntervalMs, s.droppedLogLinesPerInterval))
    , linkCap_(IncomingLinkCap::effectiveLimit(s.maxIncomingLinks))
    , peers_(settings_)
    , pairing_(peers_, own_, *this, *dropLog_, settings_)
{
    // The timer connection has the peer's own profileTimer as its sender, so it lasts exactly as
    // long as that record.
    peers_.onCreated = [this](Peer& p) {
        pairing_.attach(p);
        Peer* peer = &p;
        connect(&p.profileTimer, &QTimer::timeout, this, [this, peer] { endProfileDiscovery(*peer); });
    };
    discoveryTimer_.setSingleShot(true);
    // When the discovery window closes, it reports the managers that answered up to then.
    connect(&discoveryTimer_, &QTimer::timeout, this, [this] { endManagersDiscovery(remoteManagers()); });
    connect(&sweepTimer_, &QTimer::timeout, this, &ManagerCore::sweep);
}

ManagerCore::~ManagerCore() = default;

// Only the pointer is kept; hosted profiles are opened and closed here along with the manager.
void ManagerCore::addProfile(HostedProfile& profile) { profiles_ << &profile; }

void ManagerCore::removeProfile(HostedProfile& profile) { profiles_.removeAll(&profile); }

// A password being set is what makes a pairing peer answer a challenge.
bool ManagerCore::asksPassword() const { return !own_.password.isEmpty(); }

void ManagerCore::post(const char* event, std::function<void()> raise) { postEvent(this, event, std::move(raise)); }

void ManagerCore::dropped(const QHostAddress& source, const QString& why, const ManagerCommand& c)
{
    // The drop log receives "<command name>: <reason>" together with the source address.
    dropLog_->drop(source, c.name + QStringLiteral(": ") + why);
}

// ---------------------------------------------------------------- switching

QHostAddress ManagerCore::listenAddress() const { return parseListenAddress(settings_.listenAddress); }

void ManagerCore::enable()
{
    if (enabled_)
        return;
    // The address is parsed first, so a bad setting throws before any state changes.
    const QHostAddress address = listenAddress();
    dropLog_->setLimits(settings_.droppedLogIntervalMs, settings_.droppedLogLinesPerInterval);
    // The cap is rebuilt from the current settings on each enable.
    linkCap_ = IncomingLinkCap(IncomingLinkCap::effectiveLimit(settings_.maxIncomingLinks));
    auto transport = std::make_unique<ManagerTransport>(settings_, *dropLog_, linkCap_, this);
    // If open throws, the local unique_ptr destroys the transport, and transport_ and enabled_
    // stay as they were.
    managerPort_ = transport->open(address);
    transport_ = std::move(transport);
    connect(transport_.get(), &ManagerTransport::commandReceived, this, &ManagerCore::handleCommand);
    // Per-peer and total limits, with the reserved bytes and twice the per-turn read size as the
    // shares.
    budget_ = std::make_shared<BufferBudget>(settings_.maxBufferedBytesPerPeer, settings_.maxBufferedBytesTotal,
        BufferBudget::Shares{settings_.reservedBufferBytes, 2 * settings_.maxReadBytesPerTurn});
    pacer_ = std::make_shared<ReadPacer>(settings_.maxReadBytesPerTurnTotal);
    // enabled_ must be true before profiles open, because the guard's disable() does nothing while
    // it is false. A profile whose open throws therefore has everything undone.
    enabled_ = true;
    auto switchOff = qScopeGuard([this] { disable(); });
    for (HostedProfile* profile : std::as_const(profiles_))
        profile->open();
    switchOff.dismiss();
    // The sweep starts only after every profile has opened.
    sweepTimer_.start(sweepIntervalMs(settings_));
    // The announcement carries our id, name, text and the bound port, which every peer needs in
    // order to reach us.
    sendDatagramToTargets(cmd::NewManager, {own_.identifier, own_.name, own_.text, QString::number(managerPort_)});
}

void ManagerCore::disable()
{
    if (!enabled_)
        return;
    // Profiles first, then the unpairing of the managers we chose, then the
    // announcement, as peers expect.
    for (HostedProfile* profile : std::as_const(profiles_))
        profile->close();
    // Only pairings that we started (not pairedByPeer) are asked to unpair.
    for (Peer* p : peers_.pairedInOrder()) {
        if (!p->pairedByPeer)
            sendCommand(*p, cmd::RequestUnPair, {own_.identifier, own_.name, own_.text});
    }
    sendDatagramToTargets(cmd::Shutdown, {own_.identifier});
    // The targets are parsed again to find which paired peers the broadcast Shutdown reaches.
    const DiscoveryTargets targets = parseDiscoveryTargets(settings_.discoveryTargets);
    // A peer counts as reached when its port lies in the manager port range and its address is one
    // of the literal target addresses; host-name targets are not looked up here.
    const auto reachedByTargets = [&](const Peer& p) {
        return p.port >= settings_.managerPortFirst && p.port <= settings_.managerPortLast
            && std::any_of(targets.addresses.cbegin(), targets.addresses.cend(),
                [&](const DiscoveryTargets::Target& t) { return t.address == p.address; });
    };
    for (Peer* p : peers_.all()) {
        // A paired manager that the announcement does not reach hears of it directly, once.
        if (p->pairing == Peer::Pairing::Paired && !reachedByTargets(*p))
            transport_->sendDatagram(p->address, p->port,
                encodeManagerCommand({cmd::Shutdown, ownFieldFor(p->address), p->info.Version, {own_.identifier}}));
        // Every peer record is handed to pairing_.forget, paired or not.
        pairing_.forget(*p, false);
    }
    discoveryTimer_.stop();
    sweepTimer_.stop();
    transport_->close();
    // Not deleted here: this may run inside one of its signals.
    transport_.release()->deleteLater();
    managerPort_ = 0;
    enabled_ = false;
}

qint64 ManagerCore::peakUnauthenticatedBytes() const
{
    // Returns 0 while disabled, since there is no transport then.
    return transport_ ? transport_->unauthenticatedBudget().peak() : 0;
}

qint64 ManagerCore::peakUnauthenticatedQueuedBytes() const
{
    return transport_ ? transport_->peakUnprovenQueuedBytes() : 0;
}

// ---------------------------------------------------------------- addresses

QString ManagerCore::ownHostFor(const QHostAddress& peerAddress)
{
    // An advertised address set in the settings overrides every other source.
    if (!settings_.advertisedAddress.isEmpty())
        return settings_.advertisedAddress;
    const QHostAddress listen = listenAddress();
    // A listen address bound to one interface is what peers see, so it is used as is.
    if (listen != QHostAddress(QHostAddress::AnyIPv4) && listen != QHostAddress(QHostAddress::Any))
        return listen.toString();
    if (peerAddress.isLoopback())
        return QStringLiteral("127.0.0.1");
    // The cache means the route probe runs only once per peer address.
    if (QString cached = peers_.ownHost(peerAddress); !cached.isEmpty())
        return cached;
    // The local address of the route to the peer is what it sees as our source.
    QUdpSocket probe;
    // Connecting a UDP socket sends nothing; it only makes the system pick the local address of
    // the route to the peer.
    probe.connectToHost(peerAddress, 9);
    QString host = plainAddress(probe.localAddress()).toString();
    if (probe.localAddress().isNull()) {
        host = QStringLiteral("127.0.0.1");
        for (const QHostAddress& a : QNetworkInterface::allAddresses()) {
            if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback()) {
                host = a.toString();
                break;
            }
        }
    }
    peers_.rememberOwnHost(peerAddress, host);
    return host;
}

QString ManagerCore::ownFieldFor(const QHostAddress& peerAddress)
{
    // Pairs the host that this peer sees with the port actually bound.
    return ConnectionString{ownHostFor(peerAddress), managerPort_}.toString();
}

// ---------------------------------------------------------------- peers

bool ManagerCore::isPaired(const QString& managerId) const
{
    const Peer* p = peers_.find(managerId);
    return p && p->pairing == Peer::Pairing::Paired;
}

bool ManagerCore::acceptsProfilesOf(const QString& managerId) const
{
    const Peer* p = peers_.find(managerId);
    // In the client role, a pairing that the peer started does not admit that peer's profiles.
    return p && p->pairing == Peer::Pairing::Paired && !(pairing_.clientRole() && p->pairedByPeer);
}

QHostAddress ManagerCore::peerAddress(const QString& managerId) const
{
    const Peer* p = peers_.find(managerId);
    return p ? p->address : QHostAddress();
}

std::optional<TTetheringProfileInfo> ManagerCore::knownProfile(const QString& managerId, const QString& profileId) const
{
    if (const Peer* p = peers_.find(managerId)) {
        for (const TTetheringProfileInfo& profile : p->profiles) {
            if (profile.ProfileIdentifier == profileId)
                return profile;
        }
    }
    return std::nullopt;
}

QString ManagerCore::tokenFor(const QString& managerId) const { return pairing_.tokenFor(managerId); }

QList<TTetheringManagerInfo> ManagerCore::remoteManagers() const
{
    QList<TTetheringManagerInfo> list;
    // Kept in the order the managers first answered; ids whose record has since gone are skipped.
    for (const QString& id : discovered_) {
        if (const Peer* p = peers_.find(id))
            list << p->info;
    }
    return list;
}

QList<TTetheringProfileInfo> ManagerCore::remoteProfiles() const
{
    QList<TTetheringProfileInfo> list;
    // Profiles are concatenated in the order of pairedInOrder.
    for (const Peer* p : peers_.pairedInOrder())
        list << p->profiles;
    return list;
}

QList<TTetheringManagerInfo> ManagerCore::pairedManagers() const
{
    QList<TTetheringManagerInfo> list;
    for (const Peer* p : peers_.pairedInOrder())
        list << p->info;
    return list;
}

Peer* ManagerCore::pairedPeerOn(const CommandOrigin& origin) const
{
    // Only TCP origins carry a link number; a datagram never matches here.
    if (origin.link == 0)
        return nullptr;
    for (Peer* p : peers_.all()) {
        // The link must be one the peer holds, and it must also come from the peer's address.
        if (p->pairing == Peer::Pairing::Paired && p->links.contains(origin.link) && p->address == origin.address)
            return p;
    }
    return nullptr;
}

Peer* ManagerCore::pairedPeerAt(const QHostAddress& source, quint16 port) const
{
    for (Peer* p : peers_.all()) {
        // Matches a paired peer by address and manager port, for origins that have no such link.
        if (p->pairing == Peer::Pairing::Paired && p->address == source && p->port == port)
            return p;
    }
    return nullptr;
}

bool ManagerCore::hasProfileConnections(const QString& managerId) const
{
    return std::any_of(profiles_.cbegin(), profiles_.cend(),
        [&](const HostedProfile* profile) { return profile->hasConnectionWith(managerId); });
}

void ManagerCore::dropProfileConnections(const QString& managerId)
{
    for (HostedProfile* profile : std::as_const(profiles_))
        profile->dropManager(managerId);
}

void ManagerCore::sweep()
{
    // peers_.sweep is told which managers still have profile connections and returns the pairings
    // that have expired.
    const QStringList idle = peers_.sweep([this](const QString& id) { return hasProfileConnections(id); });
    // Ids whose record was swept away leave the discovered list, so remoteManagers no longer lists
    // them.
    discovered_.removeIf([this](const QString& id) { return !peers_.find(id); });
    for (const QString& id : idle) {
        if (Peer* p = peers_.find(id)) {
            qCInfo(lcTethering) << "Pairing with" << peerText(p->info.ManagerText) << "expired: no profile link";
            pairing_.unpair(*p, true);
        }
    }
}

// ---------------------------------------------------------------- pairing host

void ManagerCore::sendCommand(Peer& p, const QString& name, const QStringList& params)
{
    // A paired peer gets a kept link; any other peer gets an unproven one.
    sendTcpTo(p.address, p.port, p.info.Version, name, params,
        p.pairing == Peer::Pairing::Paired ? Addressee::Paired : Addressee::Unproven);
}

void ManagerCore::sendTo(
    const QHostAddress& address, quint16 port, int version, const QString& name, const QStringList& params)
{
    sendTcpTo(address, port, version, name, params, Addressee::Unproven);
}

bool ManagerCore::mayChallenge(const QHostAddress& address, quint16 port) const
{
    // False while disabled; otherwise the transport decides whether an unproven link to that port
    // may be dialed now.
    return transport_ && transport_->mayDial(address, port, ManagerTransport::Link::Unproven);
}

void ManagerCore::trustLink(quint64 link)
{
    if (transport_)
        transport_->trustLink(link);
}

bool ManagerCore::linkOpen(quint64 link) const { return transport_ && transport_->hasLink(link); }

void ManagerCore::pairingEvent(Event event, const TTetheringManagerInfo& info)
{
    switch (event) {
    case Event::Paired:
        // A fresh pairing clears any recorded shutdown, so a later one is reported again.
        heardFrom(info.ManagerIdentifier);
        return post("paired", [this, info] { emit owner_->OnPairedToRemote(info); });
    case Event::AuthenticationError:
        return post("authentication error", [this, info] { emit owner_->OnAuthenticationError(info); });
    case Event::Unpaired: return post("unpaired", [this, info] { emit owner_->OnUnPairManager(info); });
    case Event::NotAnswered:
        return post("pairing not answered", [this, info] { emit owner_->OnPairingNotAnswered(info); });
    }
}

void ManagerCore::askPassword(const QString& managerId, std::function<void(const QString&)> answer)
{
    QPointer<TTetheringManager> guard(owner_);
    post("password requested", [this, guard, managerId, answer = std::move(answer)] {
        // If the handler sets nothing, the answer is an empty password.
        QString given;
        try {
            emit owner_->OnRequestManagerPassword(managerId, given);
        } catch (...) {
            // When the owner was destroyed during the handler, the exception propagates and no
            // answer is given.
            if (!guard)
                throw;
            given.clear();
            qCWarning(lcTethering) << "Password handler failed; answering an empty password";
        }
        if (guard)
            answer(given);
    });
}

void ManagerCore::pairingBegan(Peer& p) { startProfileDiscovery(p); }

void ManagerCore::pairingEnded(const QString& managerId, bool dropNow)
{
    // The transport is told it may let go of what it holds for the peer's address and port.
    if (const Peer* p = peers_.find(managerId); p && transport_)
        transport_->release(p->address, p->port);
    if (dropNow) {
        dropProfileConnections(managerId);
        return;
    }
    // Without dropNow, profile links get quietAfterUnansweredMs and are dropped only if the
    // manager has not been paired again by then.
    QTimer::singleShot(settings_.quietAfterUnansweredMs, this, [this, managerId] {
        if (!isPaired(managerId))
            dropProfileConnections(managerId);
    });
}

// ---------------------------------------------------------------- sending

void ManagerCore::sendTcpTo(const QHostAddress& address, quint16 port, int version, const QString& name,
    const QStringList& params, Addressee to)
{
    // Nothing is sent while disabled, and commands are not queued for later.
    if (!enabled_ || !transport_)
        return;
    // Paired maps to a kept link, Unproven to an unproven link, and anything else (a stranger) to
    // a one-shot link.
    const auto kind = to == Addressee::Paired ? ManagerTransport::Link::Kept
        : to == Addressee::Unproven           ? ManagerTransport::Link::Unproven
                                              : ManagerTransport::Link::OneShot;
    transport_->sendCommand(address, port, encodeManagerCommand({name, ownFieldFor(address), version, params}), kind);
}

void ManagerCore::sendDatagramToTargets(const QString& name, const QStringList& params, const QString& only)
{
    if (!transport_)
        return;
    // A non-empty `only` replaces the configured targets for this send.
    const DiscoveryTargets targets = parseDiscoveryTargets(only.isEmpty() ? settings_.discoveryTargets : only);
    // A host lookup may answer after disable, or after a later enable made a new transport; such
    // late sends are dropped.
    QPointer<ManagerTransport> transport(transport_.get());
    const auto sendTo = [this, transport, name, params](const QHostAddress& address, const QHostAddress& fieldAddress) {
        if (!transport || transport.data() != transport_.get())
            return;
        // A target that names the address to put in the field overrides the host computed for the
        // route.
        const QString host = fieldAddress.isNull() ? ownHostFor(address) : fieldAddress.toString();
        const QByteArray datagram
            = encodeManagerCommand({name, ConnectionString{host, managerPort_}.toString(), kOwnVersion, params});
        // The peer's port is unknown before discovery: every port of the range.
        for (quint32 port = settings_.managerPortFirst; port <= settings_.managerPortLast; ++port)
            transport->sendDatagram(address, quint16(port), datagram);
    };
    for (const DiscoveryTargets::Target& target : targets.addresses)
        sendTo(target.address, target.fieldAddress);
    for (const QString& hostName : targets.hostNames) {
        // Only the first IPv4 address of the answer is used. Because `this` is the context object,
        // the callback does not run once the core is gone.
        QHostInfo::lookupHost(hostName, this, [sendTo, hostName](const QHostInfo& info) {
            for (const QHostAddress& address : info.addresses()) {
                if (address.protocol() == QAbstractSocket::IPv4Protocol) {
                    sendTo(address, {});
                    return;
                }
            }
            qCInfo(lcTethering) << "Discovery target not found:" << hostName;
        });
    }
}

// ---------------------------------------------------------------- operations

void ManagerCore::discoverManagers(int timeoutMs, const QString& targets)
{
    // Raising the round suppresses the end report of any discovery still pending.
    ++discoveryRound_;
    for (const QString& id : std::as_const(discovered_)) {
        if (Peer* p = peers_.find(id))
            peers_.setDiscovered(*p, false);
    }
    discovered_.clear();
    // Discovery while disabled ends at once, reporting no managers.
    if (!enabled_) {
        endManagersDiscovery({});
        return;
    }
    sendDatagramToTargets(cmd::DiscoverManagers, {QString::number(managerPort_)}, targets);
    // A negative timeout means the configured one.
    discoveryTimer_.start(timeoutMs < 0 ? settings_.discoveryTimeoutMs : timeoutMs);
}

void ManagerCore::endManagersDiscovery(const QList<TTetheringManagerInfo>& found)
{
    // A discovery that a newer one replaced ends unreported, whether its
    // window closed before the newer one began or not: each end reported
    // belongs to the latest discovery.
    post("managers discovery finished", [this, found, round = discoveryRound_] {
        // The round was captured when the end was posted; a newer discovery changes
        // discoveryRound_, and the report is skipped.
        if (round == discoveryRound_)
            emit owner_->OnEndManagersDiscovery(found);
    });
}

bool ManagerCore::pairManager(const TTetheringManagerInfo& manager)
{
    // Refuses a non-GUID identifier and our own.
    if (!enabled_ || !isGuid(manager.ManagerIdentifier) || manager.ManagerIdentifier == own_.identifier)
        return false;
    Peer* p = peers_.find(manager.ManagerIdentifier);
    if (!p) {
        // An unknown manager must give a connection string with a literal address, and peers_ may
        // refuse to admit it.
        const auto field = parseConnectionString(manager.ConnectionString);
        QHostAddress address;
        if (!field || !address.setAddress(field->host))
            return false;
        p = peers_.admit(manager.ManagerIdentifier, plainAddress(address));
        if (!p)
            return false;
        p->info = manager;
        p->address = plainAddress(address);
        p->port = field->port;
    }
    if (p->pairing == Peer::Pairing::Paired) {
        // Already paired: the events of a pairing again, without wire traffic
        // but for a fresh profile discovery.
        const TTetheringManagerInfo info = p->info;
        post("paired", [this, info] { emit owner_->OnPairedToRemote(info); });
        startProfileDiscovery(*p);
        return true;
    }
    // Otherwise the pairing exchange goes through pairing_.
    pairing_.request(*p);
    return true;
}

bool ManagerCore::unPairManager(const TTetheringManagerInfo& manager)
{
    Peer* p = peers_.find(manager.ManagerIdentifier);
    // Only a paired peer can be unpaired; false otherwise.
    if (!enabled_ || !p || p->pairing != Peer::Pairing::Paired)
        return false;
    pairing_.unpair(*p, true);
    return true;
}

void ManagerCore::startProfileDiscovery(Peer& p)
{
    sendCommand(p, cmd::DiscoverProfiles, {});
    // The timer ends the discovery even if no BeginProfiles arrives.
    p.profileTimer.start(settings_.profileDiscoveryTimeoutMs);
}

void ManagerCore::endProfileDiscovery(Peer& p)
{
    p.profileTimer.stop();
    // Reports the profiles of every paired peer, not only this peer's.
    const auto list = remoteProfiles();
    post("profiles discovery finished", [this, list] { emit owner_->OnEndProfilesDiscovery(list); });
}

// ---------------------------------------------------------------- receiving

void ManagerCore::handleCommand(const CommandOrigin& origin, const ManagerCommand& c)
{
    const QHostAddress& source = origin.address;
    const bool viaUdp = origin.viaUdp();
    if (!enabled_)
        return;
    // Version 0 announcements carry a bare EMPTYTOKEN field.
    auto field = parseConnectionString(c.field);
    if (!field && c.field == QLatin1String(kEmptyToken))
        field = ConnectionString{c.field, 0};
    if (!field)
        return dropped(source, QStringLiteral("bad connection string"), c);
    // A datagram is taken as ours when its port is ours and either the field is what we would send
    // to that source or it came over loopback.
    if (field->port == managerPort_ && (c.field == ownFieldFor(source) || source.isLoopback()))
        return; // our own datagram coming back
    // A command whose first parameter is our own id is ignored.
    if (!c.params.isEmpty() && c.params.first() == own_.identifier)
        return;

    static const QStringList datagramCommands{cmd::NewManager, cmd::Shutdown, cmd::DiscoverManagers};
    // Announcement commands must come by UDP and all others by TCP; a command on the other channel
    // is dropped.
    if (datagramCommands.contains(c.name) != viaUdp)
        return dropped(source, QStringLiteral("wrong channel"), c);

    if (c.name == cmd::NewManager)
        onNewManager(source, c, *field);
    else if (c.name == cmd::Shutdown)
        onShutdown(origin, c, *field);
    else if (c.name == cmd::DiscoverManagers)
        onDiscoverManagers(source, c, *field);
    else if (c.name == cmd::ServerDiscovered)
        onServerDiscovered(source, c, *field);
    else if (c.name == cmd::RequestPair) {
        pairing_.onRequestPair(origin, c, *field);
        // value(0) is empty when the request has no parameters.
        heardFrom(c.params.value(0));
    } else if (c.name == cmd::RequestPassword)
        pairing_.onPasswordChallenge(origin, c, false);
    else if (c.name == cmd::PairingToken)
        pairing_.onPasswordChallenge(origin, c, true);
    else if (c.name == cmd::Password)
        pairing_.onPassword(origin, c);
    else if (c.name == cmd::GeneratedToken)
        pairing_.onGeneratedToken(origin, c);
    else if (c.name == cmd::PairAccepted)
        pairing_.onPairAccepted(origin, c);
    else if (c.name == cmd::PairDenied)
        pairing_.onPairDenied(origin, c);
    else if (c.name == cmd::DiscoverProfiles)
        onDiscoverProfiles(origin, c, *field);
    else if (c.name == cmd::BeginProfiles)
        onBeginProfiles(origin, c, *field);
    else if (c.name == cmd::RequestUnPair)
        pairing_.onRequestUnPair(origin, c);
    else if (c.name == cmd::Notification)
        qCDebug(lcTethering) << "Notification ignored from" << source.toString();
    else
        dropLog_->drop(
            source, QStringLiteral("unknown command"), c.name + QLatin1Char('|') + c.params.join(QLatin1Char('|')));
}

// A manager heard from afresh may announce its shutdown again.
void ManagerCore::heardFrom(const QString& id) { shutdownsRaised_.remove(id); }

// ---------------------------------------------------------------- announcements and discovery

void ManagerCore::onNewManager(const QHostAddress& source, const ManagerCommand& c, const ConnectionString& field)
{
    if (c.params.size() < 3 || !isGuid(c.params.at(0)))
        return dropped(source, QStringLiteral("wrong parameters"), c);
    bool portOk = false;
    const uint port = c.params.value(3).toUInt(&portOk);
    // The field's port wins; otherwise the fourth parameter is used if it is a valid port. For
    // example, field port 0 and parameter "2021" give 2021.
    const quint16 managerPortOfPeer = field.port != 0 ? field.port : (portOk && port <= 65535 ? quint16(port) : 0);
    if (managerPortOfPeer == 0)
        return dropped(source, QStringLiteral("no manager port"), c);
    Peer* p = peers_.admit(c.params.at(0), source);
    if (!p)
        return dropped(source, QStringLiteral("no room for another manager"), c);
    // Only an idle record takes the announced address and info, so an announcement cannot redirect
    // a pairing in progress or a settled one.
    if (p->pairing == Peer::Pairing::Idle) {
        peers_.heard(*p);
        p->address = source;
        p->port = managerPortOfPeer;
        p->info.ManagerName = c.params.at(1);
        p->info.ManagerText = c.params.at(2);
        p->info.ConnectionString = ConnectionString{source.toString(), managerPortOfPeer}.toString();
        p->info.Version = qMin(kOwnVersion, c.version);
        heardFrom(c.params.at(0));
    }
    const TTetheringManagerInfo info = p->info;
    // The event is posted in every case, with whatever info the record holds.
    post("new manager", [this, info] { emit owner_->OnNewManager(info); });
}

// Anyone who can send from the manager's address can announce its shutdown,
// so while its profiles are connected the announcement counts only once
// those links close, as a real shutdown closes them first. It is reported
// once, and never takes the manager off the list of discovered managers.
void ManagerCore::onShutdown(const CommandOrigin& origin, const ManagerCommand& c, const ConnectionString& field)
{
    const QHostAddress& source = origin.address;
    if (c.params.isEmpty() || !isGuid(c.params.at(0)))
        return dropped(source, QStringLiteral("wrong parameters"), c);
    const QString id = c.params.at(0);
    if (!pairing_.sourceMatches(source, field, id))
        return dropped(source, QStringLiteral("sender address does not match"), c);
    Peer* p = peers_.find(id);
    // A manager sends its datagrams from its manager port, which nothing
    // else on its host can hold.
    if (p && !p->address.isNull() && p->port != 0 && (p->address != source || p->port != origin.port))
        return dropped(source, QStringLiteral("not from the manager's port"), c);
    // A shutdown already reported is not reported again until heardFrom clears it.
    if (shutdownsRaised_.contains(id))
        return;
    if (p && hasProfileConnections(id)) {
        // Stores the end of the window within which closing the last profile link confirms the
        // announcement.
        p->shutdownUntilMs = peers_.now() + settings_.shutdownConfirmMs;
        qCInfo(lcTethering) << "Shutdown announced for" << peerText(p->info.ManagerText)
                            << "- acted on when its profile links close";
        return;
    }
    actOnShutdown(id);
}

void ManagerCore::actOnShutdown(const QString& id)
{
    // The set is emptied when full to bound it; an id reported before may then be reported once
    // more.
    if (shutdownsRaised_.size() >= settings_.maxKnownManagers)
        shutdownsRaised_.clear();
    shutdownsRaised_.insert(id);
    post("remote manager shutdown", [this, id] { emit owner_->OnRemoteManagerShutdown(id); });
    if (Peer* p = peers_.find(id)) {
        // -1 means that no shutdown is pending for this peer.
        p->shutdownUntilMs = -1;
        pairing_.forget(*p, true);
    }
}

void ManagerCore::profileConnectionClosed(const QString& managerId)
{
    Peer* p = peers_.find(managerId);
    // Nothing happens while no announcement is pending or links remain.
    if (!p || p->shutdownUntilMs < 0 || hasProfileConnections(managerId))
        return;
    // For example, an announcement at 1000 ms with a 5000 ms window waits until 6000 ms; if the
    // last link closes at 7000 ms, the announcement is discarded.
    if (peers_.now() <= p->shutdownUntilMs)
        actOnShutdown(managerId);
    else
        p->shutdownUntilMs = -1;
}

void ManagerCore::onDiscoverManagers(const QHostAddress& source, const ManagerCommand& c, const ConnectionString& field)
{
    if (c.params.isEmpty())
        return dropped(source, QStringLiteral("wrong parameters"), c);
    // Replies go to the observed address, never to a host the request names.
    const int version = qMin(kOwnVersion, c.version);
    QStringList params{own_.identifier, own_.name, own_.text};
    // Version 0 replies carry no adapter.
    if (version > 0)
        params << cmd::Network;
    // A paired peer at that port is answered on its kept link; anyone else only when a one-shot
    // link may be dialed now.
    const Peer* known = pairedPeerAt(source, field.port);
    if (!known && transport_ && !transport_->mayDial(source, field.port, ManagerTransport::Link::OneShot))
        return dropped(source, QStringLiteral("no link to its manager port now: refused lately, or none free"), c);
    sendTcpTo(
        source, field.port, version, cmd::ServerDiscovered, params, known ? Addressee::Paired : Addressee::Stranger);
}

void ManagerCore::onServerDiscovered(const QHostAddress& source, const ManagerCommand& c, const ConnectionString& field)
{
    if (c.params.size() < 3 || !isGuid(c.params.at(0)) || c.params.at(1).isEmpty())
        return dropped(source, QStringLiteral("wrong parameters"), c);
    const QString id = c.params.at(0);
    Peer* p = peers_.admit(id, source);
    if (!p)
        return dropped(source, QStringLiteral("no room for another manager"), c);
    peers_.heard(*p);
    heardFrom(id);
    // Only an idle record takes the replying address and port; name, text and adapters are updated
    // in every case.
    if (p->pairing == Peer::Pairing::Idle) {
        p->address = source;
        p->port = field.port;
    }
    p->info.ManagerName = c.params.at(1);
    p->info.ManagerText = c.params.at(2);
    p->info.ManagerAdapters = c.params.value(3);
    // Built from the stored address and port, which may differ from this reply's for a peer that
    // is not idle.
    p->info.ConnectionString = ConnectionString{p->address.toString(), p->port}.toString();
    // A version 0 peer answers with three parameters.
    p->info.Version = c.params.size() == 3 ? 0 : qMin(kOwnVersion, c.version);
    peers_.setDiscovered(*p, true);
    // Each id appears once, in the order the managers first answered.
    if (!discovered_.contains(id))
        discovered_ << id;
}

// ---------------------------------------------------------------- profiles

bool ManagerCore::sharesGroup(const TTetheringProfileInfo& remote) const
{
    for (const HostedProfile* profile : profiles_) {
        // True when any hosted profile is in the remote profile's group.
        if (profile->group() == remote.ProfileGroup)
            return true;
    }
    return false;
}

QList<TTetheringProfileInfo> ManagerCore::ownProfilesFor(const QHostAddress& peerAddress)
{
    QList<TTetheringProfileInfo> list;
    // Our host as this peer sees it goes into each listed profile.
    const QString host = ownHostFor(peerAddress);
    for (const HostedProfile* profile : std::as_const(profiles_)) {
        // Only profiles that are listening are offered.
        if (profile->isListening())
            list << profile->infoWithHost(host);
    }
    return list;
}

void ManagerCore::onDiscoverProfiles(
    const CommandOrigin& origin, const ManagerCommand& c, const ConnectionString& field)
{
    const QHostAddress& source = origin.address;
    // The peer's link is tried first, then its address and manager port.
    Peer* p = pairedPeerOn(origin);
    if (!p)
        p = pairedPeerAt(source, field.port);
    if (!p)
        return dropped(source, QStringLiteral("not paired"), c);
    sendCommand(*p, cmd::BeginProfiles, {encodeProfileList(ownProfilesFor(source))});
}

void ManagerCore::onBeginProfiles(const CommandOrigin& origin, const ManagerCommand& c, const ConnectionString& field)
{
    const QHostAddress& source = origin.address;
    // The list belongs to the pairing its link authenticated; only when all
    // of that peer's links have closed may it come on a new one.
    Peer* p = pairedPeerOn(origin);
    if (!p)
        p = pairedPeerAt(source, field.port);
    if (!p)
        return dropped(source, QStringLiteral("not paired"), c);
    // The list says where we connect: only the peer itself may give it.
    if (!pairing_.fromPeersLink(*p, origin))
        return dropped(source, QStringLiteral("not on a link the paired manager authenticated on"), c);
    if (c.params.isEmpty())
        return dropped(source, QStringLiteral("wrong parameters"), c);
    // A "|" inside a field of a record travels as "\\|", which reads as the
    // end of a parameter: the list is all parameters, as peers read it.
    int skipped = 0;
    // The parameters are joined again, so that a record split at an escaped "|" is rebuilt.
    QList<TTetheringProfileInfo> listed = decodeProfileList(c.params.join(QLatin1Char('|')), &skipped);
    if (skipped > 0)
        dropped(source, QStringLiteral("%1 malformed profile record(s)").arg(skipped), c);
    // A manager publishes only its own profiles, and we see only our groups.
    p->profiles.clear();
    for (const TTetheringProfileInfo& profile : std::as_const(listed)) {
        if (profile.ManagerIdentifier == p->info.ManagerIdentifier && isGuid(profile.ProfileIdentifier)
            && sharesGroup(profile))
            p->profiles << profile;
    }
    // This also stops the peer's discovery timer, so no second report follows.
    endProfileDiscovery(*p);
}

} // namespace tethering
