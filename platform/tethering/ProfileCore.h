#pragma once

#include "tethering/TetheringInfo.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQueue>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

class QTcpServer;

namespace tethering {

class TTetheringAppProfile;
class TTetheringManager;
class ManagerCore;
class OutgoingProfileLink;
class IncomingProfileLink;

// The working part of an app profile (internal): its port, and for each
// connected remote profile the two links (ours to it, its to us) and the
// queue of sends.
class ProfileCore : public QObject {
    Q_OBJECT
public:
    ProfileCore(TTetheringAppProfile* owner, TTetheringManager* manager);
    ~ProfileCore() override;

    TTetheringAppProfile* owner;
    QPointer<TTetheringManager> manager;
    QString identifier;
    QString text = QStringLiteral("TetheringAppProfile1");
    QString group;
    bool enabled = true;
    quint16 port = 0;

    ManagerCore* managerCore() const;
    // Opens the port (the manager is on); throws when none is free.
    void open();
    // Disconnects every remote profile and closes the port.
    void close();
    bool isListening() const { return listener_ != nullptr; }
    TTetheringProfileInfo infoWithHost(const QString& host) const;

    bool connectTo(const TTetheringProfileInfo& remote);
    bool disconnectFrom(const TTetheringProfileInfo& remote);
    bool isConnected(const TTetheringProfileInfo& remote) const;
    // A connection (made or being made) with a profile of that manager.
    bool hasConnectionWith(const QString& managerId) const;
    QList<TTetheringProfileInfo> connectedProfiles() const;
    bool send(const TTetheringProfileInfo& remote, const QString& description, const QString* text,
              const QByteArray* content);
    // The manager was unpaired or shut down.
    void dropManager(const QString& managerId);

private:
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
    bool remoteAddress(const TTetheringProfileInfo& remote, QString& host, quint16& port) const;

    QTcpServer* listener_ = nullptr;
    QList<IncomingProfileLink*> pending_;
    std::vector<std::unique_ptr<Connection>> connections_;
};

} // namespace tethering
