#pragma once

#include "tethering/TetheringInfo.h"

#include <QHostAddress>
#include <QString>
#include <memory>
#include <optional>

namespace tethering {

class BufferBudget;
class DropLog;
class IncomingLinkCap;
class ReadPacer;
struct TetheringSettings;

class HostedProfile;

// What an app profile needs of its manager (internal): the manager's state
// and limits, what it knows of its peers, and the list of its profiles.
class ProfileHost {
public:
    virtual ~ProfileHost() = default;

    virtual bool isEnabled() const = 0;
    virtual const TetheringSettings& settings() const = 0;
    virtual QHostAddress listenAddress() const = 0;
    virtual QString ownIdentifier() const = 0;
    // Peers must answer a password challenge.
    virtual bool asksPassword() const = 0;

    virtual bool isPaired(const QString& managerId) const = 0;
    // Profiles of that manager may connect: it is paired, and when we pair
    // as a client, it is one we chose.
    virtual bool acceptsProfilesOf(const QString& managerId) const = 0;
    virtual QHostAddress peerAddress(const QString& managerId) const = 0;
    virtual std::optional<TTetheringProfileInfo> knownProfile(
        const QString& managerId, const QString& profileId) const = 0;
    virtual QString tokenFor(const QString& managerId) const = 0;

    // Incoming links no peer has authenticated yet, in all.
    virtual IncomingLinkCap& linkCap() = 0;
    // The bytes all incoming profile links of this manager may hold.
    virtual std::shared_ptr<BufferBudget> bufferBudget() const = 0;
    // The bytes they may read per event-loop turn, in all.
    virtual std::shared_ptr<ReadPacer> readPacer() const = 0;
    virtual DropLog& dropLog() = 0;

    // A profile connection with that manager ended.
    virtual void profileConnectionClosed(const QString& managerId) = 0;

    // A profile joins the manager (its port opens and closes with the
    // manager's) or leaves it.
    virtual void addProfile(HostedProfile& profile) = 0;
    virtual void removeProfile(HostedProfile& profile) = 0;
};

// What a manager needs of each of its app profiles (internal).
class HostedProfile {
public:
    virtual ~HostedProfile() = default;

    // Opens the port when the profile and the manager are on; throws when
    // none is free.
    virtual void open() = 0;
    // Disconnects every remote profile and closes the port.
    virtual void close() = 0;
    virtual bool isListening() const = 0;
    virtual QString group() const = 0;
    // Our record as the peer that sees us at `host` gets it.
    virtual TTetheringProfileInfo infoWithHost(const QString& host) const = 0;
    // A connection (made or being made) with a profile of that manager.
    virtual bool hasConnectionWith(const QString& managerId) const = 0;
    // The manager was unpaired or shut down.
    virtual void dropManager(const QString& managerId) = 0;
};

} // namespace tethering
