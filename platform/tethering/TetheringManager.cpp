/*
 * A public tethering manager that forwards its properties and operations to a ManagerCore it owns,
 * checking arguments first. Malformed identifiers, names and texts throw platform::Exception
 * carrying the value. The identifier and settings can change only while the manager is off.
 * Destroying the manager switches the core off.
 */
#include "tethering/TetheringManager.h"

#include "tethering/ConnectionString.h"
#include "tethering/ManagerCore.h"
#include "tethering/TetheringAppProfile.h"

#include "core/Exception.h"

namespace tethering {

TTetheringManager::TTetheringManager(const TetheringSettings& settings, QObject* parent)
    : QObject(parent)
    , core_(std::make_unique<ManagerCore>(this, settings))
{
    // Registering the three record types lets them travel as arguments of queued signals, which
    // the layer posts through the event loop.
    qRegisterMetaType<TTetheringManagerInfo>();
    qRegisterMetaType<TTetheringProfileInfo>();
    qRegisterMetaType<TRemoteResource>();
}

TTetheringManager::~TTetheringManager() { core_->disable(); }

QString TTetheringManager::Identifier() const { return core_->own().identifier; }

void TTetheringManager::SetIdentifier(const QString& identifier)
{
    // The format is checked before the state, so a malformed identifier is reported as such even
    // while the manager is on.
    if (!isGuid(identifier))
        throw platform::Exception(QStringLiteral("Invalid manager identifier: %1").arg(identifier));
    // Thrown when the core is enabled; the identifier changes only while the manager is off.
    if (core_->isEnabled())
        throw platform::Exception(QStringLiteral("The manager identifier is set while the manager is off"));
    core_->setIdentifier(identifier);
}

QString TTetheringManager::ManagerName() const { return core_->own().name; }

void TTetheringManager::SetManagerName(const QString& name)
{
    if (!isValidTetheringText(name))
        throw platform::Exception(QStringLiteral("Invalid manager name: %1").arg(name));
    core_->setName(name);
}

QString TTetheringManager::Text() const { return core_->own().text; }

void TTetheringManager::SetText(const QString& text)
{
    if (!isValidTetheringText(text))
        throw platform::Exception(QStringLiteral("Invalid manager text: %1").arg(text));
    core_->setText(text);
}

// The password is passed on with no format or enabled check here.
void TTetheringManager::SetPassword(const QString& password) { core_->setPassword(password); }
// Fixed text: "Network" is the only adapter this manager reports.
QString TTetheringManager::AllowedAdapters() const { return QStringLiteral("Network"); }

void TTetheringManager::SetSettings(const TetheringSettings& settings)
{
    // As with the identifier, settings are refused while the core is enabled.
    if (core_->isEnabled())
        throw platform::Exception(QStringLiteral("Tethering settings change while the manager is off"));
    core_->setSettings(settings);
}

bool TTetheringManager::Enabled() const { return core_->isEnabled(); }

void TTetheringManager::SetEnabled(bool enabled)
{
    // Both directions go straight to the core, whatever the current state.
    if (enabled)
        core_->enable();
    else
        core_->disable();
}

quint16 TTetheringManager::ManagerPort() const { return core_->managerPort(); }
void TTetheringManager::DiscoverManagers(int timeoutMs, const QString& targets)
{
    core_->discoverManagers(timeoutMs, targets);
}
QList<TTetheringManagerInfo> TTetheringManager::RemoteManagers() const { return core_->remoteManagers(); }
QList<TTetheringProfileInfo> TTetheringManager::RemoteProfiles() const { return core_->remoteProfiles(); }
QList<TTetheringManagerInfo> TTetheringManager::PairedManagers() const { return core_->pairedManagers(); }
bool TTetheringManager::PairManager(const TTetheringManagerInfo& manager) { return core_->pairManager(manager); }
bool TTetheringManager::UnPairManager(const TTetheringManagerInfo& manager) { return core_->unPairManager(manager); }

ProfileHost& TTetheringManager::profileHost() const { return core_->profileHost(); }

qint64 TTetheringManager::PeakBufferedBytes() const
{
    const auto budget = core_->bufferBudget();
    // The core's budget pointer can be null, in which case the peak reads as 0.
    return budget ? budget->peak() : 0;
}

qint64 TTetheringManager::PeakUnauthenticatedBytes() const { return core_->peakUnauthenticatedBytes(); }
qint64 TTetheringManager::PeakUnauthenticatedQueuedBytes() const { return core_->peakUnauthenticatedQueuedBytes(); }

} // namespace tethering
