// Connect against servers that do not finish it: the user gets the "not
// responding" box and the attempt ends instead of an hourglass for good.
#include "RawPeer.h"
#include "SessionDriver.h"
#include "SessionFixture.h"

#include "tethering/ExchangeConstants.h"
#include "tethering/TetheringManager.h"

#include <gtest/gtest.h>

using tethering_test::RawPeer;

namespace {

const QString kNotResponding = QStringLiteral("Server Name \"Lab Raw\" not responding or not available");

// A server that answers the discovery, then nothing or only the acceptance.
struct SilentServerCase {
    const char* what;
    bool acceptPairing; // accept, then list no profile of our group
};

} // namespace

TEST(FarlinkConnectFailure, AServerThatStopsAnsweringEndsInTheNotRespondingBox)
{
    const SilentServerCase cases[] = {{"no pairing answer", false}, {"no profile of our group", true}};
    int slot = 15;
    for (const SilentServerCase& c : cases) {
        SCOPED_TRACE(c.what);
        const tethering::TetheringSettings settings = loopbackSettings(slot);
        RawPeer raw(settings.managerPortLast, settings.profilePortLast);
        ASSERT_TRUE(raw.bound);
        // The window that runs out is short; the one before it waits for
        // the answer that comes.
        SessionUnderTest client(slot++, [&](TClientSettings& s) {
            s.Tethering.discoveryTimeoutMs = 3000;
            if (!c.acceptPairing)
                s.Tethering.pairingAnswerTimeoutMs = 300;
            s.Tethering.profileDiscoveryTimeoutMs = 500;
        });
        auto* manager = client.session->manager();
        client.session->DiscoverServers();
        ASSERT_FALSE(raw.datagramStarting("TetheringDiscoverManagers|").isEmpty());
        const QString S = QStringLiteral("{2F1D6C0A-93B4-4E55-8D0C-5A7E2B9C1F04}");
        raw.sendManager(QStringLiteral("TetheringServerDiscovered|%1|1|%2|%3|Lab Raw|Network~")
                            .arg(raw.field(), S, tethering::ExchangeConstants::defaults().serverManagerName)
                            .toUtf8(),
            manager->ManagerPort());
        ASSERT_TRUE(client.listsAfterDiscovery());
        ASSERT_EQ(client.list, QStringList{QStringLiteral("Lab Raw")});
        client.session->Connect(QStringLiteral("Lab Raw"));
        ASSERT_FALSE(raw.command("TetheringRequestPair|").isEmpty());
        if (c.acceptPairing)
            raw.sendManager(QStringLiteral("TetheringPairAccepted|%1|0|%2|Name|Lab Raw|EMPTYTOKEN~"
                                           "TetheringBeginProfiles|%1|0|TetheringEndProfiles~")
                                .arg(raw.field(), S)
                                .toUtf8(),
                manager->ManagerPort());
        EXPECT_TRUE(client.session->isBusy());
        // After the pairing's retries the server is looked for again, then
        // given up.
        EXPECT_TRUE(QTest::qWaitFor([&] { return client.errors.contains(kNotResponding); }, kEventWaitCeilingMs))
            << client.errors.join(" / ").toStdString();
        EXPECT_FALSE(client.session->isBusy());
        EXPECT_TRUE(client.logHas(kNotResponding));
        EXPECT_FALSE(client.session->isServerConnected());
        if (c.acceptPairing) { // the pairing is let go
            EXPECT_FALSE(raw.command("TetheringRequestUnPair|").isEmpty());
        } else { // the wait for the pairing shows in the log
            EXPECT_TRUE(client.logHas(QStringLiteral("Server \"Lab Raw\" did not answer the pairing")))
                << client.logText();
        }
    }
}

TEST(FarlinkConnectFailure, AnEmptyDiscoveryNamesTheTargetsSearchedAndTheSetting)
{
    SessionUnderTest client(17);
    client.session->DiscoverServers();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return client.logHas(QStringLiteral("No Server was found")); }, kEventWaitCeilingMs));
    const qsizetype at = client.log.indexOf(QStringLiteral("No Server was found"));
    ASSERT_LT(at + 1, client.log.size());
    EXPECT_TRUE(client.log.at(at + 1).startsWith(
        QStringLiteral("Searched: 127.0.0.1 (other hosts or networks: discoveryTargets in ")))
        << client.log.at(at + 1).toStdString();
    EXPECT_TRUE(client.log.at(at + 1).endsWith(QStringLiteral("Tethering.ini)")));
}

TEST(FarlinkConnectFailure, TheClientKeepsItsIdentifierAcrossRunsInItsFolder)
{
    QTemporaryDir folder;
    const auto identifierOfARun = [&](const QString& path) {
        TClientSession session(clientSettingsForTest(path, 18));
        session.start();
        return session.manager()->Identifier();
    };
    const QString first = identifierOfARun(folder.path());
    EXPECT_TRUE(QFile::exists(folder.filePath(QStringLiteral("ClientIdentifier.ini"))));
    EXPECT_EQ(identifierOfARun(folder.path()), first);
    QTemporaryDir other;
    EXPECT_NE(identifierOfARun(other.path()), first);
}
