#include "tethering/ManagerLinks.h"

#include "tethering/MonotonicClock.h"

#include <QTcpSocket>

namespace tethering {

namespace {

// The longest a closing link still being made is waited for.
constexpr int kCloseConnectWaitMs = 1000;
// What the socket takes in at a time for a link nobody authenticated: the
// commands such a peer may send are small, and what waits beyond it stays in
// the system's buffers, not ours.
constexpr qint64 kUnauthenticatedReadBytes = 4096;

} // namespace

QHostAddress plainAddress(const QHostAddress& address)
{
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4) : address;
}

OutgoingManagerLink::OutgoingManagerLink(
    const QHostAddress& address, quint16 port, int connectTimeoutMs, int idleMs, QObject* parent)
    : QObject(parent)
    , address_(address)
    , port_(port)
    , connectTimeoutMs_(connectTimeoutMs)
{
    connectTimer_.setSingleShot(true);
    connect(&connectTimer_, &QTimer::timeout, this, &OutgoingManagerLink::onFailure);
    idleTimer_.setSingleShot(true);
    idleTimer_.setInterval(idleMs);
    connect(&idleTimer_, &QTimer::timeout, this, [this] {
        flushAndClose();
        emit idle(this);
    });
}

OutgoingManagerLink::~OutgoingManagerLink()
{
    if (socket_) {
        socket_->flush();
        socket_->abort();
    }
}

void OutgoingManagerLink::setIdleInterval(int idleMs)
{
    if (idleMs < 0) {
        idleTimer_.stop();
        idleTimer_.setInterval(0);
        return;
    }
    idleTimer_.setInterval(idleMs);
    idleTimer_.start();
}

qint64 OutgoingManagerLink::queuedBytes() const { return queueBytes_ + (socket_ ? socket_->bytesToWrite() : 0); }

bool OutgoingManagerLink::send(const QByteArray& command)
{
    const qint64 queued = queuedBytes();
    if (writeLimit_ > 0 && queued > 0 && queued + command.size() > writeLimit_)
        return false;
    if (idleTimer_.interval() > 0)
        idleTimer_.start();
    if (queue_.isEmpty())
        waitingSinceMs_ = monotonicMs();
    queue_ << command;
    queueBytes_ += command.size();
    if (!socket_ || socket_->state() == QAbstractSocket::UnconnectedState)
        open();
    else if (socket_->state() == QAbstractSocket::ConnectedState)
        writeQueue();
    return true;
}

void OutgoingManagerLink::flushAndClose(bool waitForConnection)
{
    if (!socket_)
        return;
    // A link still being made may get a short moment: what was just queued
    // (an unpairing on the way out) should not be lost to a link opened anew.
    const bool connecting
        = socket_->state() == QAbstractSocket::ConnectingState || socket_->state() == QAbstractSocket::HostLookupState;
    if (waitForConnection && !queue_.isEmpty() && connecting)
        socket_->waitForConnected(qMin(connectTimeoutMs_, kCloseConnectWaitMs));
    if (socket_->state() == QAbstractSocket::ConnectedState) {
        for (const QByteArray& command : std::as_const(queue_)) {
            socket_->write(command);
            socket_->flush();
        }
        clearQueue();
        socket_->disconnectFromHost();
    } else {
        socket_->abort();
    }
}

void OutgoingManagerLink::clearQueue()
{
    queue_.clear();
    queueBytes_ = 0;
}

void OutgoingManagerLink::abort()
{
    clearQueue();
    connectTimer_.stop();
    idleTimer_.stop();
    if (socket_) {
        socket_->disconnect(this);
        socket_->abort();
    }
}

void OutgoingManagerLink::open()
{
    if (socket_)
        socket_->deleteLater();
    socket_ = new QTcpSocket(this);
    QTcpSocket* socket = socket_;
    connect(socket, &QTcpSocket::connected, this, [this, socket] {
        if (socket != socket_)
            return;
        connectTimer_.stop();
        everConnected_ = true;
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        writeQueue();
    });
    connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] {
        if (socket == socket_ && socket->bytesToWrite() == 0)
            writeQueue();
    });
    connect(socket, &QTcpSocket::errorOccurred, this, [this, socket] {
        if (socket == socket_)
            onFailure();
    });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
        if (socket != socket_ || !oneShot_)
            return;
        if (queue_.isEmpty()) {
            emit idle(this);
            return;
        }
        oneShot_ = false; // commands came meanwhile: a link as any other
        open();
    });
    // Peers never answer on this link; whatever comes is dropped.
    connect(socket, &QTcpSocket::readyRead, socket, [socket] { socket->readAll(); });
    connectTimer_.start(connectTimeoutMs_);
    socket->connectToHost(address_, port_);
}

