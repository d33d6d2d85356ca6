#pragma once

#include "tethering/TetheringInfo.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <memory>

class QIODevice;

namespace tethering {

class TTetheringManager;
class ProfileCore;

// An app profile of a manager: connects to remote profiles (both ways, as
// version 1 requires) and exchanges named string and stream resources.
//
// Connect, Disconnect and the sends return at once; their outcome arrives as
// signals posted to the event loop, like every event of the layer. Sends to
// one remote profile go out in call order, one at a time; a send made while
// the connection is still being made waits for it.
//
// The profile is created switched on; it opens its port when its manager is
// switched on. Text and Group are set before the manager is switched on.
class TTetheringAppProfile : public QObject {
    Q_OBJECT
public:
    explicit TTetheringAppProfile(TTetheringManager* manager, QObject* parent = nullptr);
    ~TTetheringAppProfile() override;

    QString Identifier() const;
    void SetIdentifier(const QString& identifier);
    // Text: never empty; Text and Group: none of | ~ $ # * \ or a line break.
    QString Text() const;
    void SetText(const QString& text);
    // Profiles of different groups do not see each other.
    QString Group() const;
    void SetGroup(const QString& group);
    // Off: disconnects every connected profile, closes the port and hides the
    // profile from profile discovery.
    bool Enabled() const;
    void SetEnabled(bool enabled);
    quint16 ProfilePort() const; // 0 while closed

    // Starts connecting to a discovered profile of a paired manager. False
    // when that is impossible now (off, not paired, unknown profile);
    // otherwise OnAfterConnectProfile follows, or OnDisconnect if it fails.
    bool Connect(const TTetheringProfileInfo& profile);
    // Ends the connection: tells the peer, closes both links, OnDisconnect
    // follows. False when not connected.
    bool Disconnect(const TTetheringProfileInfo& profile);
    // Remote profiles connected both ways.
    QList<TTetheringProfileInfo> ConnectedProfiles() const;

    // Sends a named string (description non-empty, not ending in "\", text at
    // most maxSendStringBytes of UTF-8). False when refused at once;
    // OnSendFinished tells the outcome.
    bool SendString(const TTetheringProfileInfo& profile, const QString& description, const QString& text);
    // Sends a named stream: the whole content.
    bool SendStream(const TTetheringProfileInfo& profile, const QString& description, const QByteArray& content);
    // The whole device from its start.
    bool SendStream(const TTetheringProfileInfo& profile, const QString& description, QIODevice* stream);

signals:
    // A remote profile connects to us: leave `allowConnect` true to accept
    // (connect directly).
    void OnBeforeConnectProfile(const tethering::TTetheringProfileInfo& profile, bool& allowConnect);
    // The connection with a remote profile works both ways.
    void OnAfterConnectProfile(const tethering::TTetheringProfileInfo& profile);
    // A connection ended (by either side, or the link was lost), or a Connect failed.
    void OnDisconnect(const tethering::TTetheringProfileInfo& profile);
    void OnResourceReceived(const tethering::TRemoteResource& resource);
    // Outcome of a SendString or SendStream: ok once the peer acknowledged it.
    void OnSendFinished(const tethering::TTetheringProfileInfo& profile, const QString& description, bool ok);

private:
    std::unique_ptr<ProfileCore> core_;
};

} // namespace tethering
