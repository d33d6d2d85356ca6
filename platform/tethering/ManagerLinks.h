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

signals:
    // Nothing was sent for the idle time: the link closed; its owner drops it.
    void idle(tethering::OutgoingManagerLink* link);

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
// idle for too long, or sends a command beyond the limit.
class IncomingManagerLink : public QObject {
    Q_OBJECT
public:
    IncomingManagerLink(QTcpSocket* socket, qint64 maxCommandBytes, int idleMs, QObject* parent);
    ~IncomingManagerLink() override;

    QHostAddress peerAddress() const { return peer_; }

signals:
    void commandPieces(const QHostAddress& source, const QStringList& pieces);
    void malformedInput(const QHostAddress& source, const QString& what);
    void finished(tethering::IncomingManagerLink* link);

private:
    void onReadyRead();
    void close();

    QTcpSocket* socket_;
    QHostAddress peer_;
    ManagerCommandBuffer buffer_;
    QTimer idleTimer_;
    bool closed_ = false;
};

// A socket's peer as a plain IPv4 address where it is one.
QHostAddress plainAddress(const QHostAddress& address);

} // namespace tethering
