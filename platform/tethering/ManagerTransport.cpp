#include "tethering/ManagerTransport.h"

#include "tethering/DropLog.h"
#include "tethering/ManagerLinks.h"

#include "core/Exception.h"

#include <QNetworkDatagram>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUdpSocket>

namespace tethering {

namespace {

QString addressKey(const QHostAddress& address, quint16 port)
{
    return address.toString() + QLatin1Char(':') + QString::number(port);
}

} // namespace

ManagerTransport::ManagerTransport(const TetheringSettings& settings, DropLog& dropLog, QObject* parent)
    : QObject(parent), settings_(settings), dropLog_(dropLog)
{
}

ManagerTransport::~ManagerTransport()
{
    close();
}

quint16 ManagerTransport::open(const QHostAddress& listen)
{
    if (udp_)
        return port_;
    for (quint32 port = settings_.managerPortFirst; port <= settings_.managerPortLast; ++port) {
        auto* udp = new QUdpSocket(this);
        auto* tcp = new QTcpServer(this);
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
    connect(tcp_, &QTcpServer::newConnection, this, &ManagerTransport::onNewConnection);
    return port_;
}

void ManagerTransport::close()
{
    for (OutgoingManagerLink* link : std::as_const(outLinks_)) {
        link->disconnect(this);
        link->flushAndClose();
        link->deleteLater();
    }
    outLinks_.clear();
    for (IncomingManagerLink* link : std::as_const(inLinks_)) {
        link->disconnect(this);
        link->deleteLater();
    }
    inLinks_.clear();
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

void ManagerTransport::sendCommand(const QHostAddress& address, quint16 port, const QByteArray& command)
{
    if (!udp_ || address.isNull() || port == 0)
        return;
    const QString key = addressKey(address, port);
    OutgoingManagerLink* link = outLinks_.value(key);
    if (!link) {
        const auto toAddress = std::count_if(outLinks_.cbegin(), outLinks_.cend(),
                                             [&](OutgoingManagerLink* l) { return l->address() == address; });
        if (outLinks_.size() >= settings_.maxOutgoingLinks || toAddress >= settings_.maxOutgoingLinksPerAddress) {
            dropLog_.drop(address, QStringLiteral("too many manager links open; command not sent"));
            return;
        }
        link = new OutgoingManagerLink(address, port, settings_.connectTimeoutMs, settings_.managerLinkIdleMs, this);
        outLinks_.insert(key, link);
        connect(link, &OutgoingManagerLink::idle, this, &ManagerTransport::dropLink);
        connect(link, &OutgoingManagerLink::failed, this, &ManagerTransport::dropLink);
    }
    link->send(command);
}

void ManagerTransport::dropLink(OutgoingManagerLink* link)
{
    for (auto it = outLinks_.begin(); it != outLinks_.end(); ++it) {
        if (it.value() == link) {
            outLinks_.erase(it);
            break;
        }
    }
    link->disconnect(this);
    link->deleteLater();
}

void ManagerTransport::onDatagrams()
{
    datagramTurnQueued_ = false;
    // A bounded number per turn; the rest waits for the next turn, so that a
    // flood cannot hold the event loop.
    for (int i = 0; i < settings_.maxCommandsPerTurn && udp_ && udp_->hasPendingDatagrams(); ++i) {
        const QNetworkDatagram datagram = udp_->receiveDatagram(int(settings_.maxManagerCommandBytes) + 1);
        const QHostAddress source = plainAddress(datagram.senderAddress());
        if (datagram.data().size() > settings_.maxManagerCommandBytes) {
            dropLog_.drop(source, QStringLiteral("datagram beyond the size limit"));
            continue;
        }
        int malformed = 0;
        const QStringList pieces = datagramPieces(datagram.data(), malformed);
        if (malformed > 0)
            dropLog_.drop(source, QStringLiteral("datagram not in UTF-8"));
        handlePieces(source, pieces, true);
    }
    if (udp_ && udp_->hasPendingDatagrams() && !datagramTurnQueued_) {
        datagramTurnQueued_ = true;
        QTimer::singleShot(0, this, &ManagerTransport::onDatagrams);
    }
}

void ManagerTransport::onNewConnection()
{
    while (tcp_ && tcp_->hasPendingConnections()) {
        QTcpSocket* socket = tcp_->nextPendingConnection();
        const QHostAddress source = plainAddress(socket->peerAddress());
        const auto fromSource = std::count_if(inLinks_.cbegin(), inLinks_.cend(),
                                              [&](IncomingManagerLink* l) { return l->peerAddress() == source; });
        if (fromSource >= settings_.maxIncomingLinksPerAddress) {
            dropLog_.drop(source, QStringLiteral("too many manager links from one address"));
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto* link = new IncomingManagerLink(socket, settings_.maxManagerCommandBytes, settings_.managerLinkIdleMs,
                                             settings_.maxCommandsPerTurn, this);
        inLinks_ << link;
        connect(link, &IncomingManagerLink::commandPieces, this,
                [this](const QHostAddress& from, const QStringList& pieces) { handlePieces(from, pieces, false); });
        connect(link, &IncomingManagerLink::malformedInput, this,
                [this](const QHostAddress& from, const QString& what) { dropLog_.drop(from, what); });
        connect(link, &IncomingManagerLink::finished, this, [this](IncomingManagerLink* l) {
            inLinks_.removeAll(l);
            l->deleteLater();
        });
    }
}

void ManagerTransport::handlePieces(const QHostAddress& source, const QStringList& pieces, bool viaUdp)
{
    for (const QString& piece : pieces) {
        if (!udp_)
            return;
        const auto command = decodeManagerCommand(piece);
        if (!command) {
            dropLog_.drop(source, QStringLiteral("malformed command"), piece.left(200));
            continue;
        }
        emit commandReceived(source, *command, viaUdp);
    }
}

} // namespace tethering