void OutgoingManagerLink::writeQueue()
{
    // One write call per command: the next is handed to the socket only once
    // the previous one has left, so that no write carries two.
    if (!socket_ || socket_->state() != QAbstractSocket::ConnectedState)
        return;
    while (!queue_.isEmpty() && socket_->bytesToWrite() == 0) {
        const QByteArray command = queue_.takeFirst();
        queueBytes_ -= command.size();
        socket_->write(command);
        socket_->flush();
    }
    if (queue_.isEmpty() && oneShot_)
        socket_->disconnectFromHost();
}

void OutgoingManagerLink::onFailure()
{
    connectTimer_.stop();
    if (!queue_.isEmpty() && !reopened_ && everConnected_) {
        reopened_ = true;
        open();
        return;
    }
    // The commands are lost, as on any lost link; the owner drops the link.
    clearQueue();
    if (socket_)
        socket_->abort();
    emit failed(this);
}

IncomingManagerLink::IncomingManagerLink(QTcpSocket* socket, quint64 id, const Limits& limits,
    std::shared_ptr<ReadPacer> pacer, std::shared_ptr<ReadPacer> unauthenticatedCommands,
    std::shared_ptr<BufferBudget> unauthenticated, std::shared_ptr<LinkDeadlines> deadlines, QObject* parent)
    : QObject(parent)
    , socket_(socket)
    , peer_(plainAddress(socket->peerAddress()))
    , id_(id)
    , lastActiveMs_(monotonicMs())
    , buffer_(limits.maxCommandBytes)
    , chunkBytes_(limits.maxCommandBytes)
    , commandsPerTurn_(limits.commandsPerTurn)
    , commandsPerSecond_(limits.unauthenticatedCommandsPerSecond)
    , pacer_(std::move(pacer))
    , commandPacer_(std::move(unauthenticatedCommands))
    , lease_(std::move(unauthenticated), peer_)
    // Set once and not moved on each read, thousands of links reading at
    // once: when it falls due it looks at when bytes last came.
    , idleDeadline_(deadlines,
          [this, idleMs = limits.idleMs] {
              const qint64 idleFor = monotonicMs() - lastActiveMs_;
              if (idleFor >= idleMs)
                  close();
              else
                  idleDeadline_.start(idleMs - idleFor);
          })
    , commandDeadline_(deadlines,
          [this] {
              emit malformedInput(peer_, QStringLiteral("command not ended in time; link closed"));
              close();
          })
    , commandTimeoutMs_(limits.commandTimeoutMs)
{
    socket_->setParent(this);
    socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    socket_->setReadBufferSize(qMin(chunkBytes_, kUnauthenticatedReadBytes));
    connect(socket_, &QTcpSocket::readyRead, this, &IncomingManagerLink::onReadyRead);
    connect(socket_, &QTcpSocket::disconnected, this, [this] {
        // What the peer sent before closing is still handled.
        if (pending_.isEmpty() && socket_->bytesAvailable() == 0)
            close();
    });
    connect(socket_, &QTcpSocket::errorOccurred, this, [this] {
        if (socket_->error() != QAbstractSocket::RemoteHostClosedError)
            close();
    });
    idleDeadline_.start(limits.idleMs);
    if (socket_->bytesAvailable() > 0)
        QMetaObject::invokeMethod(this, &IncomingManagerLink::onReadyRead, Qt::QueuedConnection);
}

IncomingManagerLink::~IncomingManagerLink() = default;

void IncomingManagerLink::setTrusted()
{
    trusted_ = true;
    commandPacer_.reset();
    idleDeadline_.stop();
    commandDeadline_.stop();
    resizeLease(0);
    socket_->setReadBufferSize(chunkBytes_);
}

