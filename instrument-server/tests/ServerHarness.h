#pragma once

#include "SessionFixture.h"
#include "sim/InstrumentServer.h"

#include "tethering/ExchangeConstants.h"

#include <memory>

namespace server_test {

// The simulated server in this process and a client side that pairs with the
// shared pass phrase, on the ports of one test slot.
struct ServerHarness {
    explicit ServerHarness(int slot, bool password = true)
    {
        options.tethering = tethering_test::settingsForSlot(slot);
        options.askPassword = password;
        options.tickSeconds = 0;
        server = std::make_unique<sim::InstrumentServer>(options);
        server->start();
    }

    std::unique_ptr<tethering_test::TestSide> newClient(const QString& text = QStringLiteral("Client"))
    {
        auto client = std::make_unique<tethering_test::TestSide>(
            options.tethering, QStringLiteral("tmClientManager"), text, options.exchange.profileGroup);
        client->passwordAnswer = options.exchange.passPhrase;
        client->manager->SetEnabled(true);
        return client;
    }

    // Discovery, pairing and connection as the client does them.
    bool connect(tethering_test::TestSide& client)
    {
        const auto discovered = tethering_test::discoverManager(client, options.managerText);
        if (!discovered)
            return false;
        const auto found = *discovered;
        client.manager->PairManager(found);
        if (!tethering_test::waitFor([&] { return client.remoteProfile(found.ManagerIdentifier).has_value(); }))
            return false;
        client.profile->Connect(*client.remoteProfile(found.ManagerIdentifier));
        return client.waitEvent("connected:" + options.managerText);
    }

    tethering::TTetheringProfileInfo serverProfile(const tethering_test::TestSide& client) const
    {
        return client.profile->ConnectedProfiles().value(0);
    }

    sim::ServerOptions options;
    std::unique_ptr<sim::InstrumentServer> server;
};

// The latest resource of that name the client received (empty when none).
inline tethering::TRemoteResource latest(const tethering_test::TestSide& client, const QString& name)
{
    for (qsizetype i = client.resources.size() - 1; i >= 0; --i) {
        if (client.resources.at(i).Name == name)
            return client.resources.at(i);
    }
    return {};
}

inline bool waitCount(const tethering_test::TestSide& client, const QString& event, int count,
    int timeoutMs = tethering_test::kEventWaitCeilingMs)
{
    return tethering_test::waitFor([&] { return client.events.count(event) >= count; }, timeoutMs);
}

} // namespace server_test
