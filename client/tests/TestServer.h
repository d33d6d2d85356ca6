#pragma once

#include "tethering/ExchangeConstants.h"
#include "tethering/TetheringInfo.h"
#include "tethering/TetheringSettings.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <memory>

namespace tethering {
class TTetheringAppProfile;
class TTetheringManager;
} // namespace tethering

// A bare instrument server in the test's own process, on the tethering
// layer: it announces itself, asks the pass phrase, offers one profile and
// records what the client sends. The test drives its endings.
class TestServer : public QObject {
    Q_OBJECT
public:
    struct Options {
        QString text = QStringLiteral("Lab North");
        QString managerName = tethering::ExchangeConstants::defaults().serverManagerName;
        bool oneClientOnly = false;
    };

    TestServer(const tethering::TetheringSettings& settings, const Options& options);
    ~TestServer() override;

    QString identifier() const;
    tethering::TTetheringManager* manager() const { return manager_; }
    tethering::TTetheringAppProfile* profile() const { return profile_; }

    // Resources received, as (name, text) in arrival order.
    const QList<QPair<QString, QString>>& received() const { return received_; }
    // The same with their raw values.
    const QList<tethering::TRemoteResource>& receivedResources() const { return resources_; }
    // Names of the resources received, in arrival order.
    QStringList receivedNames() const;
    // Sends a string or a stream to every connected client.
    void sendString(const QString& name, const QString& value);
    void sendStream(const QString& name, const QByteArray& content);
    // Client profiles connected to ours.
    const QList<tethering::TTetheringProfileInfo>& clients() const { return clients_; }

    // Sends "ServerReset", waits for its acknowledgement, then disconnects.
    void resetConnection();
    void disconnectClients();
    void unpairClients();
    void shutDown();

private:
    tethering::TTetheringManager* manager_;
    tethering::TTetheringAppProfile* profile_;
    QList<QPair<QString, QString>> received_;
    QList<tethering::TRemoteResource> resources_;
    QList<tethering::TTetheringProfileInfo> clients_;
};
