#pragma once

#include "sim/InstrumentState.h"
#include "sim/ServerOptions.h"

#include "tethering/DropLog.h"
#include "tethering/TetheringInfo.h"

#include <QHash>
#include <QObject>
#include <QTimer>

namespace tethering {
class TTetheringManager;
class TTetheringAppProfile;
} // namespace tethering

namespace sim {

// The simulated instrument server: a tethering manager under the server
// manager name that asks for the pass phrase, one app profile in the profile
// group, and the instrument's answers to every request of the client.
class InstrumentServer : public QObject {
    Q_OBJECT
public:
    explicit InstrumentServer(const ServerOptions& options, QObject* parent = nullptr);
    ~InstrumentServer() override;

    // Switches the manager on (throws platform::Exception when no port is free).
    void start();
    // Switches the manager off: profiles disconnected, shutdown announced.
    void shutdown();
    bool isRunning() const;

    void setOneClient(bool on);
    bool oneClient() const { return options_.oneClient; }
    // Tells each client "ServerReset", then ends its pairing.
    void resetClients();
    void unpairClients();
    // A new alarm on each instrument a client views (instrument 1 while no
    // client is connected), sent to the clients.
    void raiseAlarm();
    QString statusText() const;

    tethering::TTetheringManager* manager() const { return manager_; }
    tethering::TTetheringAppProfile* profile() const { return profile_; }
    InstrumentState& state() { return state_; }

signals:
    // What happens, for the console; never carries a secret.
    void logLine(const QString& line);

private:
    void onPaired(const tethering::TTetheringManagerInfo& manager);
    void onBeforeConnect(const tethering::TTetheringProfileInfo& profile, bool& allow);
    void onConnected(const tethering::TTetheringProfileInfo& profile);
    void onDisconnect(const tethering::TTetheringProfileInfo& profile);
    void onResource(const tethering::TRemoteResource& resource);
    void onSendFinished(const tethering::TTetheringProfileInfo& profile, const QString& description, bool ok);
    void handleRequest(const tethering::TTetheringProfileInfo& client, const QString& name, const QString& value);
    // A table the sender edited, for the instrument it views.
    void handleTable(const QString& name, const QByteArray& content);

    void sendText(const tethering::TTetheringProfileInfo& client, const QString& name, const QString& value);
    void sendBytes(const tethering::TTetheringProfileInfo& client, const QString& name, const QByteArray& content);
    void sendStatus(const tethering::TTetheringProfileInfo& client);
    void sendAlarms(const tethering::TTetheringProfileInfo& client);
    // The status, alarms and sequence: what a running instrument changes.
    void sendRun(const tethering::TTetheringProfileInfo& client);
    void advanceInstrument();
    void sendRefresh(const tethering::TTetheringProfileInfo& client);
    void sendReport(const tethering::TTetheringProfileInfo& client, const QString& name, const QString& period);
    // Each client views an instrument of its own, 1 from its connection on:
    // what is asked of the instrument and what is sent to a client concern
    // the one that client views.
    void serve(const tethering::TTetheringProfileInfo& client);
    int instrumentOf(const tethering::TTetheringProfileInfo& client) const;
    void toEveryClient(const std::function<void(const tethering::TTetheringProfileInfo&)>& send);
    void unpair(const QString& managerId);
    void log(const QString& line) { emit logLine(line); }

    ServerOptions options_;
    InstrumentState state_;
    // Lines about strangers' refused input, held to the drop log's limits.
    tethering::DropLog refusals_;
    tethering::TTetheringManager* manager_;
    tethering::TTetheringAppProfile* profile_;
    QTimer tick_;
    QTimer advance_;
    QHash<QString, QString> resetting_; // profile id -> manager id, until "ServerReset" is acknowledged
    QHash<QString, int> viewing_;       // profile id -> the instrument that client views
    int injection_ = 0;
};

} // namespace sim
