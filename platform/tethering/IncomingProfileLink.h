#pragma once

#include "tethering/BufferBudget.h"
#include "tethering/LinkDeadlines.h"
#include "tethering/ReadPacer.h"
#include "tethering/TetheringSettings.h"

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QTcpSocket;

namespace tethering {

struct ProfileMessage;

// A link a remote profile opened to our profile port: it greets, connects
// its profile (CON_PROFIL, decided by our side), and then sends requests that
// we answer on the same link. Query requests are answered here; connection
// requests and resources go to the owner as signals. Nothing but CON_PROFIL
// is served before a connection was accepted, and until then the link may
// send only a little.
//
// The link reads a bounded amount per event-loop turn, as its manager's
// pacer allows; a stream's bytes go from the socket straight into a buffer
// that grows as they come, up to the announced length, and is handed over
// whole.
class IncomingProfileLink : public QObject {
    Q_OBJECT
public:
    struct Greeting {
        bool challenge = false; // our manager has a password
        QString ownManagerId;
        std::function<QString(const QString&)> tokens; // pairing token per manager id
    };

    // The lease holds the link's share of its manager's buffer budget; the
    // pacer (may be null) shares out the bytes read per turn; the link's
    // deadlines are kept on the timer shared by the links (`deadlines`).
    IncomingProfileLink(QTcpSocket* socket, Greeting greeting, const TetheringSettings& settings, BufferLease lease,
        std::shared_ptr<ReadPacer> pacer, std::shared_ptr<LinkDeadlines> deadlines, QObject* parent);
    ~IncomingProfileLink() override;

    void start();
    QHostAddress peerAddress() const { return peer_; }
    bool isConnected() const { return !remoteProfileId_.isEmpty(); }
    QString remoteManagerId() const { return remoteManagerId_; }
    QString remoteProfileId() const { return remoteProfileId_; }
    // The link ended because the peer closed it (no error, no limit).
    bool closedByPeer() const { return closedByPeer_; }

    // The answer to connectRequested.
    void acceptConnection(const QString& managerId, const QString& profileId);
    void refuseConnection();
    // Closes without a word; no signal follows.
    void close();

signals:
    void connectRequested(tethering::IncomingProfileLink* link, const QString& managerId, const QString& profileId);
    void reverseRequested(tethering::IncomingProfileLink* link);
    void disconnectRequested(tethering::IncomingProfileLink* link);
    void stringReceived(tethering::IncomingProfileLink* link, const QString& description, const QString& text);
    void streamReceived(tethering::IncomingProfileLink* link, const QString& description, const QByteArray& content);
    // The link ended for another reason than close(): lost, malformed, beyond a limit.
    void failed(tethering::IncomingProfileLink* link, const QString& reason);
    // Input dropped on a link not connected (yet): for the manager's drop
    // log, which sums up floods instead of writing a line each.
    void dropped(const QHostAddress& source, const QString& reason, const QString& detail);

private:
    enum class State {
        Greeting,
        GreetConnectorId,
        GreetAnswer,
        Messages,
        AwaitDecision,
        StreamLength,
        StreamBody,
        Closed
    };

    void onReadyRead();
    void onIdleGap();
    void resume();
    void takeTurn();
    void queueTurn();
    bool readInput();
    bool process();
    bool holdMemory();
    bool takeStructuredMessage(QByteArray& message);
    bool isLoneStreamRequest() const;
    enum class Rest { None, Taken, Pending };
    Rest takeRequestRest();
    void handleMessage(const QByteArray& raw);
    void handleRequest(const ProfileMessage& message);
    void beginStream();
    char* streamSpace(qint64 bytes);
    void takeStreamBytes();
    void finishStream();
    void respond(const QString& name, const QStringList& params = {});
    bool markClosed();
    void drop(const QString& reason, const QString& detail = {});
    void fail(const QString& reason);

    QTcpSocket* socket_;
    QHostAddress peer_;
    Greeting greeting_;
    TetheringSettings settings_;
    State state_ = State::Greeting;
    QByteArray buffer_;
    QString nonce_;
    QString greetedManagerId_;
    QString remoteManagerId_;
    QString remoteProfileId_;
    QString streamDescription_;
    QByteArray streamRequest_; // the stream request answered, while its rest may still come
    qint64 requestEndMs_ = 0;  // when its last byte was read
    qint64 lastReadMs_ = 0;    // when input was last read into the buffer
    qint64 streamLength_ = 0;
    qint64 streamReceived_ = 0;
    QByteArray streamContent_;    // what has come of the stream
    qint64 unconnectedBytes_ = 0; // received before the connection was accepted
    BufferLease lease_;
    std::shared_ptr<ReadPacer> pacer_;
    bool closedByPeer_ = false;
    bool turnQueued_ = false;
    bool awaitingPacer_ = false;
    bool backlog_ = false;         // complete messages left for the next turn
    qsizetype onePieceBytes_ = -1; // the buffer's size when one read brought all of it
    LinkDeadline idleGap_;         // the silence that ends a message
    LinkDeadline stepDeadline_;    // the greeting's step, the awaited request, a stream's progress
};

} // namespace tethering
