// Farlink against an instrument server written from the protocol page alone:
// a raw socket peer that plays the server's part of the page's exchanges and
// checks every byte the client sends.
#include "RawPeer.h"
#include "SessionDriver.h"
#include "SessionFixture.h"

#include "tethering/ExchangeConstants.h"
#include "tethering/PairingCrypto.h"
#include "tethering/TetheringAppProfile.h"
#include "tethering/TetheringManager.h"

#include <gtest/gtest.h>

using tethering_test::ByteReader;
using tethering_test::RawPeer;

namespace {

QByteArray utf8(const QString& text) { return text.toUtf8(); }

} // namespace

TEST(FarlinkWire, EveryByteTheClientSendsIsWhatAPageServerExpects)
{
    // Slot 14 of the client block; the raw peer binds the last manager and profile ports of that
    // slot's range.
    constexpr int slot = 14;
    const tethering::TetheringSettings settings = loopbackSettings(slot);
    const tethering::ExchangeConstants exchange = tethering::ExchangeConstants::defaults();
    RawPeer raw(settings.managerPortLast, settings.profilePortLast);
    ASSERT_TRUE(raw.bound);
    auto client
        = std::make_unique<SessionUnderTest>(slot, [](TClientSettings& s) { s.Tethering.discoveryTimeoutMs = 3000; });
    tethering::TTetheringManager* manager = client->session->manager();
    tethering::TTetheringAppProfile* profile = client->session->profile();
    ASSERT_TRUE(manager->Enabled());
    const QString C = manager->Identifier();
    const QString CP = profile->Identifier();
    // cField is the address$port field that leads every datagram and command the client sends.
    const QString cField = QStringLiteral("127.0.0.1$%1").arg(manager->ManagerPort());
    // S and SP are fixed identifiers that the raw peer uses as the server's manager and profile.
    const QString S = QStringLiteral("{2F1D6C0A-93B4-4E55-8D0C-5A7E2B9C1F04}");
    const QString SP = QStringLiteral("{11111111-2222-3333-4444-555555555555}");
    const QString sField = raw.field();
    // The client manager's name and text, joined by a bar, as the announcement and the pairing
    // request carry them.
    const QString names = QStringLiteral("tmClientManager|") + exchange.clientManagerText;

    // Start announcement, then the discovery of the first show.
    EXPECT_EQ(raw.datagramStarting("TetheringNewManager|"),
        QStringLiteral("TetheringNewManager|%1|1|%2|%3|%4~").arg(cField, C, names).arg(manager->ManagerPort()));
    // The discovery is started on the session directly; the answer goes to the client's manager
    // port.
    client->session->DiscoverServers();
    EXPECT_EQ(raw.datagramStarting("TetheringDiscoverManagers|"),
        QStringLiteral("TetheringDiscoverManagers|%1|1|%2~").arg(cField).arg(manager->ManagerPort()));
    raw.sendManager(utf8(QStringLiteral("TetheringServerDiscovered|%1|1|%2|%3|Lab Raw|Network~")
                             .arg(sField, S, exchange.serverManagerName)),
        manager->ManagerPort());
    // Only the name field of the answer, Lab Raw, reaches the client's list.
    ASSERT_TRUE(client->listsAfterDiscovery());
    EXPECT_EQ(client->list, QStringList{"Lab Raw"});

    // Pairing with the pass phrase; the acceptance and the server's profile
    // discovery come in one read.
    client->session->Connect(QStringLiteral("Lab Raw"));
    EXPECT_EQ(raw.command("TetheringRequestPair|"),
        QStringLiteral("TetheringRequestPair|%1|1|%2|%3|%4|Network~").arg(cField, C, names, sField));
    // The client must answer this nonce with sha1Hex of its pass phrase and the nonce.
    const QString nonce = QStringLiteral("aB3*x_9+Qz");
    raw.sendManager(
        utf8(QStringLiteral("TetheringRequestPassword|%1|0|%2|%3~").arg(sField, S, nonce)), manager->ManagerPort());
    EXPECT_EQ(raw.command("TetheringPassword|"),
        QStringLiteral("TetheringPassword|%1|1|%2|%3|%4~")
            .arg(cField, tethering::sha1Hex(exchange.passPhrase, nonce), C, names));
    // The seed in the acceptance later gives the token sha1Hex(pass phrase, seed), which answers
    // the link's greeting.
    const QString seed = QStringLiteral("Kp0/7_mQ2e");
    // Both commands arrive in one write, so the client must split the stream at each '~' and
    // handle them in order.
    raw.sendManager(utf8(QStringLiteral("TetheringPairAccepted|%1|0|%2|%3|Lab Raw|%4~TetheringDiscoverProfiles|%1|0~")
                             .arg(sField, S, exchange.serverManagerName, seed)),
        manager->ManagerPort());
    EXPECT_EQ(raw.command("TetheringDiscoverProfiles|"), QStringLiteral("TetheringDiscoverProfiles|%1|1~").arg(cField));
    // The client's profile description separates its fields with escaped bars and ends with
    // TetheringEndProfiles inside the same command.
    EXPECT_EQ(raw.command("TetheringBeginProfiles|"),
        QStringLiteral("TetheringBeginProfiles|%1|1|%2\\|%3\\|%4\\|%5\\|APPLICATION\\|1\\|TCP,Network,127.0.0.1$%6;\n"
                       "TetheringEndProfiles~")
            .arg(cField, C, CP, exchange.clientProfileText, exchange.profileGroup)
            .arg(profile->ProfilePort()));
    // The server's profile names the raw peer's profile port, so the client opens its link there.
    raw.sendManager(utf8(QStringLiteral("TetheringBeginProfiles|%1|0|%2\\|%3\\|Instrument\\|%4\\|APPLICATION\\|1\\|"
                                        "TCP,Network,127.0.0.1$%5;\nTetheringEndProfiles~")
                             .arg(sField, S, SP, exchange.profileGroup)
                             .arg(raw.profilePort)),
        manager->ManagerPort());

    // The client's link, greeted with the challenge of a server with a password.
    ByteReader* link = raw.incomingProfile();
    ASSERT_NE(link, nullptr);
    const QString greeting = QStringLiteral("Zq_8+LmN0c");
    link->write(utf8(greeting));
    // Link handshake: the client sends its manager identifier, reads the server's, then proves the
    // token with sha1Hex(token, greeting).
    ASSERT_TRUE(link->expect(utf8(C)));
    link->write(utf8(S));
    const QString token = tethering::sha1Hex(exchange.passPhrase, seed);
    ASSERT_TRUE(link->expect(utf8(tethering::sha1Hex(token, greeting))));
    link->write("Ok");
    ASSERT_TRUE(link->expect(utf8(QStringLiteral("CON_PROFIL$1$%1#%2").arg(C, CP))));
    link->write("RES_OKCON$1$");
    // Once RES_OKCON confirms the link, REV_PROFIL asks the server to connect back to the client's
    // profile port.
    ASSERT_TRUE(link->expect(utf8(QStringLiteral("REV_PROFIL$1$%1#%2").arg(C, CP))));

    // The connection back, as the library's server makes it.
    ByteReader* back = raw.connectProfile(profile->ProfilePort());
    ASSERT_TRUE(back->expect("Ok"));
    back->write(utf8(QStringLiteral("CON_PROFIL$1$%1#%2").arg(S, SP)));
    ASSERT_TRUE(back->expect("RES_OKCON$1$"));
    back->write("GET_ACTION$1$");
    ASSERT_TRUE(back->expect("RES_GETACT$1$"));
    back->write("GET_RESRCS$1$");
    ASSERT_TRUE(back->expect("RES_GETRES$1$"));
    back->write(utf8(QStringLiteral("REV_PROFIL$1$%1#%2").arg(S, SP)));

    // Online: the first requests, the empty value as its placeholder.
    ASSERT_TRUE(link->expect("SND_STRING$1$InstrumentType#?"));
    link->write("RES_STRGCNT$1$");
    ASSERT_TRUE(link->expect("SND_STRING$1$Refresh#All"));
    link->write("RES_STRGCNT$1$");
    EXPECT_TRUE(QTest::qWaitFor([&] { return client->online(); }, kEventWaitCeilingMs));
    // No byte beyond the expected ones may be left unread on the link.
    EXPECT_TRUE(link->bytes.isEmpty()) << link->bytes.toStdString();
    EXPECT_TRUE(client->errors.isEmpty()) << client->errors.join(" / ").toStdString();

    // The program ends: its profile says goodbye, then one shutdown announcement.
    client.reset();
    EXPECT_TRUE(link->expect(utf8(QStringLiteral("DIS_PROFIL$1$%1#%2").arg(C, CP))));
    EXPECT_TRUE(link->waitClosed());
    EXPECT_EQ(raw.datagramStarting("TetheringShutdown|"), QStringLiteral("TetheringShutdown|%1|1|%2~").arg(cField, C));
    // The 200 ms wait lets a repeated shutdown announcement arrive; the peer's kept datagrams must
    // then hold none.
    QTest::qWait(200);
    EXPECT_TRUE(std::none_of(raw.datagrams.cbegin(), raw.datagrams.cend(),
        [](const QByteArray& d) { return d.startsWith("TetheringShutdown|"); }));
}
