#pragma once

#include "tethering/BufferBudget.h"
#include "tethering/TetheringSettings.h"

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

class QTcpSocket;

namespace tethering {

struct ProfileMessage;

// A link a remote profile opened to our profile port: it greets, connects
// its profile (CON_PROFIL, decided by our side), and then sends requests that
// we answer on the same link. Query requests are answered here; connection
// requests and resources go to the owner as signals. Nothing but CON_PROFIL
// is served before a connection was accepted.
class IncomingProfileLink : public QObject {
    Q_OBJECT
public:
    struct Greeting {
        bool challenge = false;        // our manager has a password
        QString ownManagerId;
        std::function<QString(const QString&)> tokens; // pairing token per manager id
    };

    // The lease holds the link's share of its manager's buffer budget.
    IncomingProfileLink(QTcpSocket* socket, Greeting greeting, const TetheringSettings& settings, BufferLease lease,
                        QObject* parent);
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

private:
    enum class State { Greeting, GreetConnectorId, GreetAnswer, Messages, AwaitDecision, StreamLength, StreamBody, Closed };

    void onReadyRead();
    void onIdleGap();
    void process();
    bool holdMemory();
    bool takeStructuredMessage(QByteArray& message);
    void handleMessage(const QByteArray& raw);
    void handleRequest(const ProfileMessage& message);
    void readStream();
    void respond(const QString& name, const QStringList& params = {});
    bool markClosed();
    void fail(const QString& reason);

    QTcpSocket* socket_;
    QHostAddress peer_;
    Greeting greeting_;
    TetheringSettings settings_;
    State state_ = State::Greeting;
    QByteArray buffer_;
    QTimer idleTimer_;
    QTimer stepTimer_;
    QString nonce_;
    QString greetedManagerId_;
    QString remoteManagerId_;
    QString remoteProfileId_;
    QString streamDescription_;
    qint64 streamLength_ = 0;
    QByteArray streamContent_;
    BufferLease lease_;
    bool closedByPeer_ = false;
    bool turnQueued_ = false;
};

} // namespace tethering
