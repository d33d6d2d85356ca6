#include "tethering/ManagerCore.h"

#include "tethering/DiscoveryTargets.h"
#include "tethering/ManagerLinks.h"
#include "tethering/PairingCrypto.h"
#include "tethering/ProfileCore.h"
#include "tethering/ProfileList.h"
#include "tethering/TetheringAppProfile.h"
#include "tethering/EventPosting.h"
#include "tethering/TetheringLog.h"
#include "tethering/TetheringManager.h"

#include "core/Exception.h"

#include <QHostInfo>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>

Q_LOGGING_CATEGORY(lcTethering, "suite.tethering")

namespace tethering {

namespace {

constexpr int kOwnVersion = 1;

namespace cmd {
const QString NewManager = QStringLiteral("TetheringNewManager");
const QString Shutdown = QStringLiteral("TetheringShutdown");
const QString DiscoverManagers = QStringLiteral("TetheringDiscoverManagers");
const QString ServerDiscovered = QStringLiteral("TetheringServerDiscovered");
const QString RequestPair = QStringLiteral("TetheringRequestPair");
const QString RequestPassword = QStringLiteral("TetheringRequestPassword");
const QString PairingToken = QStringLiteral("TetheringPairingToken");
const QString Password = QStringLiteral("TetheringPassword");
const QString GeneratedToken = QStringLiteral("TetheringGeneratedToken");
const QString PairAccepted = QStringLiteral("TetheringPairAccepted");
const QString PairDenied = QStringLiteral("TetheringPairDenied");
const QString DiscoverProfiles = QStringLiteral("TetheringDiscoverProfiles");
const QString BeginProfiles = QStringLiteral("TetheringBeginProfiles");
const QString Notification = QStringLiteral("TetheringNotification");
const QString RequestUnPair = QStringLiteral("TetheringRequestUnPair");
} // namespace cmd

const QString kNetwork = QStringLiteral("Network");

// Bounds what unsolicited input can make us remember or open.
constexpr int kMaxKnownPeers = 1024;

QHostAddress parseListenAddress(const QString& text)
{
    if (text.isEmpty() || text == QLatin1String("0.0.0.0"))
        return QHostAddress(QHostAddress::AnyIPv4);
    QHostAddress address;
    if (!address.setAddress(text))
        throw platform::Exception(QStringLiteral("Invalid tethering listen address: %1").arg(text));
    return address;
}

QString addressKey(const QHostAddress& address, quint16 port)
{
    return address.toString() + QLatin1Char(':') + QString::number(port);
}

} // namespace

ManagerCore::ManagerCore(TTetheringManager* o, const TetheringSettings& s)
    : owner(o), settings(s), identifier(newGuid()), name(QStringLiteral("TetheringManager1")),
      text(QStringLiteral("TetheringManager1"))
{
    discoveryTimer_.setSingleShot(true);
    connect(&discoveryTimer_, &QTimer::timeout, this, [this] {
        const auto list = remoteManagers();
        post("managers discovery finished", [this, list] { emit owner->OnEndManagersDiscovery(list); });
    });
}

ManagerCore::~ManagerCore() = default;

void ManagerCore::post(const char* event, std::function<void()> raise)
{
    postEvent(this, event, std::move(raise));
}

// ---------------------------------------------------------------- switching

QHostAddress ManagerCore::listenAddress() const
{
    return parseListenAddress(settings.listenAddress);
}

void ManagerCore::enable()
{
    if (enabled)
        return;
    const QHostAddress address = listenAddress();
    for (quint32 port = settings.managerPortFirst; port <= settings.managerPortLast; ++port) {
        auto* udp = new QUdpSocket(this);
        auto* tcp = new QTcpServer(this);
        // Ports are not shared: a second manager on the host takes the next one.
        if (udp->bind(address, quint16(port), QUdpSocket::DontShareAddress) && tcp->listen(address, quint16(port))) {
            udp_ = udp;
            tcp_ = tcp;
            managerPort = quint16(port);
            break;
        }
        delete udp;
        delete tcp;
    }
    if (!udp_)
        throw platform::Exception(QStringLiteral("No free tethering manager port in %1-%2")
                                      .arg(settings.managerPortFirst)
                                      .arg(settings.managerPortLast));
    connect(udp_, &QUdpSocket::readyRead, this, &ManagerCore::onDatagrams);
    connect(tcp_, &QTcpServer::newConnection, this, &ManagerCore::onNewManagerConnection);
    enabled = true;
    try {
        for (TTetheringAppProfile* profile : std::as_const(profiles))
            profile->core_->open();
    } catch (...) {
        disable();
        throw;
    }
    sendDatagramToTargets(cmd::NewManager, {identifier, name, text, QString::number(managerPort)});
}

void ManagerCore::disable()
{
    if (!enabled)
        return;
    // Profiles first, then the announcement, as peers expect.
    for (TTetheringAppProfile* profile : std::as_const(profiles))
        profile->core_->close();
    sendDatagramToTargets(cmd::Shutdown, {identifier});
    const DiscoveryTargets targets = parseDiscoveryTargets(settings.discoveryTargets);
    const auto reachedByTargets = [&](const Peer& p) {
        return p.port >= settings.managerPortFirst && p.port <= settings.managerPortLast
               && std::any_of(targets.addresses.cbegin(), targets.addresses.cend(),
                              [&](const DiscoveryTargets::Target& t) { return t.address == p.address; });
    };
    for (auto& [id, p] : peers_) {
        // A paired manager that the announcement does not reach hears of it directly, once.
        if (p->pairing == Peer::Pairing::Paired && !reachedByTargets(*p)) {
            const QByteArray direct = encodeManagerCommand(
                {cmd::Shutdown, ownFieldFor(p->address), p->info.Version, {identifier}});
            udp_->writeDatagram(direct, p->address, p->port);
        }
        p->pairing = Peer::Pairing::Idle;
        p->pairTimer.stop();
        p->profileTimer.stop();
        p->profiles.clear();
        p->passwordGiven.clear();
        p->nonce.clear();
    }
    discoveryTimer_.stop();
    for (OutgoingManagerLink* link : std::as_const(outLinks_)) {
        link->flushAndClose();
        link->deleteLater();
    }
    outLinks_.clear();
    for (IncomingManagerLink* link : std::as_const(inLinks_)) {
        link->disconnect(this);
        link->deleteLater();
    }
    inLinks_.clear();
    udp_->close();
    udp_->deleteLater();
    udp_ = nullptr;
    tcp_->close();
    tcp_->deleteLater();
    tcp_ = nullptr;
    managerPort = 0;
    enabled = false;
}

// ---------------------------------------------------------------- addresses

QString ManagerCore::ownHostFor(const QHostAddress& peerAddress)
{
    if (!settings.advertisedAddress.isEmpty())
        return settings.advertisedAddress;
    const QHostAddress listen = listenAddress();
    if (listen != QHostAddress(QHostAddress::AnyIPv4) && listen != QHostAddress(QHostAddress::Any))
        return listen.toString();
    if (peerAddress.isLoopback())
        return QStringLiteral("127.0.0.1");
    const QString key = peerAddress.toString();
    if (auto it = ownHosts_.constFind(key); it != ownHosts_.constEnd())
        return *it;
    // The local address of the route to the peer is what it sees as our source.
    QUdpSocket probe;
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
    ownHosts_.insert(key, host);
    return host;
}

QString ManagerCore::ownFieldFor(const QHostAddress& peerAddress)
{
    return ConnectionString{ownHostFor(peerAddress), managerPort}.toString();
}

bool ManagerCore::sourceMatches(const QHostAddress& source, const ConnectionString& field, const QString& id) const
{
    if (const Peer* p = peer(id); p && !p->address.isNull() && p->address == source)
        return true;
    QHostAddress claimed;
    return !field.hostUnknown() && claimed.setAddress(field.host) && plainAddress(claimed) == source;
}

// ---------------------------------------------------------------- peers

ManagerCore::Peer* ManagerCore::peer(const QString& id) const
{
    const auto it = peers_.find(id);
    return it == peers_.end() ? nullptr : it->second.get();
}

ManagerCore::Peer& ManagerCore::ensurePeer(const QString& id)
{
    auto& slot = peers_[id];
    if (!slot) {
        slot = std::make_unique<Peer>();
        slot->info.ManagerIdentifier = id;
        Peer* p = slot.get();
        p->pairTimer.setSingleShot(true);
        p->profileTimer.setSingleShot(true);
        connect(&p->pairTimer, &QTimer::timeout, this, [this, p] {
            if (p->pairing != Peer::Pairing::AwaitingAnswer)
                return;
            if (p->pairAttempts <= settings.pairingRetries) {
                sendPairRequest(*p);
                return;
            }
            qCWarning(lcTethering) << "No pairing answer from" << p->info.ManagerText << p->info.ConnectionString;
            p->pairing = Peer::Pairing::Idle;
        });
        connect(&p->profileTimer, &QTimer::timeout, this, [this, p] { endProfileDiscovery(*p); });
    }
    return *slot;
}

bool ManagerCore::isPaired(const QString& managerId) const
{
    const Peer* p = peer(managerId);
    return p && p->pairing == Peer::Pairing::Paired;
}

QHostAddress ManagerCore::peerAddress(const QString& managerId) const
{
    const Peer* p = peer(managerId);
    return p ? p->address : QHostAddress();
}

std::optional<TTetheringProfileInfo> ManagerCore::knownProfile(const QString& managerId,
                                                               const QString& profileId) const
{
    if (const Peer* p = peer(managerId)) {
        for (const TTetheringProfileInfo& profile : p->profiles) {
            if (profile.ProfileIdentifier == profileId)
                return profile;
        }
    }
    return std::nullopt;
}

QString ManagerCore::tokenFor(const QString& managerId) const
{
    return tokens_.value(managerId);
}

QList<TTetheringManagerInfo> ManagerCore::remoteManagers() const
{
    QList<TTetheringManagerInfo> list;
    for (const QString& id : discovered_) {
        if (const Peer* p = peer(id))
            list << p->info;
    }
    return list;
}

QList<const ManagerCore::Peer*> ManagerCore::pairedPeersInOrder() const
{
    QList<const Peer*> paired;
    for (const auto& [id, p] : peers_) {
        if (p->pairing == Peer::Pairing::Paired)
            paired << p.get();
    }
    std::sort(paired.begin(), paired.end(), [](const Peer* a, const Peer* b) { return a->pairedOrder < b->pairedOrder; });
    return paired;
}

QList<TTetheringProfileInfo> ManagerCore::remoteProfiles() const
{
    QList<TTetheringProfileInfo> list;
    for (const Peer* p : pairedPeersInOrder())
        list << p->profiles;
    return list;
}

QList<TTetheringManagerInfo> ManagerCore::pairedManagers() const
{
    QList<TTetheringManagerInfo> list;
    for (const Peer* p : pairedPeersInOrder())
        list << p->info;
    return list;
}

// ---------------------------------------------------------------- sending

void ManagerCore::sendTcpTo(const QHostAddress& address, quint16 port, int version, const QString& name,
                            const QStringList& params)
{
    if (!enabled || address.isNull() || port == 0)
        return;
    const QString key = addressKey(address, port);
    OutgoingManagerLink* link = outLinks_.value(key);
    if (!link) {
        if (outLinks_.size() >= kMaxKnownPeers) {
            logDropped(address, QStringLiteral("too many manager links open; %1 not sent").arg(name));
            return;
        }
        link = new OutgoingManagerLink(address, port, settings.connectTimeoutMs, settings.managerLinkIdleMs, this);
        outLinks_.insert(key, link);
        connect(link, &OutgoingManagerLink::idle, this, [this, key](OutgoingManagerLink* l) {
            if (outLinks_.value(key) == l)
                outLinks_.remove(key);
            l->deleteLater();
        });
    }
    link->send(encodeManagerCommand({name, ownFieldFor(address), version, params}));
}

void ManagerCore::sendTcp(Peer& p, const QString& name, const QStringList& params)
{
    sendTcpTo(p.address, p.port, p.info.Version, name, params);
}

void ManagerCore::sendDatagramToTargets(const QString& name, const QStringList& params)
{
    if (!udp_)
        return;
    const DiscoveryTargets targets = parseDiscoveryTargets(settings.discoveryTargets);
    const auto sendTo = [this, name, params](const QHostAddress& address, const QHostAddress& fieldAddress) {
        if (!udp_)
            return;
        const QString host = fieldAddress.isNull() ? ownHostFor(address) : fieldAddress.toString();
        const QByteArray datagram = encodeManagerCommand(
            {name, ConnectionString{host, managerPort}.toString(), kOwnVersion, params});
        // The peer's port is unknown before discovery: every port of the range.
        for (quint32 port = settings.managerPortFirst; port <= settings.managerPortLast; ++port)
            udp_->writeDatagram(datagram, address, quint16(port));
    };
    for (const DiscoveryTargets::Target& target : targets.addresses)
        sendTo(target.address, target.fieldAddress);
    for (const QString& hostName : targets.hostNames) {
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

void ManagerCore::discoverManagers(int timeoutMs)
{
    discovered_.clear();
    if (!enabled) {
        post("managers discovery finished", [this] { emit owner->OnEndManagersDiscovery({}); });
        return;
    }
    sendDatagramToTargets(cmd::DiscoverManagers, {QString::number(managerPort)});
    discoveryTimer_.start(timeoutMs < 0 ? settings.discoveryTimeoutMs : timeoutMs);
}

bool ManagerCore::pairManager(const TTetheringManagerInfo& manager)
{
    if (!enabled || !isGuid(manager.ManagerIdentifier) || manager.ManagerIdentifier == identifier)
        return false;
    Peer* p = peer(manager.ManagerIdentifier);
    if (!p) {
        const auto field = parseConnectionString(manager.ConnectionString);
        QHostAddress address;
        if (!field || !address.setAddress(field->host))
            return false;
        p = &ensurePeer(manager.ManagerIdentifier);
        p->info = manager;
        p->address = plainAddress(address);
        p->port = field->port;
    }
    if (p->pairing == Peer::Pairing::Paired) {
        // Already paired: the events of a pairing again, without wire traffic
        // but for a fresh profile discovery.
        const TTetheringManagerInfo info = p->info;
        post("paired", [this, info] { emit owner->OnPairedToRemote(info); });
        startProfileDiscovery(*p);
        return true;
    }
    p->pairing = Peer::Pairing::AwaitingAnswer;
    p->pairAttempts = 0;
    p->answeredPassword = false;
    sendPairRequest(*p);
    return true;
}

void ManagerCore::sendPairRequest(Peer& p)
{
    ++p.pairAttempts;
    QStringList params{identifier, name, text, p.info.ConnectionString};
    if (p.info.Version > 0)
        params << kNetwork;
    sendTcp(p, cmd::RequestPair, params);
    p.pairTimer.start(settings.pairingAnswerTimeoutMs);
}

bool ManagerCore::unPairManager(const TTetheringManagerInfo& manager)
{
    Peer* p = peer(manager.ManagerIdentifier);
    if (!enabled || !p || p->pairing != Peer::Pairing::Paired)
        return false;
    unpairLocally(*p, true);
    return true;
}

void ManagerCore::unpairLocally(Peer& p, bool tellPeer)
{
    const TTetheringManagerInfo info = p.info;
    post("unpaired", [this, info] { emit owner->OnUnPairManager(info); });
    tokens_.remove(info.ManagerIdentifier);
    if (!tellPeer) {
        forgetPairing(p, true);
        return;
    }
    // The peer hears of the unpairing before its profiles are disconnected:
    // the two travel on different links, so the disconnection waits a moment.
    sendTcp(p, cmd::RequestUnPair, {identifier, name, text});
    forgetPairing(p, false);
    const QString id = info.ManagerIdentifier;
    QTimer::singleShot(settings.quietAfterUnansweredMs, this, [this, id] {
        if (!isPaired(id))
            dropProfileConnections(id);
    });
}

void ManagerCore::forgetPairing(Peer& p, bool dropConnections)
{
    p.pairing = Peer::Pairing::Idle;
    p.pairTimer.stop();
    p.profileTimer.stop();
    p.nonce.clear();
    p.passwordGiven.clear();
    if (dropConnections)
        dropProfileConnections(p.info.ManagerIdentifier);
    p.profiles.clear();
}

void ManagerCore::dropProfileConnections(const QString& managerId)
{
    for (TTetheringAppProfile* profile : std::as_const(profiles))
        profile->core_->dropManager(managerId);
}

bool ManagerCore::discoverProfiles(const TTetheringManagerInfo& manager)
{
    Peer* p = peer(manager.ManagerIdentifier);
    if (!enabled || !p || p->pairing != Peer::Pairing::Paired)
        return false;
    startProfileDiscovery(*p);
    return true;
}

void ManagerCore::startProfileDiscovery(Peer& p)
{
    sendTcp(p, cmd::DiscoverProfiles, {});
    p.profileTimer.start(settings.profileDiscoveryTimeoutMs);
}

void ManagerCore::endProfileDiscovery(Peer& p)
{
    p.profileTimer.stop();
    const auto list = remoteProfiles();
    post("profiles discovery finished", [this, list] { emit owner->OnEndProfilesDiscovery(list); });
}

// ---------------------------------------------------------------- receiving

void ManagerCore::onDatagrams()
{
    while (udp_ && udp_->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = udp_->receiveDatagram(int(settings.maxManagerCommandBytes) + 1);
        const QHostAddress source = plainAddress(datagram.senderAddress());
        if (datagram.data().size() > settings.maxManagerCommandBytes) {
            logDropped(source, QStringLiteral("datagram beyond the size limit"));
            continue;
        }
        int malformed = 0;
        const QStringList pieces = datagramPieces(datagram.data(), malformed);
        if (malformed > 0)
            logDropped(source, QStringLiteral("datagram not in UTF-8"));
        handlePieces(source, pieces, true);
    }
}

void ManagerCore::onNewManagerConnection()
{
    while (tcp_ && tcp_->hasPendingConnections()) {
        QTcpSocket* socket = tcp_->nextPendingConnection();
        const QHostAddress source = plainAddress(socket->peerAddress());
        const auto fromSource = std::count_if(inLinks_.cbegin(), inLinks_.cend(),
                                              [&](IncomingManagerLink* l) { return l->peerAddress() == source; });
        if (fromSource >= settings.maxIncomingLinksPerAddress) {
            logDropped(source, QStringLiteral("too many manager links from one address"));
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto* link = new IncomingManagerLink(socket, settings.maxManagerCommandBytes, settings.managerLinkIdleMs, this);
        inLinks_ << link;
        connect(link, &IncomingManagerLink::commandPieces, this,
                [this](const QHostAddress& from, const QStringList& pieces) { handlePieces(from, pieces, false); });
        connect(link, &IncomingManagerLink::malformedInput, this,
                [this](const QHostAddress& from, const QString& what) { logDropped(from, what); });
        connect(link, &IncomingManagerLink::finished, this, [this](IncomingManagerLink* l) {
            inLinks_.removeAll(l);
            l->deleteLater();
        });
    }
}

void ManagerCore::logDropped(const QHostAddress& source, const QString& what, const ManagerCommand* command)
{
    if (command)
        qCWarning(lcTethering).noquote() << "Dropped" << command->name << "from" << source.toString() << "-" << what;
    else
        qCWarning(lcTethering).noquote() << "Dropped input from" << source.toString() << "-" << what;
}

void ManagerCore::handlePieces(const QHostAddress& source, const QStringList& pieces, bool viaUdp)
{
    for (const QString& piece : pieces) {
        if (!enabled)
            return;
        const auto command = decodeManagerCommand(piece);
        if (!command) {
            logDropped(source, QStringLiteral("malformed command: %1").arg(piece.left(200)));
            continue;
        }
        handleCommand(source, *command, viaUdp);
    }
}

void ManagerCore::handleCommand(const QHostAddress& source, const ManagerCommand& c, bool viaUdp)
{
    // Version 0 announcements carry a bare EMPTYTOKEN field.
    auto field = parseConnectionString(c.field);
    if (!field && c.field == QLatin1String(kEmptyToken))
        field = ConnectionString{c.field, 0};
    if (!field)
        return logDropped(source, QStringLiteral("bad connection string"), &c);
    if (field->port == managerPort && (c.field == ownFieldFor(source) || source.isLoopback()))
        return; // our own datagram coming back
    if (!c.params.isEmpty() && c.params.first() == identifier)
        return;

    static const QStringList datagramCommands{cmd::NewManager, cmd::Shutdown, cmd::DiscoverManagers};
    if (datagramCommands.contains(c.name) != viaUdp)
        return logDropped(source, QStringLiteral("wrong channel"), &c);

    if (c.name == cmd::NewManager)
        onNewManager(source, c, *field);
    else if (c.name == cmd::Shutdown)
        onShutdown(source, c, *field);
    else if (c.name == cmd::DiscoverManagers)
        onDiscoverManagers(source, c, *field);
    else if (c.name == cmd::ServerDiscovered)
        onServerDiscovered(source, c, *field);
    else if (c.name == cmd::RequestPair)
        onRequestPair(source, c, *field);
    else if (c.name == cmd::RequestPassword)
        onPasswordChallenge(source, c, false);
    else if (c.name == cmd::PairingToken)
        onPasswordChallenge(source, c, true);
    else if (c.name == cmd::Password)
        onPassword(source, c);
    else if (c.name == cmd::GeneratedToken)
        onGeneratedToken(source, c);
    else if (c.name == cmd::PairAccepted)
        onPairAccepted(source, c);
    else if (c.name == cmd::PairDenied)
        onPairDenied(source, c);
    else if (c.name == cmd::DiscoverProfiles)
        onDiscoverProfiles(source, c, *field);
    else if (c.name == cmd::BeginProfiles)
        onBeginProfiles(source, c, *field);
    else if (c.name == cmd::RequestUnPair)
        onRequestUnPair(source, c);
    else if (c.name == cmd::Notification)
        qCDebug(lcTethering) << "Notification ignored from" << source.toString();
    else
        logDropped(source, QStringLiteral("unknown command: %1").arg(c.name + QLatin1Char('|') + c.params.join(QLatin1Char('|')).left(200)));
}

// ---------------------------------------------------------------- announcements and discovery

void ManagerCore::onNewManager(const QHostAddress& source, const ManagerCommand& c, const ConnectionString& field)
{
    if (c.params.size() < 3 || !isGuid(c.params.at(0)))
        return logDropped(source, QStringLiteral("wrong parameters"), &c);
    bool portOk = false;
    const uint port = c.params.value(3).toUInt(&portOk);
    const quint16 managerPortOfPeer = field.port != 0 ? field.port : (portOk && port <= 65535 ? quint16(port) : 0);
    if (managerPortOfPeer == 0)
        return logDropped(source, QStringLiteral("no manager port"), &c);
    if (!peer(c.params.at(0)) && peers_.size() >= kMaxKnownPeers)
        return logDropped(source, QStringLiteral("too many managers known"), &c);
    Peer& p = ensurePeer(c.params.at(0));
    if (p.pairing == Peer::Pairing::Idle) {
        p.address = source;
        p.port = managerPortOfPeer;
        p.info.ManagerName = c.params.at(1);
        p.info.ManagerText = c.params.at(2);
        p.info.ConnectionString = ConnectionString{source.toString(), managerPortOfPeer}.toString();
        p.info.Version = qMin(kOwnVersion, c.version);
    }
    const TTetheringManagerInfo info = p.info;
    post("new manager", [this, info] { emit owner->OnNewManager(info); });
}

void ManagerCore::onShutdown(const QHostAddress& source, const ManagerCommand& c, const ConnectionString& field)
{
    if (c.params.isEmpty() || !isGuid(c.params.at(0)))
        return logDropped(source, QStringLiteral("wrong parameters"), &c);
    const QString id = c.params.at(0);
    if (!sourceMatches(source, field, id))
        return logDropped(source, QStringLiteral("sender address does not match"), &c);
    post("remote manager shutdown", [this, id] { emit owner->OnRemoteManagerShutdown(id); });
    if (Peer* p = peer(id)) {
        forgetPairing(*p, true);
        discovered_.removeAll(id);
    }
}

void ManagerCore::onDiscoverManagers(const QHostAddress& source, const ManagerCommand& c, const ConnectionString& field)
{
    if (c.params.isEmpty())
        return logDropped(source, QStringLiteral("wrong parameters"), &c);
    // Replies go to the observed address, never to a host the request names.
    const int version = qMin(kOwnVersion, c.version);
    QStringList params{identifier, name, text};
    if (version > 0)
        params << kNetwork;
    sendTcpTo(source, field.port, version, cmd::ServerDiscovered, params);
}

void ManagerCore::onServerDiscovered(const QHostAddress& source, const ManagerCommand& c,
                                     const ConnectionString& field)
{
    if (c.params.size() < 3 || !isGuid(c.params.at(0)) || c.params.at(1).isEmpty())
        return logDropped(source, QStringLiteral("wrong parameters"), &c);
    const QString id = c.params.at(0);
    if (!peer(id) && peers_.size() >= kMaxKnownPeers)
        return logDropped(source, QStringLiteral("too many managers known"), &c);
    Peer& p = ensurePeer(id);
    if (p.pairing == Peer::Pairing::Idle) {
        p.address = source;
        p.port = field.port;
    }
    p.info.ManagerName = c.params.at(1);
    p.info.ManagerText = c.params.at(2);
    p.info.ManagerAdapters = c.params.value(3);
    p.info.ConnectionString = ConnectionString{p.address.toString(), p.port}.toString();
    // A version 0 peer answers with three parameters.
    p.info.Version = c.params.size() == 3 ? 0 : qMin(kOwnVersion, c.version);
    if (!discovered_.contains(id))
        discovered_ << id;
}

// ---------------------------------------------------------------- pairing, server side

void ManagerCore::onRequestPair(const QHostAddress& source, const ManagerCommand& c, const ConnectionString& field)
{
    if (c.params.size() < 4 || !isGuid(c.params.at(0)))
        return logDropped(source, QStringLiteral("wrong parameters"), &c);
    if (c.params.size() >= 5 && !c.params.mid(4).contains(kNetwork))
        return logDropped(source, QStringLiteral("no common adapter"), &c);
    const QString id = c.params.at(0);
    if (!field.hostUnknown() && !sourceMatches(source, field, id))
        return logDropped(source, QStringLiteral("sender address does not match"), &c);
    if (const Peer* known = peer(id); known && !known->address.isNull() && known->address != source
        && known->pairing != Peer::Pairing::Idle)
        return logDropped(source, QStringLiteral("manager already known at another address"), &c);

    if (!peer(id) && peers_.size() >= kMaxKnownPeers)
        return logDropped(source, QStringLiteral("too many managers known"), &c);
    Peer& p = ensurePeer(id);
    if (p.pairing == Peer::Pairing::Paired) {
        // A pairing request from a paired manager: unpair, then pair afresh.
        unpairLocally(p, false);
    }
    p.address = source;
    p.port = field.port;
    p.info.ManagerName = c.params.at(1);
    p.info.ManagerText = c.params.at(2);
    p.info.ConnectionString = ConnectionString{source.toString(), field.port}.toString();
    p.info.Version = qMin(kOwnVersion, c.version);
    p.pairTimer.stop();

    if (password.isEmpty())
        return acceptPairing(p, QString::fromLatin1(kEmptyToken));
    p.nonce = freshNonce();
    p.tokenChallenge = tokens_.contains(id);
    p.pairing = Peer::Pairing::AwaitingPassword;
    sendTcp(p, p.tokenChallenge ? cmd::PairingToken : cmd::RequestPassword, {identifier, p.nonce});
}

void ManagerCore::acceptPairing(Peer& p, const QString& seed)
{
    p.nonce.clear();
    sendTcp(p, cmd::PairAccepted, {identifier, name, text, seed});
    becomePaired(p);
}

void ManagerCore::becomePaired(Peer& p)
{
    p.pairing = Peer::Pairing::Paired;
    p.pairedOrder = ++pairCounter_;
    p.pairTimer.stop();
    const TTetheringManagerInfo info = p.info;
    post("paired", [this, info] { emit owner->OnPairedToRemote(info); });
    startProfileDiscovery(p);
}

void ManagerCore::onPassword(const QHostAddress& source, const ManagerCommand& c)
{
    // Never log the answer: with the nonce it allows guessing the password.
    if (c.params.size() < 2)
        return logDropped(source, QStringLiteral("wrong parameters"), &c);
    Peer* p = peer(c.params.at(1));
    if (!p || p->pairing != Peer::Pairing::AwaitingPassword || p->address != source)
        return logDropped(source, QStringLiteral("no password asked"), &c);
    const QString expected = sha1Hex(password, p->nonce);
    if (constantTimeEquals(c.params.at(0).toLower(), expected)) {
        const QString seed = freshNonce();
        tokens_.insert(p->info.ManagerIdentifier, sha1Hex(password, seed));
        return acceptPairing(*p, seed);
    }
    qCWarning(lcTethering) << "Wrong password from" << p->info.ManagerText << source.toString();
    denyPairing(*p);
}

// A wrong password or token: the peer is told, its token forgotten, and the
// program hears of it.
void ManagerCore::denyPairing(Peer& p)
{
    sendTcp(p, cmd::PairDenied, {identifier});
    tokens_.remove(p.info.ManagerIdentifier);
    p.pairing = Peer::Pairing::Idle;
    p.nonce.clear();
    const TTetheringManagerInfo info = p.info;
    post("authentication error", [this, info] { emit owner->OnAuthenticationError(info); });
}

void ManagerCore::onGeneratedToken(const QHostAddress& source, const ManagerCommand& c)
{
    if (c.params.size() < 4)
        return logDropped(source, QStringLiteral("wrong parameters"), &c);
    Peer* p = peer(c.params.at(0));
    if (!p || p->pairing != Peer::Pairing::AwaitingPassword || !p->tokenChallenge || p->address != source)
        return logDropped(source, QStringLiteral("no token asked"), &c);
    const QString token = tokens_.value(p->info.ManagerIdentifier);
    if (!token.isEmpty() && constantTimeEquals(c.params.at(3).toLower(), sha1Hex(token, p->nonce)))
        return acceptPairing(*p, QString::fromLatin1(kEmptyToken));
    qCWarning(lcTethering) << "Wrong pairing token from" << p->info.ManagerText << source.toString();
    denyPairing(*p);
}

// ---------------------------------------------------------------- pairing, client side

void ManagerCore::onPasswordChallenge(const QHostAddress& source, const ManagerCommand& c, bool tokenAsked)
{
    if (c.params.size() < 2 || c.params.at(1).isEmpty())
        return logDropped(source, QStringLiteral("wrong parameters"), &c);
    Peer* p = peer(c.params.at(0));
    if (!p || p->pairing != Peer::Pairing::AwaitingAnswer || p->address != source)
        return logDropped(source, QStringLiteral("no pairing asked"), &c);
    const QString id = p->info.ManagerIdentifier;
    const QString nonce = c.params.at(1);
    p->pairTimer.start(settings.pairingAnswerTimeoutMs);
    const QString token = tokens_.value(id);
    if (tokenAsked && !token.isEmpty()) {
        p->answeredPassword = false;
        sendTcp(*p, cmd::GeneratedToken, {identifier, name, text, sha1Hex(token, nonce)});
        return;
    }
    // Ask the application, on the event loop; answer even with no password,
    // so that the server leaves its waiting state.
    QPointer<TTetheringManager> guard(owner);
    post("password requested", [this, guard, id, nonce] {
        QString given;
        try {
            emit owner->OnRequestManagerPassword(id, given);
        } catch (...) {
            if (!guard)
                throw;
            given.clear();
            qCWarning(lcTethering) << "Password handler failed; answering an empty password";
        }
        if (!guard)
            return;
        Peer* current = peer(id);
        if (!current || current->pairing != Peer::Pairing::AwaitingAnswer)
            return;
        current->answeredPassword = true;
        current->passwordGiven = given;
        sendTcp(*current, cmd::Password, {sha1Hex(given, nonce), identifier, name, text});
        current->pairTimer.start(settings.pairingAnswerTimeoutMs);
    });
}

void ManagerCore::onPairAccepted(const QHostAddress& source, const ManagerCommand& c)
{
    if (c.params.size() < 4 || !isGuid(c.params.at(0)))
        return logDropped(source, QStringLiteral("wrong parameters"), &c);
    Peer* p = peer(c.params.at(0));
    if (!p || p->pairing != Peer::Pairing::AwaitingAnswer || p->address != source)
        return logDropped(source, QStringLiteral("no pairing asked"), &c);
    p->info.ManagerName = c.params.at(1);
    p->info.ManagerText = c.params.at(2);
    const QString seed = c.params.at(3);
    if (p->answeredPassword && seed != QLatin1String(kEmptyToken))
        tokens_.insert(p->info.ManagerIdentifier, sha1Hex(p->passwordGiven, seed));
    p->passwordGiven.clear();
    p->answeredPassword = false;
    becomePaired(*p);
}

void ManagerCore::onPairDenied(const QHostAddress& source, const ManagerCommand& c)
{
    if (c.params.isEmpty())
        return logDropped(source, QStringLiteral("wrong parameters"), &c);
    Peer* p = peer(c.params.at(0));
    if (!p || p->pairing != Peer::Pairing::AwaitingAnswer || p->address != source)
        return logDropped(source, QStringLiteral("no pairing asked"), &c);
    p->pairing = Peer::Pairing::Idle;
    p->pairTimer.stop();
    p->passwordGiven.clear();
    tokens_.remove(p->info.ManagerIdentifier);
    const TTetheringManagerInfo info = p->info;
    post("authentication error", [this, info] { emit owner->OnAuthenticationError(info); });
}

// ---------------------------------------------------------------- profiles and unpairing

ManagerCore::Peer* ManagerCore::pairedPeerAt(const QHostAddress& source, quint16 port) const
{
    for (const auto& [id, p] : peers_) {
        if (p->pairing == Peer::Pairing::Paired && p->address == source && p->port == port)
            return p.get();
    }
    return nullptr;
}

bool ManagerCore::sharesGroup(const TTetheringProfileInfo& remote) const
{
    for (const TTetheringAppProfile* profile : profiles) {
        if (profile->core_->group == remote.ProfileGroup)
            return true;
    }
    return false;
}

QList<TTetheringProfileInfo> ManagerCore::ownProfilesFor(const QHostAddress& peerAddress)
{
    QList<TTetheringProfileInfo> list;
    const QString host = ownHostFor(peerAddress);
    for (const TTetheringAppProfile* profile : std::as_const(profiles)) {
        if (profile->core_->isListening())
            list << profile->core_->infoWithHost(host);
    }
    return list;
}

void ManagerCore::onDiscoverProfiles(const QHostAddress& source, const ManagerCommand& c, const ConnectionString& field)
{
    Peer* p = pairedPeerAt(source, field.port);
    if (!p)
        return logDropped(source, QStringLiteral("not paired"), &c);
    sendTcp(*p, cmd::BeginProfiles, {encodeProfileList(ownProfilesFor(source))});
}

void ManagerCore::onBeginProfiles(const QHostAddress& source, const ManagerCommand& c, const ConnectionString& field)
{
    Peer* p = pairedPeerAt(source, field.port);
    if (!p)
        return logDropped(source, QStringLiteral("not paired"), &c);
    if (c.params.isEmpty())
        return logDropped(source, QStringLiteral("wrong parameters"), &c);
    int skipped = 0;
    QList<TTetheringProfileInfo> listed = decodeProfileList(c.params.at(0), &skipped);
    if (skipped > 0)
        logDropped(source, QStringLiteral("%1 malformed profile record(s)").arg(skipped), &c);
    // A manager publishes only its own profiles, and we see only our groups.
    p->profiles.clear();
    for (const TTetheringProfileInfo& profile : std::as_const(listed)) {
        if (profile.ManagerIdentifier == p->info.ManagerIdentifier && isGuid(profile.ProfileIdentifier)
            && sharesGroup(profile))
            p->profiles << profile;
    }
    endProfileDiscovery(*p);
}

void ManagerCore::onRequestUnPair(const QHostAddress& source, const ManagerCommand& c)
{
    if (c.params.isEmpty() || !isGuid(c.params.at(0)))
        return logDropped(source, QStringLiteral("wrong parameters"), &c);
    Peer* p = peer(c.params.at(0));
    if (!p || p->pairing != Peer::Pairing::Paired || p->address != source)
        return logDropped(source, QStringLiteral("not paired with that sender"), &c);
    unpairLocally(*p, false);
}

} // namespace tethering
