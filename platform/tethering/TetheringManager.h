#pragma once

#include "tethering/TetheringInfo.h"
#include "tethering/TetheringSettings.h"

#include <QList>
#include <QObject>
#include <QString>
#include <memory>

namespace tethering {

class TTetheringAppProfile;
class ManagerCore;
class ProfileHost;

// One tethering manager per program: discovers other managers, pairs with
// them (answering or asking a password) and discovers their app profiles.
// It speaks protocol version 1 in both roles, on the main thread's event loop.
//
// Every event is a signal posted to the event loop: it is never emitted from
// inside a call of ours, so a handler may call back into the manager, run a
// nested loop (a wait, a message box) or delete nothing but its own objects.
// Signals with a reference parameter (the password) must be connected
// directly (the default for objects of the main thread).
//
// A new manager is switched off: set its names (and the settings given to
// the constructor), then SetEnabled(true) takes the manager port.
class TTetheringManager : public QObject {
    Q_OBJECT
public:
    explicit TTetheringManager(const TetheringSettings& settings = {}, QObject* parent = nullptr);
    ~TTetheringManager() override; // switches off (announces the shutdown) first

    // GUID in brace form, new for each manager unless set before enabling.
    QString Identifier() const;
    void SetIdentifier(const QString& identifier);
    // Name and Text: never empty, and none of | ~ $ # * \ or a line break
    // (refused with platform::Exception).
    QString ManagerName() const;
    void SetManagerName(const QString& name);
    QString Text() const;
    void SetText(const QString& text);
    // The pass phrase peers must give to pair with us; empty: none asked.
    // A secret: kept in memory only and never logged.
    void SetPassword(const QString& password);
    QString AllowedAdapters() const;

    // Only while switched off.
    void SetSettings(const TetheringSettings& settings);

    // On: takes the manager port (first free pair in the range, else throws
    // platform::Exception), announces itself and opens its profiles' ports.
    // Off: disconnects every profile, announces the shutdown, forgets the
    // pairings and closes the ports. Discovered managers are kept.
    bool Enabled() const;
    void SetEnabled(bool enabled);
    quint16 ManagerPort() const; // 0 while off

    // Asks the configured targets for managers; OnEndManagersDiscovery
    // follows after the window (timeoutMs < 0: the setting). The list of
    // discovered managers starts afresh, and a discovery still under way or
    // not yet reported ends unreported.
    // `targets`, written as the discoveryTargets setting, limits this
    // discovery to those hosts (empty: the setting).
    void DiscoverManagers(int timeoutMs = -1, const QString& targets = {});
    // Managers found by the latest discovery, in the order they answered.
    QList<TTetheringManagerInfo> RemoteManagers() const;
    // Profiles discovered on paired managers (only those sharing one of our
    // profiles' groups), in discovery order.
    QList<TTetheringProfileInfo> RemoteProfiles() const;
    QList<TTetheringManagerInfo> PairedManagers() const;

    // Pairs with a discovered manager: OnRequestManagerPassword when it asks
    // one, then OnPairedToRemote (profile discovery starts by itself) or
    // OnAuthenticationError. Returns false when the manager is off or the
    // record names no manager.
    bool PairManager(const TTetheringManagerInfo& manager);
    // Ends a pairing: tells the peer, disconnects its profiles, forgets its
    // token and profiles; OnUnPairManager follows (also for our own unpair).
    bool UnPairManager(const TTetheringManagerInfo& manager);

    // The most that incoming profile links have held at once since the
    // manager was switched on (input not yet handled, streams being
    // received, answers not yet sent), in bytes: for diagnostics.
    qint64 PeakBufferedBytes() const;
    // The most that links to the manager port nobody has authenticated have
    // held at once of commands begun and not ended, since the manager was
    // switched on, in bytes: for diagnostics.
    qint64 PeakUnauthenticatedBytes() const;
    // The most that has waited at once to be written to one manager nobody
    // has authenticated (replies to its requests), since the manager was
    // switched on, in bytes: for diagnostics.
    qint64 PeakUnauthenticatedQueuedBytes() const;

    // Internal: what the manager's app profiles use of it.
    ProfileHost& profileHost() const;

signals:
    void OnEndManagersDiscovery(const QList<tethering::TTetheringManagerInfo>& remoteManagers);
    // After each profile discovery of a paired manager (reply or window end):
    // the whole RemoteProfiles() list.
    void OnEndProfilesDiscovery(const QList<tethering::TTetheringProfileInfo>& remoteProfiles);
    // A manager announced its start.
    void OnNewManager(const tethering::TTetheringManagerInfo& manager);
    // A pairing succeeded, whichever side asked for it.
    void OnPairedToRemote(const tethering::TTetheringManagerInfo& manager);
    // A manager we pair with asks for a password: set `password` (connect
    // directly). Left empty, the empty password is answered.
    void OnRequestManagerPassword(const QString& remoteIdentifier, QString& password);
    // A pairing failed: our password was refused (client), or a peer gave a
    // wrong one (server).
    void OnAuthenticationError(const tethering::TTetheringManagerInfo& manager);
    // A pairing we asked for got no answer, not even after the retries: the
    // manager does not respond (or its answers do not reach us).
    void OnPairingNotAnswered(const tethering::TTetheringManagerInfo& manager);
    // A pairing ended, whichever side ended it (also a pairing that a peer
    // asked for and that had no profile link for the pairing expiry).
    void OnUnPairManager(const tethering::TTetheringManagerInfo& manager);
    // A manager announced its shutdown (raised even when not paired with it,
    // once per shutdown). While its profiles are connected, the announcement
    // counts only when those links close.
    void OnRemoteManagerShutdown(const QString& managerIdentifier);

private:
    std::unique_ptr<ManagerCore> core_;
};

} // namespace tethering
