#pragma once

#include "tethering/ManagerCommand.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QTimer>

class QTcpSocket;

namespace tethering {

// Our link to one peer's manager port: kept open, commands written one per
// write, in order; a failed link is opened again once. Never read.
class OutgoingManagerLink : public QObject {
    Q_OBJECT
public:
    OutgoingManagerLink(const QHostAddress& address, quint16 port, int connectTimeoutMs, int idleMs, QObject* parent);
    ~OutgoingManagerLink() override;

    void send(const QByteArray& command);
    // Writes what is queued as far as the socket takes it, then closes.
    void flushAndClose();
    QHostAddress address() const { return address_; }

signals:
    // Nothing was sent for the idle time: the link closed; its owner drops it.
    void idle(tethering::OutgoingManagerLink* link);
    // The link failed and so did the one attempt to open it again; the
    // queued commands are lost and its owner drops it.
    void failed(tethering::OutgoingManagerLink* link);

private:
    void open();
    void writeQueue();
    void onFailure();

    QHostAddress address_;
    quint16 port_;
    int connectTimeoutMs_;
    QTcpSocket* socket_ = nullptr;
    QTimer connectTimer_;
    QTimer idleTimer_;
    QList<QByteArray> queue_;
    bool reopened_ = false;
};

// A link a peer opened to our manager port: read until the peer closes it,
// idle for too long, or sends a command beyond the limit. At most
// `commandsPerTurn` commands go out per event-loop turn; the socket is read
// only as fast as they are handled, so a flood waits in the sender's queue.
class IncomingManagerLink : public QObject {
    Q_OBJECT
public:
    IncomingManagerLink(QTcpSocket* socket, qint64 maxCommandBytes, int idleMs, int commandsPerTurn, QObject* parent);
    ~IncomingManagerLink() override;

    QHostAddress peerAddress() const { return peer_; }

signals:
    void commandPieces(const QHostAddress& source, const QStringList& pieces);
    void malformedInput(const QHostAddress& source, const QString& what);
    void finished(tethering::IncomingManagerLink* link);

private:
    void onReadyRead();
    void takeTurn();
    void close();

    QTcpSocket* socket_;
    QHostAddress peer_;
    ManagerCommandBuffer buffer_;
    qint64 chunkBytes_;
    int commandsPerTurn_;
    QStringList pending_;
    bool turnQueued_ = false;
    QTimer idleTimer_;
    bool closed_ = false;
};

// A socket's peer as a plain IPv4 address where it is one.
QHostAddress plainAddress(const QHostAddress& address);

} // namespace tethering
