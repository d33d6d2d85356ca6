#include "tethering/TetheringManager.h"

#include "tethering/ConnectionString.h"
#include "tethering/ManagerCore.h"
#include "tethering/TetheringAppProfile.h"

#include "core/Exception.h"

namespace tethering {

TTetheringManager::TTetheringManager(const TetheringSettings& settings, QObject* parent)
    : QObject(parent), core_(std::make_unique<ManagerCore>(this, settings))
{
}

TTetheringManager::~TTetheringManager()
{
    SetEnabled(false);
}

QString TTetheringManager::Identifier() const { return core_->identifier; }
void TTetheringManager::SetIdentifier(const QString& identifier)
{
    if (!isGuid(identifier))
        throw platform::Exception(QStringLiteral("Invalid manager identifier: %1").arg(identifier));
    core_->identifier = identifier;
}
QString TTetheringManager::ManagerName() const { return core_->name; }
void TTetheringManager::SetManagerName(const QString& name)
{
    if (!isValidTetheringText(name))
        throw platform::Exception(QStringLiteral("Invalid manager name: %1").arg(name));
    core_->name = name;
}
QString TTetheringManager::Text() const { return core_->text; }
void TTetheringManager::SetText(const QString& text)
{
    if (!isValidTetheringText(text))
        throw platform::Exception(QStringLiteral("Invalid manager text: %1").arg(text));
    core_->text = text;
}
void TTetheringManager::SetPassword(const QString& password) { core_->password = password; }
bool TTetheringManager::HasPassword() const { return !core_->password.isEmpty(); }
QString TTetheringManager::AllowedAdapters() const { return QStringLiteral("Network"); }
const TetheringSettings& TTetheringManager::Settings() const { return core_->settings; }
void TTetheringManager::SetSettings(const TetheringSettings& settings) { core_->settings = settings; }
bool TTetheringManager::Enabled() const { return core_->enabled; }
void TTetheringManager::SetEnabled(bool enabled) { core_->enabled = enabled; }
quint16 TTetheringManager::ManagerPort() const { return core_->managerPort; }
void TTetheringManager::DiscoverManagers(int) {}
QList<TTetheringManagerInfo> TTetheringManager::RemoteManagers() const { return {}; }
QList<TTetheringProfileInfo> TTetheringManager::RemoteProfiles() const { return {}; }
QList<TTetheringManagerInfo> TTetheringManager::PairedManagers() const { return {}; }
bool TTetheringManager::PairManager(const TTetheringManagerInfo&) { return false; }
bool TTetheringManager::UnPairManager(const TTetheringManagerInfo&) { return false; }
bool TTetheringManager::DiscoverProfiles(const TTetheringManagerInfo&) { return false; }
QList<TTetheringAppProfile*> TTetheringManager::Profiles() const { return core_->profiles; }

} // namespace tethering
