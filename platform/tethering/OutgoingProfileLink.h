#pragma once

#include "tethering/TetheringSettings.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

class QTcpSocket;

namespace tethering {

// Our link to a remote profile's port: we write requests, the peer answers
// on the same link. It greets, connects our profile (CON_PROFIL), then asks
// for the connection back (Initiator) or completes one (ConnectBack), and then
// carries one string or stream request at a time.
class OutgoingProfileLink : public QObject {
    Q_OBJECT
public:
    enum class Mode { Initiator, ConnectBack };
    struct Identity {
        QString ownManagerId;
        QString ownProfileId;
        QString remoteManagerId;
    };
    using TokenLookup = std::function<QString(const QString& managerId)>;

    OutgoingProfileLink(Mode mode, const QString& host, quint16 port, Identity identity, TokenLookup tokens,
        const TetheringSettings& settings, QObject* parent);
    ~OutgoingProfileLink() override;

    void start();
    bool isEstablished() const { return state_ == State::Ready || isBusy(); }
    bool isBusy() const;
    // The link failed because an awaited answer did not come in time.
    bool timedOut() const { return timedOut_; }

    // One request at a time, once established; jobFinished follows.
    void sendString(const QString& description, const QString& text);
    void sendStream(const QString& description, const QByteArray& content);
    // The peer has answered our last message without response in its own
    // way (its connection back follows our REV_PROFIL): it has read that
    // message alone, and the next may go at once.
    void peerCaughtUp() { quietUntil_ = QDeadlineTimer(); }

    // DIS_PROFIL, then close. No signal follows.
    void disconnectGracefully();
    // Close without a word. No signal follows.
    void abort();

signals:
    // Initiator: CON_PROFIL accepted and REV_PROFIL written. ConnectBack: the
    // whole connection back done, REV_PROFIL written.
    void established();
    // The link cannot go on (connect, greeting, refusal, timeout, loss).
    void failed(const QString& reason);
    void jobFinished(bool ok);

private:
    enum class State {
        Idle,
        Connecting,
        GreetFirst,
        GreetAcceptorId,
        GreetResult,
        ConProfil,
        ConRetryWait,
        GetAction,
        GetResources,
        Ready,
        QuietWait,
        AwaitString,
        AwaitStreamOk,
        AwaitStreamCount,
        Closed
    };

    void onConnected();
    void onReadyRead();
    void onIdleGap();
    void complete(const QByteArray& message);
    void handleGreeting(const QByteArray& message);
    void handleResponse(const QByteArray& message);
    void await(State state, QList<QByteArray> exact, int timeoutMs);
    void writeMessage(const QByteArray& bytes, bool answered);
    void whenQuiet(std::function<void()> step);
    void sendConProfil();
    void finishJob(bool ok);
    void fail(const QString& reason);
    void closeSocket(bool graceful);

    Mode mode_;
    QString host_;
    quint16 port_;
    Identity id_;
    TokenLookup tokens_;
    TetheringSettings settings_;
    QTcpSocket* socket_ = nullptr;
    State state_ = State::Idle;
    QByteArray buffer_;
    QList<QByteArray> exact_;
    QTimer responseTimer_;
    QTimer idleTimer_;
    QDeadlineTimer quietUntil_;
    int conRetries_ = 0;
    bool timedOut_ = false;
    QString greetingNonce_;
    QString jobDescription_;
    QByteArray jobContent_;
};

} // namespace tethering
