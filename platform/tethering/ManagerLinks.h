#pragma once

#include "tethering/BufferBudget.h"
#include "tethering/LinkDeadlines.h"
#include "tethering/ManagerCommand.h"
#include "tethering/ReadPacer.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>

class QTcpSocket;

namespace tethering {

// Our link to one peer's manager port: kept open, commands written one per
// write call (the next once the previous has left), in order; a link that
// failed after it had reached the peer is opened again once (one that never
// reached it is not: the port refused or did not answer). Never read.
class OutgoingManagerLink : public QObject {
    Q_OBJECT
public:
    OutgoingManagerLink(const QHostAddress& address, quint16 port, int connectTimeoutMs, int idleMs, QObject* parent);
    ~OutgoingManagerLink() override;

    // False when the link has a write limit and the command would take what
    // waits to be written beyond it: nothing is queued then, and the owner
    // closes the link. A link with nothing waiting takes one command of any
    // size.
    [[nodiscard]] bool send(const QByteArray& command);
    // Writes what is queued as far as the socket takes it, then closes; a
    // link still being made is waited for a moment when asked.
    void flushAndClose(bool waitForConnection = false);
    // Closes at once; what is queued is lost.
    void abort();
    QHostAddress address() const { return address_; }
    quint16 port() const { return port_; }
    // A link for replies to someone not paired with us: it closes once its
    // commands are written, so that no request can hold it open.
    void setOneShot() { oneShot_ = true; }
    // How long the link may stay unused before it closes; negative: no limit.
    void setIdleInterval(int idleMs);
    // The most bytes of commands that may wait to be written, in our queue
    // and the socket's; 0: no limit.
    void setWriteLimit(qint64 bytes) { writeLimit_ = bytes; }
    qint64 queuedBytes() const;
    // Since when (monotonic milliseconds) commands have waited for the link
    // to take them; -1 while nothing waits.
    qint64 waitingSinceMs() const { return queue_.isEmpty() ? -1 : waitingSinceMs_; }
    // The link has reached the peer at least once.
    bool everConnected() const { return everConnected_; }

signals:
    // Nothing was sent for the idle time: the link closed; its owner drops it.
    void idle(tethering::OutgoingManagerLink* link);
    // The link failed and so did the one attempt to open it again, or it
    // never reached the peer; the queued commands are lost and its owner
    // drops it.
    void failed(tethering::OutgoingManagerLink* link);

private:
    void open();
    void writeQueue();
    void onFailure();
    // Drops the commands waiting in queue_ (their count of bytes with them).
    void clearQueue();

    QHostAddress address_;
    quint16 port_;
    int connectTimeoutMs_;
    QTcpSocket* socket_ = nullptr;
    QTimer connectTimer_;
    QTimer idleTimer_;
    QList<QByteArray> queue_;
    qint64 queueBytes_ = 0;     // of the commands in queue_
    qint64 waitingSinceMs_ = 0; // when queue_ last ceased to be empty
    qint64 writeLimit_ = 0;
    bool reopened_ = false;
    bool oneShot_ = false;
    bool everConnected_ = false;
};

// A link a peer opened to our manager port: read until the peer closes it,
// idle for too long, or sends a command beyond the limit. At most
// `commandsPerTurn` commands go out per event-loop turn; the socket is read
// only as fast as they are handled, and no more than the pacer (may be null),
// shared by the port's links, grants in a turn, so a flood waits in the
// sender's queue.
//
// Until a peer authenticates on it, the link reads a little at a time, and
// only while the command pacer (may be null), shared by the port's links
// nobody authenticated, has commands left in the turn; it hands on no more
// than that pacer grants, holds the beginning of a command only as far as
// the budget (may be null) for senders nobody authenticated gives it, must
// end a command it has begun within `commandTimeoutMs`, and brings no more
// than a set number of commands in a second. Its deadlines are kept on the
// timer shared by the links (`deadlines`).
class IncomingManagerLink : public QObject {
    Q_OBJECT
public:
    struct Limits {
        qint64 maxCommandBytes;
        int idleMs;
        int commandsPerTurn;
        int commandTimeoutMs;
        int unauthenticatedCommandsPerSecond;
    };
    IncomingManagerLink(QTcpSocket* socket, quint64 id, const Limits& limits, std::shared_ptr<ReadPacer> pacer,
        std::shared_ptr<ReadPacer> unauthenticatedCommands, std::shared_ptr<BufferBudget> unauthenticated,
        std::shared_ptr<LinkDeadlines> deadlines, QObject* parent);
    ~IncomingManagerLink() override;

    QHostAddress peerAddress() const { return peer_; }
    quint64 id() const { return id_; }
    // A link a paired peer authenticated on: it is never closed for idleness
    // and its bytes no longer count against the budget.
    bool trusted() const { return trusted_; }
    void setTrusted();
    // When bytes last came (monotonic milliseconds).
    qint64 lastActiveMs() const { return lastActiveMs_; }
    // The bytes it holds against the budget.
    qint64 held() const { return lease_.size(); }
    // Closes at once (finished follows).
    void close();

    // Asked when the budget refuses the link `wanted` bytes in all: true
    // when room was made (the link asks again), false when the link is to
    // give way itself.
    std::function<bool(IncomingManagerLink& asking, qint64 wanted)> makeRoom;
    // Told each time what the link holds against the budget changed.
    std::function<void(IncomingManagerLink& link, qint64 before)> heldChanged;

signals:
    void commandPieces(tethering::IncomingManagerLink* link, const QStringList& pieces);
    void malformedInput(const QHostAddress& source, const QString& what);
    void finished(tethering::IncomingManagerLink* link);

private:
    void onReadyRead();
    void takeTurn();
    // Holds what the command buffer keeps, as far as the budget allows.
    bool holdPending();
    bool resizeLease(qint64 bytes);
    // Counts commands that came: whether the second's allowance holds them.
    bool withinCommandRate(int commands);

    QTcpSocket* socket_;
    QHostAddress peer_;
    quint64 id_;
    bool trusted_ = false;
    qint64 lastActiveMs_ = 0;
    ManagerCommandBuffer buffer_;
    qint64 chunkBytes_;
    int commandsPerTurn_;
    int commandsPerSecond_;
    qint64 secondStartMs_ = 0;
    int commandsThisSecond_ = 0;
    QStringList pending_;
    std::shared_ptr<ReadPacer> pacer_;
    std::shared_ptr<ReadPacer> commandPacer_; // while nobody authenticated on the link
    BufferLease lease_;
    bool turnQueued_ = false;
    bool awaitingPacer_ = false;
    bool closed_ = false;
    LinkDeadline idleDeadline_;
    LinkDeadline commandDeadline_; // a command begun on a link nobody authenticated
    int commandTimeoutMs_;
};

// A socket's peer as a plain IPv4 address where it is one.
QHostAddress plainAddress(const QHostAddress& address);

} // namespace tethering
