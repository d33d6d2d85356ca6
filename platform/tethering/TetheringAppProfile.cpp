#include "tethering/TetheringAppProfile.h"

#include "tethering/ConnectionString.h"
#include "tethering/ManagerCore.h"
#include "tethering/TetheringManager.h"

#include "core/Exception.h"

#include <QIODevice>

namespace tethering {

TTetheringAppProfile::TTetheringAppProfile(TTetheringManager* manager, QObject* parent)
    : QObject(parent), manager_(manager), identifier_(newGuid()), text_(QStringLiteral("TetheringAppProfile1"))
{
    manager_->core_->profiles << this;
}

TTetheringAppProfile::~TTetheringAppProfile()
{
    if (manager_)
        manager_->core_->profiles.removeAll(this);
}

TTetheringManager* TTetheringAppProfile::Manager() const { return manager_; }
QString TTetheringAppProfile::Identifier() const { return identifier_; }
void TTetheringAppProfile::SetIdentifier(const QString& identifier)
{
    if (!isGuid(identifier))
        throw platform::Exception(QStringLiteral("Invalid profile identifier: %1").arg(identifier));
    identifier_ = identifier;
}
QString TTetheringAppProfile::Text() const { return text_; }
void TTetheringAppProfile::SetText(const QString& text)
{
    if (!isValidTetheringText(text))
        throw platform::Exception(QStringLiteral("Invalid profile text: %1").arg(text));
    text_ = text;
}
QString TTetheringAppProfile::Group() const { return group_; }
void TTetheringAppProfile::SetGroup(const QString& group)
{
    if (!isValidTetheringText(group, true))
        throw platform::Exception(QStringLiteral("Invalid profile group: %1").arg(group));
    group_ = group;
}
bool TTetheringAppProfile::Enabled() const { return enabled_; }
void TTetheringAppProfile::SetEnabled(bool enabled) { enabled_ = enabled; }
quint16 TTetheringAppProfile::ProfilePort() const { return 0; }
TTetheringProfileInfo TTetheringAppProfile::Info() const
{
    TTetheringProfileInfo info;
    info.ManagerIdentifier = manager_->Identifier();
    info.ProfileIdentifier = identifier_;
    info.ProfileText = text_;
    info.ProfileGroup = group_;
    return info;
}
bool TTetheringAppProfile::Connect(const TTetheringProfileInfo&) { return false; }
bool TTetheringAppProfile::Disconnect(const TTetheringProfileInfo&) { return false; }
bool TTetheringAppProfile::IsConnected(const TTetheringProfileInfo&) const { return false; }
QList<TTetheringProfileInfo> TTetheringAppProfile::ConnectedProfiles() const { return {}; }
bool TTetheringAppProfile::SendString(const TTetheringProfileInfo&, const QString&, const QString&) { return false; }
bool TTetheringAppProfile::SendStream(const TTetheringProfileInfo&, const QString&, const QByteArray&) { return false; }
bool TTetheringAppProfile::SendStream(const TTetheringProfileInfo& profile, const QString& description,
                                      QIODevice* stream)
{
    if (!stream || !stream->seek(0))
        return false;
    return SendStream(profile, description, stream->readAll());
}

} // namespace tethering
