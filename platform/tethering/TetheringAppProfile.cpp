/*
 * A public app profile that checks its arguments and forwards every call to a ProfileCore it owns,
 * built from this object and the manager. The setters throw platform::Exception naming the
 * rejected value before the core sees it. Connects and sends return the core's answer unchanged.
 * join is called on the core at construction and leave at destruction.
 */
#include "tethering/TetheringAppProfile.h"

#include "tethering/ConnectionString.h"
#include "tethering/ProfileCore.h"
#include "tethering/TetheringManager.h"

#include "core/Exception.h"

#include <QIODevice>

namespace tethering {

TTetheringAppProfile::TTetheringAppProfile(TTetheringManager* manager, QObject* parent)
    : QObject(parent)
    , core_(std::make_unique<ProfileCore>(this, manager))
{
    Q_ASSERT(manager);
    core_->join();
}

TTetheringAppProfile::~TTetheringAppProfile() { core_->leave(); }

QString TTetheringAppProfile::Identifier() const { return core_->identifier(); }

void TTetheringAppProfile::SetIdentifier(const QString& identifier)
{
    if (!isGuid(identifier))
        throw platform::Exception(QStringLiteral("Invalid profile identifier: %1").arg(identifier));
    core_->setIdentifier(identifier);
}

QString TTetheringAppProfile::Text() const { return core_->text(); }

void TTetheringAppProfile::SetText(const QString& text)
{
    if (!isValidTetheringText(text))
        throw platform::Exception(QStringLiteral("Invalid profile text: %1").arg(text));
    core_->setText(text);
}

QString TTetheringAppProfile::Group() const { return core_->group(); }

void TTetheringAppProfile::SetGroup(const QString& group)
{
    // Unlike Text, the group is checked with the second argument set.
    if (!isValidTetheringText(group, true))
        throw platform::Exception(QStringLiteral("Invalid profile group: %1").arg(group));
    core_->setGroup(group);
}

bool TTetheringAppProfile::Enabled() const { return core_->isEnabled(); }
void TTetheringAppProfile::SetEnabled(bool enabled) { core_->setEnabled(enabled); }
quint16 TTetheringAppProfile::ProfilePort() const { return core_->port(); }

bool TTetheringAppProfile::Connect(const TTetheringProfileInfo& profile) { return core_->connectTo(profile); }
bool TTetheringAppProfile::Disconnect(const TTetheringProfileInfo& profile) { return core_->disconnectFrom(profile); }
QList<TTetheringProfileInfo> TTetheringAppProfile::ConnectedProfiles() const { return core_->connectedProfiles(); }

bool TTetheringAppProfile::SendString(
    const TTetheringProfileInfo& profile, const QString& description, const QString& text)
{
    // Exactly one of the two pointers is non-null, and that is how the core tells a string send
    // from a stream send.
    return core_->send(profile, description, &text, nullptr);
}

bool TTetheringAppProfile::SendStream(
    const TTetheringProfileInfo& profile, const QString& description, const QByteArray& content)
{
    return core_->send(profile, description, nullptr, &content);
}

bool TTetheringAppProfile::SendStream(
    const TTetheringProfileInfo& profile, const QString& description, QIODevice* stream)
{
    // A null or unreadable device, or one that cannot be positioned at its start, is refused
    // before anything is read; seek(0) also rewinds a device that was already read from.
    if (!stream || !stream->isReadable() || !stream->seek(0))
        return false;
    // The whole device is read into memory and sent through the byte-array overload, which leaves
    // the device positioned at its end.
    const QByteArray content = stream->readAll();
    return SendStream(profile, description, content);
}

} // namespace tethering
