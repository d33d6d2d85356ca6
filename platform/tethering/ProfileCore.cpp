/*
 * Runs one app profile's networking. It listens on the first free port in the manager's range and
 * holds each accepted link in pending_ until a connect request from a paired manager's known
 * profile is allowed. For each remote profile it keeps one Connection that pairs the peer's
 * incoming link with our outgoing link. A Connection goes online when our link is established and
 * the other side's connection back is seen, or when the reverse wait runs out. Sends queue per
 * Connection and pump runs them one at a time. teardown is the only way a Connection ends, and
 * owner events always go out through post.
 */
#include "tethering/ProfileCore.h"

#include "tethering/ConnectionString.h"
#include "tethering/DropLog.h"
#include "tethering/IncomingLinkCap.h"
#include "tethering/IncomingProfileLink.h"
#include "tethering/ManagerLinks.h"
#include "tethering/MonotonicClock.h"
#include "tethering/OutgoingProfileLink.h"
#include "tethering/SheddingListener.h"
#include "tethering/TetheringAppProfile.h"
#include "tethering/EventPosting.h"
#include "tethering/TetheringLog.h"
#include "tethering/TetheringManager.h"

#include "core/Exception.h"

#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>

namespace tethering {

// Each instance starts with a fresh GUID as its identifier; setIdentifier can replace it.
ProfileCore::ProfileCore(TTetheringAppProfile* o, TTetheringManager* m)
    : owner_(o)
    , manager_(m)
    , identifier_(newGuid())
{
}

// close tears down every Connection with a goodbye, drops pending links and closes the listener,
// but it does not remove the profile from the manager; leave does that.
ProfileCore::~ProfileCore() { close(); }

// manager_ is a QPointer, so this yields null once the manager is destroyed, and every caller must
// handle null.
ProfileHost* ProfileCore::managerHost() const { return manager_ ? &manager_->profileHost() : nullptr; }

void ProfileCore::join()
{
    // open runs first, so when it throws, addProfile is skipped and the profile has not joined.
    open();
    if (ProfileHost* mgr = managerHost())
        mgr->addProfile(*this);
}

void ProfileCore::leave()
{
    close();
    if (ProfileHost* mgr = managerHost())
        mgr->removeProfile(*this);
}

void ProfileCore::setEnabled(bool enabled)
{
    // An unchanged value is a no-op, so calling setEnabled(true) again does not retry a failed
    // open.
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    if (!enabled) {
        close();
        return;
    }
    // If open throws, the guard puts enabled_ back to false so the profile stays off; on success
    // it is dismissed.
    auto stayOff = qScopeGuard([this] { enabled_ = false; });
    open();
    stayOff.dismiss();
}

void ProfileCore::post(const char* event, std::function<void()> raise) { postEvent(this, event, std::move(raise)); }

// ---------------------------------------------------------------- port

void ProfileCore::open()
{
    ProfileHost* mgr = managerHost();
    // Returns quietly when already listening, disabled, without a manager or while the manager is
    // off, so join on an off manager joins without a port.
    if (listener_ || !enabled_ || !mgr || !mgr->isEnabled())
        return;
    const auto& s = mgr->settings();
    auto* listener = new SheddingListener(this);
    listener->setListenBacklogSize(IncomingLinkCap::kListenBacklog);
    // Connections beyond the caps are shed as they are taken from the
    // queue, before a socket is made of them.
    listener->admit = [this](const QHostAddress& source) {
        // The host is fetched again at admit time because the manager may be gone by then; with no
        // host every connection is refused.
        ProfileHost* host = managerHost();
        return host
            && host->linkCap().admit(source, incomingFrom_.count(source), host->settings().maxIncomingLinksPerAddress,
                "too many profile links from one address", host->dropLog());
    };
    // Tries each port in order and keeps the first that binds. The quint32 counter keeps the loop
    // finite when profilePortLast is 65535. Example: range 2020-2022 with 2020 taken gives port_
    // 2021.
    for (quint32 p = s.profilePortFirst; p <= s.profilePortLast; ++p) {
        if (listener->listen(mgr->listenAddress(), quint16(p))) {
            port_ = quint16(p);
            break;
        }
    }
    // When no port bound, listener_ stays null, so isListening stays false and connectTo refuses.
    if (!listener->isListening()) {
        delete listener;
        throw platform::Exception(
            QStringLiteral("No free tethering profile port in %1-%2").arg(s.profilePortFirst).arg(s.profilePortLast));
    }
    listener_ = listener;
    connect(listener_, &QTcpServer::newConnection, this, &ProfileCore::onNewConnection);
}

void ProfileCore::close()
{
    // teardown erases the front Connection each time, so the loop ends once all are gone.
    while (!connections_.empty())
        teardown(connections_.front().get(), true);
    // Iterates over a copy because dropPending removes entries from pending_.
    const QSet<IncomingProfileLink*> pending = pending_;
    for (IncomingProfileLink* link : pending)
        dropPending(link);
    if (listener_) {
        listener_->close();
        listener_->deleteLater();
        listener_ = nullptr;
    }
    // port_ 0 marks the profile as closed, and infoWithHost then publishes port 0.
    port_ = 0;
}

TTetheringProfileInfo ProfileCore::infoWithHost(const QString& host) const
{
    TTetheringProfileInfo info;
    info.ManagerIdentifier = manager_ ? manager_->Identifier() : QString();
    info.ProfileIdentifier = identifier_;
    info.ProfileText = text_;
    info.ProfileGroup = group_;
    // Publishes exactly one TCP/Network entry, built from the given host and the current port_.
    info.AllowedConnections << TTetheringConnection{
        QStringLiteral("TCP"), QStringLiteral("Network"), ConnectionString{host, port_}.toString()};
    return info;
}

// ---------------------------------------------------------------- lookups

ProfileCore::Connection* ProfileCore::find(const QString& profileId) const
{
    // Linear search returning the first match. connectTo and the accept path reuse an existing
    // entry, so one profile id has one Connection.
    for (const auto& c : connections_) {
        if (c->remote.ProfileIdentifier == profileId)
            return c.get();
    }
    return nullptr;
}

ProfileCore::Connection* ProfileCore::findByLink(const QObject* link) const
{
    for (const auto& c : connections_) {
        // Matches either direction, so handlers of both link types can find their Connection.
        if (c->out == link || c->in == link)
            return c.get();
    }
    return nullptr;
}

bool ProfileCore::hasConnectionWith(const QString& managerId) const
{
    return std::any_of(connections_.cbegin(), connections_.cend(),
        [&](const auto& c) { return c->remote.ManagerIdentifier == managerId; });
}

QList<TTetheringProfileInfo> ProfileCore::connectedProfiles() const
{
    QList<TTetheringProfileInfo> list;
    for (const auto& c : connections_) {
        // Only online connections are listed; ones still waiting for the connection back are left
        // out.
        if (c->online)
            list << c->remote;
    }
    return list;
}

bool ProfileCore::remoteAddress(const TTetheringProfileInfo& remote, QString& host, quint16& portOut) const
{
    ProfileHost* mgr = managerHost();
    // observed is where the manager was actually seen; it is null without a manager or a known
    // address.
    const QHostAddress observed = mgr ? mgr->peerAddress(remote.ManagerIdentifier) : QHostAddress();
    for (const TTetheringConnection& entry : remote.AllowedConnections) {
        // Only TCP over Network entries count, and the first one that parses decides the result.
        if (entry.ProtocolType != QLatin1String("TCP") || entry.AdapterType != QLatin1String("Network"))
            continue;
        const auto cs = parseConnectionString(entry.Connection);
        if (!cs)
            continue;
        // The published host is used only when it is where the manager is.
        QHostAddress published;
        const bool usable = !cs->hostUnknown() && published.setAddress(cs->host) && published == observed;
        host = usable || observed.isNull() ? cs->host : observed.toString();
        portOut = cs->port;
        // Fails only when the published host is unknown and no address was observed.
        return !cs->hostUnknown() || !observed.isNull();
    }
    return false;
}

// ---------------------------------------------------------------- incoming links

void ProfileCore::onNewConnection()
{
    ProfileHost* mgr = managerHost();
    // Drains every queued socket for each signal, since one signal may stand for several.
    while (listener_ && listener_->hasPendingConnections()) {
        QTcpSocket* socket = listener_->nextPendingConnection();
        // With no manager there is no greeting or settings, so each socket is aborted.
        if (!mgr) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        const QHostAddress source = plainAddress(socket->peerAddress());
        IncomingProfileLink::Greeting greeting;
        greeting.challenge = mgr->asksPassword();
        greeting.ownManagerId = mgr->ownIdentifier();
        QPointer<TTetheringManager> m = manager_;
        // The QPointer capture makes the token lookup return an empty string once the manager is
        // gone.
        greeting.tokens = [m](const QString& id) { return m ? m->profileHost().tokenFor(id) : QString(); };
        auto* link = new IncomingProfileLink(socket, greeting, mgr->settings(),
            BufferLease(mgr->bufferBudget(), source), mgr->readPacer(), mgr->linkCap().deadlines(), this);
        // Adoption counts the link in incomingFrom_, which the admit check reads for later
        // connections from the same address.
        adoptIncoming(link);
        // Counted among the links no peer has authenticated until it connects.
        const qint64 acceptedMs = monotonicMs();
        QPointer<ProfileCore> self(this);
        // The cap gets the accept time and a drop callback. The callback checks self and pending_
        // because by then the link may belong to a Connection or be released already.
        mgr->linkCap().add(
            link, [acceptedMs] { return acceptedMs; },
            [self, link] {
                if (self && self->pending_.contains(link))
                    self->dropPending(link);
            });
        // Started only after every signal is connected, so no early signal is lost.
        link->start();
    }
}

void ProfileCore::adoptIncoming(IncomingProfileLink* link)
{
    pending_.insert(link);
    incomingFrom_.add(link->peerAddress());
    connect(link, &IncomingProfileLink::connectRequested, this, &ProfileCore::onConnectRequested);
    connect(link, &IncomingProfileLink::reverseRequested, this, &ProfileCore::onReverseRequested);
    // A peer's goodbye closes without sending ours, and Cause::Peer defers OnDisconnect by the
    // grace.
    connect(link, &IncomingProfileLink::disconnectRequested, this, [this](IncomingProfileLink* l) {
        if (Connection* c = findByLink(l))
            teardown(c, false, Cause::Peer); // the peer closes its own link; no DIS_PROFIL back
    });
    connect(link, &IncomingProfileLink::stringReceived, this,
        [this](IncomingProfileLink* l, const QString& description, const QString& value) {
            TRemoteResource r;
            // Name and Hint both carry the description.
            r.Name = r.Hint = description;
            r.ResType = TResourceType::Data;
            r.StringValue = value;
            received(l, std::move(r));
        });
    connect(link, &IncomingProfileLink::streamReceived, this,
        [this](IncomingProfileLink* l, const QString& description, const QByteArray& content) {
            TRemoteResource r;
            r.Name = r.Hint = description;
            r.ResType = TResourceType::Stream;
            r.StreamValue = content;
            received(l, std::move(r));
        });
    connect(link, &IncomingProfileLink::failed, this,
        [this](IncomingProfileLink* l, const QString&) { onIncomingFailed(l); });
    connect(link, &IncomingProfileLink::dropped, this,
        [this](const QHostAddress& source, const QString& reason, const QString& detail) {
            if (ProfileHost* mgr = managerHost())
                mgr->dropLog().drop(source, reason, detail);
        });
}

void ProfileCore::onIncomingFailed(IncomingProfileLink* link)
{
    Connection* c = findByLink(link);
    // A link with no Connection is still pending and is simply dropped.
    if (!c)
        return dropPending(link);
    const ProfileHost* mgr = managerHost();
    // Any failure other than the peer closing an online Connection's incoming link ends the whole
    // Connection.
    if (!c->online || !link->closedByPeer() || !mgr) {
        teardown(c, true, Cause::Peer);
        return;
    }
    // A peer whose request timed out closes its link and connects again.
    releaseIncoming(c->in);
    // Keeps the Connection without an incoming link. If the peer does not connect again before
    // relinkTimer fires, the handler from addConnection tears it down.
    c->in = nullptr;
    c->relinkTimer.start(mgr->settings().connectTimeoutMs);
}

void ProfileCore::dropPending(IncomingProfileLink* link)
{
    if (ProfileHost* mgr = managerHost())
        mgr->linkCap().remove(link);
    pending_.remove(link);
    releaseIncoming(link);
}

void ProfileCore::releaseIncoming(IncomingProfileLink* link)
{
    // Must balance the count from adoptIncoming. Cutting signals first keeps late signals of a
    // closing link from reaching this.
    incomingFrom_.remove(link->peerAddress());
    link->disconnect(this);
    link->close();
    link->deleteLater();
}

void ProfileCore::onConnectRequested(IncomingProfileLink* link, const QString& managerId, const QString& profileId)
{
    ProfileHost* mgr = managerHost();
    // Only a paired manager's known profile, from where that manager is, and
    // not in place of a link of that profile that is still open.
    const auto known = mgr ? mgr->knownProfile(managerId, profileId) : std::nullopt;
    const Connection* existing = find(profileId);
    if (!mgr || !mgr->isEnabled() || !mgr->acceptsProfilesOf(managerId)
        || mgr->peerAddress(managerId) != link->peerAddress() || !known
        || (existing && existing->in && existing->in != link)) {
        if (mgr)
            mgr->dropLog().drop(link->peerAddress(),
                QStringLiteral("profile connection refused (not a paired manager's known profile)"));
        link->refuseConnection();
        return;
    }
    // The link may be deleted before the queued call runs, so it is held by a QPointer.
    QPointer<IncomingProfileLink> guard(link);
    QPointer<TTetheringAppProfile> self(owner_);
    const TTetheringProfileInfo info = *known;
    // Queued, so the owner's handler runs from the event loop, after the link's signal has
    // returned.
    QMetaObject::invokeMethod(
        this,
        [this, guard, self, info] {
            bool allow = true;
            try {
                emit owner_->OnBeforeConnectProfile(info, allow);
            } catch (...) {
                // If the handler destroyed the owner, nothing more is touched.
                if (!self)
                    return;
                qCWarning(lcTethering) << "Handler of before a profile connects failed; refused";
                allow = false;
            }
            if (!self || !guard)
                return;
            // Checked again because the manager, its pairing or the Connection may have changed
            // while the handler ran.
            ProfileHost* current = managerHost();
            const Connection* now = find(info.ProfileIdentifier);
            if (!allow || !current || !current->acceptsProfilesOf(info.ManagerIdentifier)
                || (now && now->in && now->in != guard.data())) {
                guard->refuseConnection();
                return;
            }
            IncomingProfileLink* l = guard.data();
            // Closed meanwhile to make room for others: gone but not yet deleted.
            if (!pending_.contains(l) && !(now && now->in == l))
                return;
            // Accepted links leave the cap's count of links not yet authenticated.
            current->linkCap().remove(l);
            pending_.remove(l);
            Connection* c = find(info.ProfileIdentifier);
            if (!c)
                c = &addConnection(info);
            // A peer connecting again after a response timeout stops the relink countdown.
            c->relinkTimer.stop();
            // A newer incoming link of the same profile replaces the older one.
            if (c->in && c->in != l)
                releaseIncoming(c->in);
            c->in = l;
            l->acceptConnection(info.ManagerIdentifier, info.ProfileIdentifier);
        },
        Qt::QueuedConnection);
}

void ProfileCore::onReverseRequested(IncomingProfileLink* link)
{
    Connection* c = findByLink(link);
    // A request on a still pending link is ignored.
    if (!c)
        return;
    // When we initiated, the peer's REV_PROFIL means its connection back is done. If our link is
    // not established yet, the established handler sees reverseSeen.
    if (c->initiatedByUs) {
        // The peer's connection back is complete: we may speak now.
        c->reverseSeen = true;
        if (c->out && c->out->isEstablished() && !c->online) {
            c->out->peerCaughtUp(); // it has read our REV_PROFIL
            goOnline(*c);
        }
        return;
    }
    // When the peer initiated, we open our link back in ConnectBack mode, and only when none
    // exists.
    if (!c->out)
        startOutgoing(*c, true);
}

// ---------------------------------------------------------------- outgoing links

bool ProfileCore::connectTo(const TTetheringProfileInfo& remote)
{
    ProfileHost* mgr = managerHost();
    // A listener is required so the peer's connection back can reach us.
    if (!mgr || !mgr->isEnabled() || !listener_ || !mgr->isPaired(remote.ManagerIdentifier))
        return false;
    const auto known = mgr->knownProfile(remote.ManagerIdentifier, remote.ProfileIdentifier);
    if (!known)
        return false;
    // An existing Connection counts as success, and no second link is opened.
    if (find(remote.ProfileIdentifier))
        return true;
    QString host;
    quint16 remotePort = 0;
    // The address is checked before a Connection is created, so a failure leaves nothing behind.
    if (!remoteAddress(*known, host, remotePort))
        return false;
    Connection& c = addConnection(*known);
    c.initiatedByUs = true;
    startOutgoing(c, false);
    return true;
}

ProfileCore::Connection& ProfileCore::addConnection(const TTetheringProfileInfo& remote)
{
    // Held by unique_ptr so the Connection's address stays stable for lambdas capturing it while
    // the vector grows.
    connections_.push_back(std::make_unique<Connection>());
    Connection* c = connections_.back().get();
    c->remote = remote;
    c->reverseTimer.setSingleShot(true);
    c->relinkTimer.setSingleShot(true);
    connect(&c->relinkTimer, &QTimer::timeout, this, [this, c] {
        qCInfo(lcTethering) << "Profile" << peerText(c->remote.ProfileText) << "did not connect again";
        teardown(c, true, Cause::Peer);
    });
    return *c;
}

void ProfileCore::startOutgoing(Connection& c, bool connectBack)
{
    ProfileHost* mgr = managerHost();
    QString host;
    quint16 remotePort = 0;
    // With no usable address the new Connection is torn down with a goodbye, as a local cause.
    if (!mgr || !remoteAddress(c.remote, host, remotePort)) {
        teardown(&c, true);
        return;
    }
    OutgoingProfileLink::Identity id{mgr->ownIdentifier(), identifier_, c.remote.ManagerIdentifier};
    QPointer<TTetheringManager> m = manager_;
    auto tokens = [m](const QString& managerId) { return m ? m->profileHost().tokenFor(managerId) : QString(); };
    auto* link = new OutgoingProfileLink(
        connectBack ? OutgoingProfileLink::Mode::ConnectBack : OutgoingProfileLink::Mode::Initiator, host, remotePort,
        id, tokens, mgr->settings(), this);
    // c.out is set before start so findByLink can match this link in its signals.
    c.out = link;
    const int reverseWait = mgr->settings().reverseConnectionWaitMs;
    connect(link, &OutgoingProfileLink::established, this, [this, link, connectBack, reverseWait] {
        Connection* conn = findByLink(link);
        if (!conn)
            return;
        // Goes online at once when connecting back or when REV_PROFIL already arrived; otherwise
        // it waits reverseWait and then goes on anyway.
        if (connectBack || conn->reverseSeen) {
            goOnline(*conn);
            pump(*conn); // a link opened again goes on with the queue
            return;
        }
        conn->reverseTimer.callOnTimeout(this, [this, link] {
            if (Connection* late = findByLink(link)) {
                qCWarning(lcTethering) << "No connection back from" << peerText(late->remote.ProfileText)
                                       << "- going on";
                goOnline(*late);
            }
        });
        conn->reverseTimer.start(reverseWait);
    });
    connect(link, &OutgoingProfileLink::jobFinished, this, [this, link](bool ok) {
        if (Connection* conn = findByLink(link))
            onJobFinished(*conn, ok);
    });
    connect(link, &OutgoingProfileLink::failed, this, [this, link](const QString&) { onOutgoingFailed(link); });
    link->start();
}

// A request without an answer in time leaves the link out of step: it is
// closed and opened again, once; the connection goes on with the queue.
void ProfileCore::onOutgoingFailed(OutgoingProfileLink* link)
{
    Connection* conn = findByLink(link);
    if (!conn)
        return;
    // Only a timed-out request on an online Connection reopens the link, and only once until a
    // send succeeds again.
    if (!link->timedOut() || !conn->online || conn->reconnects >= 1) {
        teardown(conn, true, Cause::Peer);
        return;
    }
    ++conn->reconnects;
    qCInfo(lcTethering) << "No answer in time from" << peerText(conn->remote.ProfileText)
                        << "- its link is opened again";
    // The old link's signals are cut before it is deleted, so its failure cannot re-enter here.
    conn->out->disconnect(this);
    conn->out->deleteLater();
    conn->out = nullptr;
    // Reopens in the same mode: Initiator if we started the Connection, ConnectBack otherwise.
    startOutgoing(*conn, !conn->initiatedByUs);
}

void ProfileCore::goOnline(Connection& c)
{
    // Idempotent, so the reverse timeout and REV_PROFIL can both call it.
    if (c.online)
        return;
    c.online = true;
    c.reverseTimer.stop();
    const TTetheringProfileInfo remote = c.remote;
    // remote is copied because the Connection may be gone when the event is raised.
    post("profile connected", [this, remote] { emit owner_->OnAfterConnectProfile(remote); });
    pump(c);
}

// ---------------------------------------------------------------- sending

bool ProfileCore::send(
    const TTetheringProfileInfo& remote, const QString& description, const QString* value, const QByteArray* content)
{
    ProfileHost* mgr = managerHost();
    Connection* c = find(remote.ProfileIdentifier);
    // The profile must be connected and also belong to the given manager.
    if (!mgr || !c || c->remote.ManagerIdentifier != remote.ManagerIdentifier)
        return false;
    // A description that is empty or ends in "\" does not survive the message form.
    if (description.isEmpty() || description.endsWith(QLatin1Char('\\')))
        return false;
    Job job;
    job.description = description;
    if (value) {
        // The limit is in UTF-8 bytes; for example, "é" counts as 2 bytes.
        if (value->toUtf8().size() > mgr->settings().maxSendStringBytes) {
            qCWarning(lcTethering) << "String" << description << "too long to send as a string; send it as a stream";
            return false;
        }
        job.text = *value;
    } else {
        // With value null, content must be non-null.
        if (content->size() > std::numeric_limits<qint32>::max())
            return false;
        job.stream = true;
        job.content = *content;
    }
    // Queued even while not online; pump starts the job once the Connection is online and the link
    // is free.
    c->queue.enqueue(std::move(job));
    pump(*c);
    return true;
}

void ProfileCore::pump(Connection& c)
{
    // Runs at most one job per Connection, and only on an established, idle outgoing link.
    if (!c.online || c.jobRunning || c.queue.isEmpty() || !c.out || !c.out->isEstablished() || c.out->isBusy())
        return;
    // The job stays at the head until it finishes, so a teardown meanwhile reports it as failed.
    const Job& job = c.queue.head();
    c.jobRunning = true;
    if (job.stream)
        c.out->sendStream(job.description, job.content);
    else
        c.out->sendString(job.description, job.text);
}

void ProfileCore::onJobFinished(Connection& c, bool ok)
{
    // A finish with no running job is ignored.
    if (!c.jobRunning || c.queue.isEmpty())
        return;
    const Job job = c.queue.dequeue();
    c.jobRunning = false;
    // A successful send resets reconnects, so a later timeout may reopen the link once more.
    if (ok)
        c.reconnects = 0;
    const TTetheringProfileInfo remote = c.remote;
    post("send finished",
        [this, remote, description = job.description, ok] { emit owner_->OnSendFinished(remote, description, ok); });
    pump(c);
}

void ProfileCore::received(IncomingProfileLink* link, TRemoteResource resource)
{
    Connection* c = findByLink(link);
    // Resources arriving on a pending link are dropped.
    if (!c)
        return;
    resource.Profile = c->remote;
    post("resource received", [this, resource = std::move(resource)] { emit owner_->OnResourceReceived(resource); });
}

// ---------------------------------------------------------------- ending

bool ProfileCore::disconnectFrom(const TTetheringProfileInfo& remote)
{
    Connection* c = find(remote.ProfileIdentifier);
    if (!c)
        return false;
    teardown(c, true);
    return true;
}

void ProfileCore::dropManager(const QString& managerId)
{
    // Searches again after each teardown because erasing invalidates iterators.
    for (;;) {
        auto it = std::find_if(connections_.begin(), connections_.end(),
            [&](const auto& c) { return c->remote.ManagerIdentifier == managerId; });
        if (it == connections_.end())
            return;
        teardown(it->get(), true);
    }
}

void ProfileCore::teardown(Connection* c, bool sayGoodbye, Cause cause)
{
    auto it = std::find_if(connections_.begin(), connections_.end(), [c](const auto& p) { return p.get() == c; });
    // A Connection already removed makes this a no-op, so repeated calls are harmless.
    if (it == connections_.end())
        return;
    std::unique_ptr<Connection> owned = std::move(*it);
    // Removed from connections_ before the links close, so lookups from handlers during the close
    // no longer find it.
    connections_.erase(it);
    owned->reverseTimer.stop();
    owned->relinkTimer.stop();
    if (owned->out) {
        owned->out->disconnect(this);
        // sayGoodbye closes gracefully; otherwise the link is aborted.
        if (sayGoodbye)
            owned->out->disconnectGracefully();
        else
            owned->out->abort();
        owned->out->deleteLater();
    }
    if (owned->in)
        releaseIncoming(owned->in);
    const TTetheringProfileInfo remote = owned->remote;
    // Every queued job, including one still running, is reported as failed.
    for (const Job& job : std::as_const(owned->queue)) {
        post("send finished",
            [this, remote, description = job.description] { emit owner_->OnSendFinished(remote, description, false); });
    }
    ProfileHost* mgr = managerHost();
    if (mgr)
        mgr->profileConnectionClosed(remote.ManagerIdentifier);
    // A grace applies only to peer-caused endings with a manager; a grace of 0 or less reports at
    // once.
    const int grace = cause == Cause::Peer && mgr ? mgr->settings().peerDisconnectGraceMs : 0;
    if (grace <= 0) {
        post("disconnected", [this, remote] { emit owner_->OnDisconnect(remote); });
        return;
    }
    // Bound to this as context, so the report is dropped if the core is destroyed during the
    // grace.
    QTimer::singleShot(
        grace, this, [this, remote] { post("disconnected", [this, remote] { emit owner_->OnDisconnect(remote); }); });
}

} // namespace tethering
