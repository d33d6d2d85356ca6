#pragma once

#include "tethering/AddressTally.h"
#include "tethering/ProfileHost.h"
#include "tethering/TetheringInfo.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQueue>
#include <QSet>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

class QTcpServer;

namespace tethering {

class TTetheringAppProfile;
class TTetheringManager;
class OutgoingProfileLink;
class IncomingProfileLink;

// The working part of an app profile (internal): its port, and for each
// connected remote profile the two links (ours to it, its to us) and the
// queue of sends. It reaches its manager through the ProfileHost interface
// only, and the manager reaches it through HostedProfile.
class ProfileCore final : public QObject, private HostedProfile {
    Q_OBJECT
public:
    ProfileCore(TTetheringAppProfile* owner, TTetheringManager* manager);
    ~ProfileCore() override;

    // Joins the manager's profiles, opening the port when the manager is on
    // (throws when none is free: then it has not joined); leaves them again,
    // closing the port.
    void join();
    void leave();

    QString identifier() const { return identifier_; }
    void setIdentifier(const QString& identifier) { identifier_ = identifier; }
    QString text() const { return text_; }
    void setText(const QString& text) { text_ = text; }
    QString group() const override { return group_; }
    void setGroup(const QString& group) { group_ = group; }
    bool isEnabled() const { return enabled_; }
    // On: opens the port when the manager is on (throws when none is free,
    // and stays off); off: disconnects everything and closes the port.
    void setEnabled(bool enabled);
    quint16 port() const { return port_; } // 0 while closed
    TTetheringProfileInfo infoWithHost(const QString& host) const override;

    bool connectTo(const TTetheringProfileInfo& remote);
    bool disconnectFrom(const TTetheringProfileInfo& remote);
    QList<TTetheringProfileInfo> connectedProfiles() const;
    bool send(const TTetheringProfileInfo& remote, const QString& description, const QString* text,
        const QByteArray* content);

private:
    // HostedProfile
    void open() override;
    void close() override;
    bool isListening() const override { return listener_ != nullptr; }
    bool hasConnectionWith(const QString& managerId) const override;
    void dropManager(const QString& managerId) override;

    // The manager's side, while the manager exists.
    ProfileHost* managerHost() const;

    struct Job {
        QString description;
        bool stream = false;
        QString text;
        QByteArray content;
    };
    struct Connection {
        TTetheringProfileInfo remote;
        bool initiatedByUs = false;
        bool reverseSeen = false;
        bool online = false;
        OutgoingProfileLink* out = nullptr;
        IncomingProfileLink* in = nullptr;
        QTimer reverseTimer;
        // The peer's link closed without a goodbye: it may connect again
        // (after a response timeout) before this runs out.
        QTimer relinkTimer;
        int reconnects = 0; // our link opened again after a response timeout
        QQueue<Job> queue;
        bool jobRunning = false;
    };

    void post(const char* event, std::function<void()> raise);
    Connection* find(const QString& profileId) const;
    Connection* findByLink(const QObject* link) const;
    void onNewConnection();
    void adoptIncoming(IncomingProfileLink* link);
    void onConnectRequested(IncomingProfileLink* link, const QString& managerId, const QString& profileId);
    void onReverseRequested(IncomingProfileLink* link);
    Connection& addConnection(const TTetheringProfileInfo& remote);
    void startOutgoing(Connection& c, bool connectBack);
    void onOutgoingFailed(OutgoingProfileLink* link);
    void onIncomingFailed(IncomingProfileLink* link);
    void goOnline(Connection& c);
    void pump(Connection& c);
    void onJobFinished(Connection& c, bool ok);
    // The peer's doing (its DIS_PROFIL, a lost link): reported after the grace.
    enum class Cause { Local, Peer };
    void teardown(Connection* c, bool sayGoodbye, Cause cause = Cause::Local);
    void received(IncomingProfileLink* link, TRemoteResource resource);
    void dropPending(IncomingProfileLink* link);
    // Closes an incoming link taken from pending_ or a connection.
    void releaseIncoming(IncomingProfileLink* link);
    bool remoteAddress(const TTetheringProfileInfo& remote, QString& host, quint16& port) const;

    TTetheringAppProfile* owner_;
    QPointer<TTetheringManager> manager_;
    QString identifier_;
    QString text_ = QStringLiteral("TetheringAppProfile1");
    QString group_;
    bool enabled_ = true;
    quint16 port_ = 0;
    QTcpServer* listener_ = nullptr;
    QSet<IncomingProfileLink*> pending_;
    // The incoming links, pending or of a connection, from each address:
    // counted in adoptIncoming and releaseIncoming.
    AddressTally incomingFrom_;
    std::vector<std::unique_ptr<Connection>> connections_;
};

} // namespace tethering