bool IncomingManagerLink::withinCommandRate(int commands)
{
    const qint64 now = monotonicMs();
    if (now - secondStartMs_ >= 1000) {
        secondStartMs_ = now;
        commandsThisSecond_ = 0;
    }
    commandsThisSecond_ += commands;
    return commandsThisSecond_ <= commandsPerSecond_;
}

bool IncomingManagerLink::holdPending()
{
    const qint64 wanted = buffer_.pending();
    while (!resizeLease(wanted)) {
        if (!makeRoom || !makeRoom(*this, wanted))
            return false;
    }
    return true;
}

bool IncomingManagerLink::resizeLease(qint64 bytes)
{
    const qint64 before = lease_.size();
    const bool resized = lease_.resize(bytes);
    if (lease_.size() != before && heldChanged)
        heldChanged(*this, before);
    return resized;
}

void IncomingManagerLink::onReadyRead()
{
    if (closed_ || turnQueued_ || awaitingPacer_)
        return;
    takeTurn();
}

void IncomingManagerLink::takeTurn()
{
    turnQueued_ = false;
    awaitingPacer_ = false;
    if (closed_)
        return;
    if (pending_.isEmpty() && socket_->bytesAvailable() > 0) {
        // Once the turn's commands are spent the socket is not read: what
        // waits stays in the system's buffers, not parsed in ours.
        if (commandPacer_ && commandPacer_->spent(this, [this] { takeTurn(); })) {
            awaitingPacer_ = true;
            return;
        }
        lastActiveMs_ = monotonicMs();
        qint64 room = qMin(chunkBytes_, socket_->bytesAvailable());
        if (pacer_) {
            // The pacer calls back only while this link lives.
            room = pacer_->grant(room, this, [this] { takeTurn(); });
            if (room == 0) {
                awaitingPacer_ = true;
                return;
            }
        }
        int malformed = 0;
        const QByteArray bytes = socket_->read(room);
        const qint64 unended = buffer_.pending() + bytes.size();
        const qsizetype before = pending_.size();
        const auto status = buffer_.append(bytes, pending_, malformed);
        if (!trusted_ && !withinCommandRate(int(pending_.size() - before) + malformed)) {
            emit malformedInput(peer_,
                QStringLiteral("more commands in a second than a link not paired may bring; "
                               "link closed"));
            pending_.clear();
            close();
            return;
        }
        if (malformed > 0)
            emit malformedInput(peer_, QStringLiteral("%1 command(s) not in UTF-8").arg(malformed));
        if (status == ManagerCommandBuffer::Status::TooLong) {
            emit malformedInput(peer_, QStringLiteral("command beyond the size limit; link closed"));
            pending_.clear();
            close();
            return;
        }
        if (!trusted_) {
            if (!holdPending()) {
                emit malformedInput(
                    peer_, QStringLiteral("command beyond the bytes left for senders not paired; link closed"));
                pending_.clear();
                close();
                return;
            }
            // The time to end a command runs from its first byte.
            if (buffer_.pending() == 0)
                commandDeadline_.stop();
            else if (!commandDeadline_.isActive() || buffer_.pending() < unended)
                commandDeadline_.start(commandTimeoutMs_);
        }
    }
    if (!pending_.isEmpty()) {
        qsizetype count = qMin<qsizetype>(commandsPerTurn_, pending_.size());
        if (commandPacer_) {
            // What is not handed on now waits its turn after the other links
            // that asked.
            count = qsizetype(commandPacer_->grant(count, this, [this] { takeTurn(); }));
            if (count == 0) {
                awaitingPacer_ = true;
                return;
            }
        }
        const QStringList turn = pending_.mid(0, count);
        pending_.remove(0, count);
        emit commandPieces(this, turn);
    }
    if (closed_)
        return;
    if (!pending_.isEmpty() || socket_->bytesAvailable() > 0) {
        turnQueued_ = true;
        QTimer::singleShot(0, this, &IncomingManagerLink::takeTurn);
    } else if (socket_->state() != QAbstractSocket::ConnectedState) {
        close();
    }
}

void IncomingManagerLink::close()
{
    if (closed_)
        return;
    closed_ = true;
    idleDeadline_.stop();
    commandDeadline_.stop();
    buffer_.clear();
    resizeLease(0);
    socket_->abort();
    emit finished(this);
}

} // namespace tethering
