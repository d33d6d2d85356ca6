#pragma once

#include "tethering/ManagerCommand.h"
#include "tethering/TetheringSettings.h"

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>

class QTcpServer;
class QUdpSocket;

namespace tethering {

class DropLog;
class OutgoingManagerLink;
class IncomingManagerLink;

// The manager port, UDP and TCP on one number, and the links to other
// managers' ports: bytes in and out, decoded into commands. Input costs
// bounded work per event-loop turn; links are bounded per address and in
// all; a link that fails is dropped at once.
class ManagerTransport : public QObject {
    Q_OBJECT
public:
    ManagerTransport(const TetheringSettings& settings, DropLog& dropLog, QObject* parent = nullptr); // both outlive it
    ~ManagerTransport() override;

    // Takes the first port of the range free for both UDP and TCP on that
    // address; throws platform::Exception when there is none.
    quint16 open(const QHostAddress& listen);
    // Writes what is queued as far as the sockets take it and closes all.
    void close();
    bool isOpen() const { return udp_ != nullptr; }
    quint16 port() const { return port_; }

    // One command over our kept link to that manager port.
    void sendCommand(const QHostAddress& address, quint16 port, const QByteArray& command);
    void sendDatagram(const QHostAddress& address, quint16 port, const QByteArray& datagram);

signals:
    void commandReceived(const QHostAddress& source, const tethering::ManagerCommand& command, bool viaUdp);

private:
    void onDatagrams();
    void onNewConnection();
    void handlePieces(const QHostAddress& source, const QStringList& pieces, bool viaUdp);
    void dropLink(OutgoingManagerLink* link);

    const TetheringSettings& settings_;
    DropLog& dropLog_;
    QUdpSocket* udp_ = nullptr;
    QTcpServer* tcp_ = nullptr;
    quint16 port_ = 0;
    bool datagramTurnQueued_ = false;
    QHash<QString, OutgoingManagerLink*> outLinks_;
    QList<IncomingManagerLink*> inLinks_;
};

} // namespace tethering
