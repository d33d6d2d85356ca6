#include "tethering/TetheringAppProfile.h"

#include "tethering/ConnectionString.h"
#include "tethering/ManagerCore.h"
#include "tethering/ProfileCore.h"
#include "tethering/TetheringManager.h"

#include "core/Exception.h"

#include <QIODevice>

namespace tethering {

TTetheringAppProfile::TTetheringAppProfile(TTetheringManager* manager, QObject* parent)
    : QObject(parent), core_(std::make_unique<ProfileCore>(this, manager))
{
    Q_ASSERT(manager);
    if (manager->Enabled())
        core_->open();
    manager->core_->profiles << this;
}

TTetheringAppProfile::~TTetheringAppProfile()
{
    core_->close();
    if (core_->manager)
        core_->manager->core_->profiles.removeAll(this);
}

TTetheringManager* TTetheringAppProfile::Manager() const { return core_->manager; }
QString TTetheringAppProfile::Identifier() const { return core_->identifier; }

void TTetheringAppProfile::SetIdentifier(const QString& identifier)
{
    if (!isGuid(identifier))
        throw platform::Exception(QStringLiteral("Invalid profile identifier: %1").arg(identifier));
    core_->identifier = identifier;
}

QString TTetheringAppProfile::Text() const { return core_->text; }

void TTetheringAppProfile::SetText(const QString& text)
{
    if (!isValidTetheringText(text))
        throw platform::Exception(QStringLiteral("Invalid profile text: %1").arg(text));
    core_->text = text;
}

QString TTetheringAppProfile::Group() const { return core_->group; }

void TTetheringAppProfile::SetGroup(const QString& group)
{
    if (!isValidTetheringText(group, true))
        throw platform::Exception(QStringLiteral("Invalid profile group: %1").arg(group));
    core_->group = group;
}

bool TTetheringAppProfile::Enabled() const { return core_->enabled; }

void TTetheringAppProfile::SetEnabled(bool enabled)
{
    if (enabled == core_->enabled)
        return;
    if (enabled) {
        core_->enabled = true;
        try {
            core_->open();
        } catch (...) {
            core_->enabled = false;
            throw;
        }
    } else {
        core_->enabled = false;
        core_->close();
    }
}

quint16 TTetheringAppProfile::ProfilePort() const { return core_->port; }

TTetheringProfileInfo TTetheringAppProfile::Info() const
{
    return core_->infoWithHost(QStringLiteral("127.0.0.1"));
}

bool TTetheringAppProfile::Connect(const TTetheringProfileInfo& profile) { return core_->connectTo(profile); }
bool TTetheringAppProfile::Disconnect(const TTetheringProfileInfo& profile) { return core_->disconnectFrom(profile); }
bool TTetheringAppProfile::IsConnected(const TTetheringProfileInfo& profile) const { return core_->isConnected(profile); }
QList<TTetheringProfileInfo> TTetheringAppProfile::ConnectedProfiles() const { return core_->connectedProfiles(); }

bool TTetheringAppProfile::SendString(const TTetheringProfileInfo& profile, const QString& description,
                                      const QString& text)
{
    return core_->send(profile, description, &text, nullptr);
}

bool TTetheringAppProfile::SendStream(const TTetheringProfileInfo& profile, const QString& description,
                                      const QByteArray& content)
{
    return core_->send(profile, description, nullptr, &content);
}

bool TTetheringAppProfile::SendStream(const TTetheringProfileInfo& profile, const QString& description,
                                      QIODevice* stream)
{
    if (!stream || !stream->isReadable() || !stream->seek(0))
        return false;
    const QByteArray content = stream->readAll();
    return SendStream(profile, description, content);
}

} // namespace tethering
