/*
 * Runs a tethering manager with a single app profile inside the test process, acting as an
 * instrument server. The constructor names both objects and takes the password and profile group
 * from the ExchangeConstants defaults. It then connects profile signals that record each received
 * resource and keep clients_ equal to the client profiles that have connected and not yet
 * disconnected. It enables the manager only after that. The sending and reset methods loop over
 * clients_, so they reach only those live profiles.
 */
#include "TestServer.h"

#include "tethering/TetheringAppProfile.h"
#include "tethering/TetheringManager.h"
#include "testing/TestWaits.h"

#include <QTest>

using namespace tethering;

TestServer::TestServer(const TetheringSettings& settings, const Options& options)
    : manager_(new TTetheringManager(settings))
    , profile_(new TTetheringAppProfile(manager_))
{
    const ExchangeConstants constants = ExchangeConstants::defaults();
    manager_->SetManagerName(options.managerName);
    manager_->SetText(options.text);
    manager_->SetPassword(constants.passPhrase);
    profile_->SetText(QStringLiteral("Instrument"));
    profile_->SetGroup(constants.profileGroup);

    connect(profile_, &TTetheringAppProfile::OnResourceReceived, this, [this](const TRemoteResource& resource) {
        // A stream's bytes are decoded as UTF-8 so that received() holds text for both kinds of
        // resource, while resources_ keeps the raw value.
        received_.append(
            {resource.Hint, resource.isStream() ? QString::fromUtf8(resource.StreamValue) : resource.StringValue});
        resources_.append(resource);
    });
    connect(profile_, &TTetheringAppProfile::OnAfterConnectProfile, this,
        [this](const TTetheringProfileInfo& client) { clients_.append(client); });
    connect(profile_, &TTetheringAppProfile::OnDisconnect, this,
        [this](const TTetheringProfileInfo& client) { clients_.removeAll(client); });
    // With oneClientOnly set, any pairing after the first is undone as soon as it is reported, so
    // a second client never stays paired.
    if (options.oneClientOnly)
        connect(manager_, &TTetheringManager::OnPairedToRemote, this, [this](const TTetheringManagerInfo& client) {
            if (manager_->PairedManagers().size() > 1)
                manager_->UnPairManager(client);
        });
    // Enabling comes last, after every handler is connected, so no connection or resource can
    // arrive unrecorded.
    manager_->SetEnabled(true);
}

TestServer::~TestServer()
{
    delete profile_;
    delete manager_;
}

QString TestServer::identifier() const { return manager_->Identifier(); }

void TestServer::resetConnection()
{
    bool acknowledged = false;
    // The lambda captures the local acknowledged by reference, so it is disconnected at 60 before
    // the function returns.
    auto sent = connect(profile_, &TTetheringAppProfile::OnSendFinished, this,
        [&](const TTetheringProfileInfo&, const QString& name, bool) {
            // The first finished send named "ServerReset" from any client ends the wait. With no
            // clients nothing is sent, and the wait runs to its ceiling and warns.
            if (name == QLatin1String("ServerReset"))
                acknowledged = true;
        });
    for (const TTetheringProfileInfo& client : clients_)
        profile_->SendString(client, QStringLiteral("ServerReset"), QString());
    if (!QTest::qWaitFor([&] { return acknowledged; }, testing_support::kEventWaitCeilingMs))
        qWarning("the reset announcement was not acknowledged");
    disconnect(sent);
    disconnectClients();
}

void TestServer::disconnectClients()
{
    // The loop runs over a copy because the OnDisconnect handler removes entries from clients_ as
    // each client goes.
    for (const TTetheringProfileInfo& client : QList<TTetheringProfileInfo>(clients_))
        profile_->Disconnect(client);
}

void TestServer::unpairClients()
{
    for (const TTetheringManagerInfo& client : manager_->PairedManagers())
        manager_->UnPairManager(client);
}

void TestServer::shutDown() { manager_->SetEnabled(false); }

QStringList TestServer::receivedNames() const
{
    QStringList names;
    for (const TRemoteResource& resource : resources_)
        names << resource.Hint;
    return names;
}

void TestServer::sendString(const QString& name, const QString& value)
{
    for (const TTetheringProfileInfo& client : clients_)
        profile_->SendString(client, name, value);
}

void TestServer::sendStream(const QString& name, const QByteArray& content)
{
    for (const TTetheringProfileInfo& client : clients_)
        profile_->SendStream(client, name, content);
}
