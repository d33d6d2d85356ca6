#pragma once

#include "tethering/AddressTally.h"
#include "tethering/BufferBudget.h"
#include "tethering/DialBackoff.h"
#include "tethering/ManagerCommand.h"
#include "tethering/ReadPacer.h"
#include "tethering/TetheringSettings.h"

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPair>
#include <QTimer>
#include <map>
#include <memory>
#include <optional>
#include <set>

class QUdpSocket;

namespace tethering {

class DropLog;
class IncomingLinkCap;
class SheddingListener;
class OutgoingManagerLink;
class IncomingManagerLink;

// The manager port, UDP and TCP on one number, and the links to other
// managers' ports: bytes in and out, decoded into commands. Input costs
// bounded work per event-loop turn; links are bounded per address and in
// all; a link that fails is dropped at once.
class ManagerTransport : public QObject {
    Q_OBJECT
public:
    // All three outlive it.
    ManagerTransport(
        const TetheringSettings& settings, DropLog& dropLog, IncomingLinkCap& linkCap, QObject* parent = nullptr);
    ~ManagerTransport() override;

    // Takes the first port of the range free for both UDP and TCP on that
    // address; throws platform::Exception when there is none.
    quint16 open(const QHostAddress& listen);
    // Writes what is queued as far as the sockets take it and closes all.
    void close();
    bool isOpen() const { return udp_ != nullptr; }
    quint16 port() const { return port_; }

    // One command over our kept link to that manager port. A link to a
    // paired manager (Kept) stays open while used; one to a manager not
    // paired with us (Unproven) closes soon when unused and gives way to
    // newer links at the caps; a new link made for a reply to a stranger
    // (OneShot) closes once written. A link takes the kind of its latest use.
    enum class Link { Kept, Unproven, OneShot };
    void sendCommand(const QHostAddress& address, quint16 port, const QByteArray& command, Link kind = Link::Kept);
    void sendDatagram(const QHostAddress& address, quint16 port, const QByteArray& datagram);
    // The pairing with that manager ended: its link is no longer kept.
    void release(const QHostAddress& address, quint16 port);
    // Whether a reply to a manager not paired with us may go to that manager
    // port now: always while a link to it is open; never while the port
    // refused or did not answer our latest links to managers not paired (for
    // a wait that grows with each); else when the caps have room for a link
    // to it. Asked before anything is kept for a request, so that a flood's
    // requests that would be refused cost no more than their reading.
    bool mayDial(const QHostAddress& address, quint16 port, Link kind) const;

    // A paired peer authenticated on that incoming link: it is kept however
    // long it is idle and no longer counts against the cap of links.
    void trustLink(quint64 link);
    bool hasLink(quint64 link) const;

    // What links nobody authenticated hold of commands begun (for reports
    // and tests).
    const BufferBudget& unauthenticatedBudget() const { return *unauthenticated_; }
    // The most bytes that have waited to be written at once on one of our
    // links to a manager not paired with us.
    qint64 peakUnprovenQueuedBytes() const { return peakUnprovenQueued_; }

signals:
    void commandReceived(const tethering::CommandOrigin& origin, const tethering::ManagerCommand& command);

private:
    void onDatagrams();
    // Whether a connection from that address is taken; one refused is
    // closed before a socket is made of it.
    bool admit(const QHostAddress& source);
    void onNewConnection();
    bool makeRoomFor(IncomingManagerLink& asking, qint64 wanted);
    void linkFinished(IncomingManagerLink* link);
    void handlePieces(const CommandOrigin& origin, const QStringList& pieces);
    // Outgoing links: how a destination stands when links are scarce (its
    // port's failures in a row, then paired managers, discovery replies, the
    // rest; less is better), whether a link had its time to connect (or
    // waits for nothing), the link to give way for a newcomer, room for one.
    using Standing = std::pair<int, int>;
    Standing standing(const QHostAddress& address, quint16 port, Link kind) const;
    bool hadItsTime(const OutgoingManagerLink* link, qint64 now) const;
    OutgoingManagerLink* linkGivingWay(
        const QHostAddress& address, bool sameAddress, const Standing& newcomer, qint64 now) const;
    bool roomFor(const QHostAddress& address, quint16 port, Link kind) const;
    bool makeRoomFor(const QHostAddress& address, quint16 port, Link kind);
    void dropLink(OutgoingManagerLink* link);
    void setKind(OutgoingManagerLink* link, Link kind);

    const TetheringSettings& settings_;
    DropLog& dropLog_;
    IncomingLinkCap& linkCap_;
    QUdpSocket* udp_ = nullptr;
    SheddingListener* tcp_ = nullptr;
    quint16 port_ = 0;
    QHash<QString, OutgoingManagerLink*> outLinks_;
    QHash<OutgoingManagerLink*, Link> outKinds_;
    AddressTally outTo_;                   // of outLinks_, per address
    QList<OutgoingManagerLink*> outByUse_; // least recently used first
    DialBackoff unreachable_;              // ports that took no link of ours lately
    // The best standing that lately found the cap of links full, and when.
    struct Full {
        Standing standing;
        qint64 sinceMs;
    };
    mutable std::optional<Full> fullFor_;
    // By id, which grows: in the order they came.
    std::map<quint64, IncomingManagerLink*> inLinks_;
    // Of inLinks_, those no peer authenticated: counted where a link is
    // added, trusted and finished.
    AddressTally untrustedFrom_;
    // Of those, the ones holding bytes against the budget, the most first and
    // the oldest among equals: (-bytes, id).
    std::set<std::pair<qint64, quint64>> untrustedByHeld_;
    std::shared_ptr<ReadPacer> pacer_; // what the incoming links read per turn, together
    // The commands that incoming links nobody authenticated hand on per turn, together.
    std::shared_ptr<ReadPacer> unauthenticatedCommands_;
    std::shared_ptr<BufferBudget> unauthenticated_;
    quint64 lastLinkId_ = 0;
    qint64 peakUnprovenQueued_ = 0;
    // Once links nobody authenticated stop closing (a flood is over), the
    // memory their buffers took goes back to the system.
    QTimer releaseTimer_;
    int closedSinceRelease_ = 0;
    qint64 lastUntrustedCloseMs_ = 0;
};

} // namespace tethering
