#include "tethering/ManagerTransport.h"

#include "tethering/DropLog.h"
#include "tethering/IncomingLinkCap.h"
#include "tethering/ManagerLinks.h"
#include "tethering/MonotonicClock.h"
#include "tethering/SheddingListener.h"

#include "core/Exception.h"
#include "core/ProcessMemory.h"

#include <QTcpSocket>
#include <QTimer>
#include <QUdpSocket>

namespace tethering {

namespace {

QString addressKey(const QHostAddress& address, quint16 port)
{
    return address.toString() + QLatin1Char(':') + QString::number(port);
}

// Datagrams dropped unread per event-loop turn, beyond those handled.
constexpr int kDatagramsSkippedPerTurn = 1024;
// How long after the last link nobody authenticated closed the memory is
// given back, once this many closed since it was last given back (a flood,
// not the few links of a genuine exchange).
constexpr int kReleaseAfterMs = 2000;
constexpr int kReleaseAfterLinks = 64;

} // namespace

ManagerTransport::ManagerTransport(
    const TetheringSettings& settings, DropLog& dropLog, IncomingLinkCap& linkCap, QObject* parent)
    : QObject(parent)
    , settings_(settings)
    , dropLog_(dropLog)
    , linkCap_(linkCap)
    , pacer_(std::make_shared<ReadPacer>(settings.maxReadBytesPerTurnTotal))
    , unauthenticatedCommands_(std::make_shared<ReadPacer>(settings.maxUnauthenticatedCommandsPerTurn))
    , unauthenticated_(std::make_shared<BufferBudget>(
          settings.maxUnauthenticatedBytesPerPeer, settings.maxUnauthenticatedBytesTotal))
{
    releaseTimer_.setSingleShot(true);
    // Armed at the first closing and not moved at each one after: restarting
    // a timer costs a walk over every timer of the thread, and a flood closes
    // links by the thousand. When it fires it looks at when the last one closed.
    connect(&releaseTimer_, &QTimer::timeout, this, [this] {
        const qint64 quietFor = monotonicMs() - lastUntrustedCloseMs_;
        if (quietFor < kReleaseAfterMs) {
            releaseTimer_.start(int(kReleaseAfterMs - quietFor));
            return;
        }
        closedSinceRelease_ = 0;
        platform::releaseFreeMemory();
    });
}

ManagerTransport::~ManagerTransport() { close(); }

quint16 ManagerTransport::open(const QHostAddress& listen)
{
    if (udp_)
        return port_;
    for (quint32 port = settings_.managerPortFirst; port <= settings_.managerPortLast; ++port) {
        auto* udp = new QUdpSocket(this);
        auto* tcp = new SheddingListener(this);
        tcp->setListenBacklogSize(IncomingLinkCap::kListenBacklog);
        // Ports are not shared: a second manager on the host takes the next one.
        if (udp->bind(listen, quint16(port), QUdpSocket::DontShareAddress) && tcp->listen(listen, quint16(port))) {
            udp_ = udp;
            tcp_ = tcp;
            port_ = quint16(port);
            break;
        }
        delete udp;
        delete tcp;
    }
    if (!udp_)
        throw platform::Exception(QStringLiteral("No free tethering manager port in %1-%2")
                                      .arg(settings_.managerPortFirst)
                                      .arg(settings_.managerPortLast));
    connect(udp_, &QUdpSocket::readyRead, this, &ManagerTransport::onDatagrams);
    tcp_->admit = [this](const QHostAddress& source) { return admit(source); };
    connect(tcp_, &QTcpServer::newConnection, this, &ManagerTransport::onNewConnection);
    return port_;
}

void ManagerTransport::close()
{
    for (OutgoingManagerLink* link : std::as_const(outLinks_)) {
        link->disconnect(this);
        // What goes to a paired manager (an unpairing) is worth a moment.
        link->flushAndClose(outKinds_.value(link) == Link::Kept);
        link->deleteLater();
    }
    outLinks_.clear();
    outTo_.clear();
    outKinds_.clear();
    outByUse_.clear();
    for (const auto& [id, link] : inLinks_) {
        linkCap_.remove(link);
        link->disconnect(this);
        link->heldChanged = nullptr;
        link->deleteLater();
    }
    inLinks_.clear();
    untrustedFrom_.clear();
    untrustedByHeld_.clear();
    if (udp_) {
        udp_->close();
        udp_->deleteLater();
        udp_ = nullptr;
    }
    if (tcp_) {
        tcp_->close();
        tcp_->deleteLater();
        tcp_ = nullptr;
    }
    port_ = 0;
}

void ManagerTransport::sendDatagram(const QHostAddress& address, quint16 port, const QByteArray& datagram)
{
    if (udp_)
        udp_->writeDatagram(datagram, address, port);
}

void ManagerTransport::sendCommand(const QHostAddress& address, quint16 port, const QByteArray& command, Link kind)
{
    if (!udp_ || address.isNull() || port == 0)
        return;
    const QString key = addressKey(address, port);
    OutgoingManagerLink* link = outLinks_.value(key);
    if (!link) {
        if (!makeRoomFor(address, port, kind)) {
            dropLog_.drop(address, QStringLiteral("too many manager links open; command not sent"));
            return;
        }
        link = new OutgoingManagerLink(address, port, settings_.connectTimeoutMs, settings_.managerLinkIdleMs, this);
        if (kind == Link::OneShot)
            link->setOneShot();
        outLinks_.insert(key, link);
        outTo_.add(address);
        connect(link, &OutgoingManagerLink::idle, this, &ManagerTransport::dropLink);
        connect(link, &OutgoingManagerLink::failed, this, [this](OutgoingManagerLink* failed) {
            // A link to a paired manager that fails says nothing of a
            // stranger's requests.
            if (!failed->everConnected() && outKinds_.value(failed) != Link::Kept)
                unreachable_.failed(failed->address(), failed->port(), monotonicMs());
            dropLink(failed);
        });
    }
    // A one-shot link asked for again by a kept use becomes kept; a kept
    // link is never made one-shot.
    if (kind != Link::OneShot || !outKinds_.contains(link))
        setKind(link, kind);
    outByUse_.removeOne(link);
    outByUse_ << link;
    // A manager not paired with us that does not read what we answer gets
    // no more than a little queued for it.
    if (!link->send(command)) {
        dropLog_.drop(address, QStringLiteral("replies not read by a manager not paired; link closed"));
        link->abort();
        dropLink(link);
        return;
    }
    if (outKinds_.value(link) != Link::Kept)
        peakUnprovenQueued_ = qMax(peakUnprovenQueued_, link->queuedBytes());
}

void ManagerTransport::setKind(OutgoingManagerLink* link, Link kind)
{
    outKinds_.insert(link, kind);
    link->setWriteLimit(kind == Link::Kept ? 0 : settings_.maxUnauthenticatedQueuedBytes);
    // A link to a paired manager stays open while paired: what ends the
    // pairing is taken only from it.
    link->setIdleInterval(kind == Link::Kept ? -1 : settings_.unprovenLinkIdleMs);
}

void ManagerTransport::release(const QHostAddress& address, quint16 port)
{
    OutgoingManagerLink* link = outLinks_.value(addressKey(address, port));
    if (link && outKinds_.value(link) == Link::Kept)
        setKind(link, Link::Unproven);
}

// Within the caps, per address and in all. Links to managers not paired
// with us give way to newer ones, least recently used first (replies to
// strangers before the rest), so that requests naming many ports cannot keep
// the next genuine exchange from going out; links to paired managers never do.
// Nor does a link whose commands still wait to go out, until it has had the
// time to connect: under a flood of requests from many addresses the newest
// links would otherwise push out each reply before it is written, a genuine
// one among them, and before the loop had the turn to see the flood's ports
// refuse them. Such a link gives way only to a link that stands better: to a
// port that took fewer of our links lately (its failures in a row), or as
// few and to a paired manager, or carrying a discovery reply (one command,
// then closed) where it carries more (a pairing challenge): a flood's
// requests, answered again and again to ports where nothing takes our links,
// make room for a client that asks to be discovered or paired once. Among
// equals the link made first keeps its place, and a newcomer finding no room
// is refused.
ManagerTransport::Standing ManagerTransport::standing(const QHostAddress& address, quint16 port, Link kind) const
{
    return {unreachable_.failures(address, port), kind == Link::Kept ? 0 : kind == Link::OneShot ? 1 : 2};
}

bool ManagerTransport::hadItsTime(const OutgoingManagerLink* link, qint64 now) const
{
    const qint64 waiting = link->waitingSinceMs();
    return waiting < 0 || now - waiting >= settings_.connectTimeoutMs;
}

OutgoingManagerLink* ManagerTransport::linkGivingWay(
    const QHostAddress& address, bool sameAddress, const Standing& newcomer, qint64 now) const
{
    for (bool waitingToo : {false, true}) {
        for (Link kind : {Link::OneShot, Link::Unproven}) {
            for (OutgoingManagerLink* l : outByUse_) {
                if (outKinds_.value(l) != kind || (sameAddress && l->address() != address))
                    continue;
                if (hadItsTime(l, now) || (waitingToo && standing(l->address(), l->port(), kind) > newcomer))
                    return l;
            }
        }
    }
    return nullptr;
}

// Under a flood most requests find no room: once a newcomer found none, one
// standing no better finds none either until a link goes or a moment passed
// (in which links may have had their time), without a walk over every link.
bool ManagerTransport::roomFor(const QHostAddress& address, quint16 port, Link kind) const
{
    constexpr qint64 kFullForMs = 100;
    const qint64 now = monotonicMs();
    const Standing newcomer = standing(address, port, kind);
    if (outTo_.count(address) >= settings_.maxOutgoingLinksPerAddress && !linkGivingWay(address, true, newcomer, now))
        return false;
    if (outLinks_.size() < settings_.maxOutgoingLinks)
        return true;
    if (fullFor_ && now - fullFor_->sinceMs < kFullForMs && newcomer >= fullFor_->standing)
        return false;
    if (linkGivingWay(address, false, newcomer, now))
        return true;
    fullFor_ = Full{newcomer, now};
    return false;
}

bool ManagerTransport::makeRoomFor(const QHostAddress& address, quint16 port, Link kind)
{
    const qint64 now = monotonicMs();
    const Standing newcomer = standing(address, port, kind);
    const auto giveWay = [&](OutgoingManagerLink* link) {
        // One that had the time to connect and did not is a port that does
        // not answer, though the loop had no turn to tell it yet.
        if (!link->everConnected() && link->waitingSinceMs() >= 0 && hadItsTime(link, now))
            unreachable_.failed(link->address(), link->port(), now);
        link->abort();
        dropLink(link);
    };
    while (outTo_.count(address) >= settings_.maxOutgoingLinksPerAddress) {
        OutgoingManagerLink* oldest = linkGivingWay(address, true, newcomer, now);
        if (!oldest)
            return false;
        giveWay(oldest);
    }
    while (outLinks_.size() >= settings_.maxOutgoingLinks) {
        OutgoingManagerLink* oldest = linkGivingWay(address, false, newcomer, now);
        if (!oldest)
            return false;
        giveWay(oldest);
    }
    return true;
}

bool ManagerTransport::mayDial(const QHostAddress& address, quint16 port, Link kind) const
{
    return outLinks_.contains(addressKey(address, port))
        || (unreachable_.mayDial(address, port, monotonicMs()) && roomFor(address, port, kind));
}

void ManagerTransport::dropLink(OutgoingManagerLink* link)
{
    if (link->everConnected())
        unreachable_.connected(link->address(), link->port());
    outKinds_.remove(link);
    outByUse_.removeOne(link);
    for (auto it = outLinks_.begin(); it != outLinks_.end(); ++it) {
        if (it.value() == link) {
            outLinks_.erase(it);
            outTo_.remove(link->address());
            fullFor_.reset();
            break;
        }
    }
    link->disconnect(this);
    link->deleteLater();
}

// Datagrams are taken from the socket a bounded number each time it signals,
// so that a flood cannot hold the event loop; what waits meanwhile stays in
// the system's buffer, and the socket signals again on the next turn. They
// are read only here: the socket stops signalling after a read elsewhere.
// One larger than any command is dropped unread.
void ManagerTransport::onDatagrams()
{
    int handled = 0;
    int skipped = 0;
    while (udp_ && handled < settings_.maxCommandsPerTurn && skipped < kDatagramsSkippedPerTurn
        && udp_->hasPendingDatagrams()) {
        const qint64 size = udp_->pendingDatagramSize();
        QHostAddress sender;
        quint16 senderPort = 0;
        if (size < 0 || size > settings_.maxDatagramBytes) {
            char first = 0;
            udp_->readDatagram(&first, 1, &sender, &senderPort);
            ++skipped;
            if (size > 0)
                dropLog_.drop(plainAddress(sender), QStringLiteral("datagram beyond the size limit"));
            continue;
        }
        QByteArray bytes(size, Qt::Uninitialized);
        const qint64 read = udp_->readDatagram(bytes.data(), size, &sender, &senderPort);
        if (read < 0) {
            ++skipped;
            continue;
        }
        bytes.truncate(read);
        ++handled;
        const QHostAddress source = plainAddress(sender);
        int malformed = 0;
        const QStringList pieces = datagramPieces(bytes, malformed);
        if (malformed > 0)
            dropLog_.drop(source, QStringLiteral("datagram not in UTF-8"));
        handlePieces(CommandOrigin{source, senderPort, 0}, pieces);
    }
}

// Connections are taken from the listener's queue as fast as they come, and
// those beyond the caps are shed there, before a socket is made of them.
bool ManagerTransport::admit(const QHostAddress& source)
{
    return linkCap_.admit(source, untrustedFrom_.count(source), settings_.maxIncomingLinksPerAddress,
        "too many manager links from one address", dropLog_);
}

void ManagerTransport::onNewConnection()
{
    while (tcp_ && tcp_->hasPendingConnections()) {
        QTcpSocket* socket = tcp_->nextPendingConnection();
        const IncomingManagerLink::Limits limits{settings_.maxManagerCommandBytes, settings_.managerLinkIdleMs,
            settings_.maxCommandsPerTurn, settings_.commandCompletionMs, settings_.maxUnauthenticatedCommandsPerSecond};
        auto* link = new IncomingManagerLink(socket, ++lastLinkId_, limits, pacer_, unauthenticatedCommands_,
            unauthenticated_, linkCap_.deadlines(), this);
        link->makeRoom = [this](IncomingManagerLink& asking, qint64 wanted) { return makeRoomFor(asking, wanted); };
        link->heldChanged = [this](IncomingManagerLink& l, qint64 before) {
            untrustedByHeld_.erase({-before, l.id()});
            if (!l.trusted() && l.held() > 0)
                untrustedByHeld_.emplace(-l.held(), l.id());
        };
        inLinks_.emplace(link->id(), link);
        untrustedFrom_.add(link->peerAddress());
        linkCap_.add(
            link, [link] { return link->lastActiveMs(); }, [link] { link->close(); });
        connect(link, &IncomingManagerLink::commandPieces, this,
            [this](IncomingManagerLink* from, const QStringList& pieces) {
                handlePieces(CommandOrigin{from->peerAddress(), 0, from->id()}, pieces);
            });
        connect(link, &IncomingManagerLink::malformedInput, this,
            [this](const QHostAddress& from, const QString& what) { dropLog_.drop(from, what); });
        connect(link, &IncomingManagerLink::finished, this, &ManagerTransport::linkFinished);
    }
}

void ManagerTransport::linkFinished(IncomingManagerLink* link)
{
    linkCap_.remove(link);
    if (inLinks_.erase(link->id()) > 0 && !link->trusted())
        untrustedFrom_.remove(link->peerAddress());
    if (!link->trusted()) {
        lastUntrustedCloseMs_ = monotonicMs();
        if (++closedSinceRelease_ >= kReleaseAfterLinks && !releaseTimer_.isActive())
            releaseTimer_.start(kReleaseAfterMs);
    }
    link->deleteLater();
}

// The budget for links nobody authenticated is spent. A sender beyond its
// own share gives way itself; otherwise the link holding the most gives way,
// so that a command of the usual few hundred bytes always finds room.
bool ManagerTransport::makeRoomFor(IncomingManagerLink& asking, qint64 wanted)
{
    const qint64 ofSender = unauthenticated_->heldBy(asking.peerAddress()) - asking.held() + wanted;
    if (ofSender > settings_.maxUnauthenticatedBytesPerPeer)
        return false;
    // The other link holding the most, the oldest among equals.
    IncomingManagerLink* largest = nullptr;
    for (const auto& holding : untrustedByHeld_) {
        if (holding.second != asking.id()) {
            largest = inLinks_.at(holding.second);
            break;
        }
    }
    if (!largest || largest->held() < wanted)
        return false;
    dropLog_.drop(largest->peerAddress(), QStringLiteral("link holding the most of a command begun closed for others"));
    largest->close();
    return true;
}

void ManagerTransport::trustLink(quint64 id)
{
    const auto it = inLinks_.find(id);
    if (it == inLinks_.end())
        return;
    IncomingManagerLink* link = it->second;
    if (!link->trusted())
        untrustedFrom_.remove(link->peerAddress());
    link->setTrusted();
    linkCap_.remove(link);
}

bool ManagerTransport::hasLink(quint64 id) const { return inLinks_.contains(id); }

void ManagerTransport::handlePieces(const CommandOrigin& origin, const QStringList& pieces)
{
    for (const QString& piece : pieces) {
        if (!udp_)
            return;
        const auto command = decodeManagerCommand(piece);
        if (!command) {
            dropLog_.drop(origin.address, QStringLiteral("malformed command"), piece);
            continue;
        }
        emit commandReceived(origin, *command);
    }
}

} // namespace tethering
