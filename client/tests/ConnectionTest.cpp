/*
 * Runs whole client windows against TestServer instances on loopback and checks what a user sees:
 * the server list, status bar panels, buttons, grids, log lines, the override cursor and the boxes
 * recorded by scripted dialogs. Each test has a slot of its own in the client port block, and its
 * server takes the same slot's loopback settings so the two find each other. ClientWindowDriver
 * finds widgets by object name and waits on discovery. A connect is a list index chosen and
 * btConnect clicked, and each effect is awaited up to the common ceiling.
 */
#include "ClientTestSupport.h"
#include "ClientWindowDriver.h"
#include "InstrumentGrid.h"
#include "StatusBarPro.h"
#include "TestServer.h"
#include "d_MainFormUnit.h"

#include "ui/DialogService.h"

#include "tethering/TetheringAppProfile.h"
#include "tethering/TetheringManager.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

namespace {

using platform::DialogKind;

// Only the text is set, and that text is the server name the client lists.
TestServer::Options serverText(const char* text)
{
    TestServer::Options options;
    options.text = QString::fromLatin1(text);
    return options;
}

} // namespace

TEST(FarlinkConnection, ListsTheServerAndGoesOnlineSendingInstrumentTypeThenRefresh)
{
    constexpr int slot = 0;
    // The scripted dialogs record each box instead of showing it, so tests read its kind and text
    // without blocking.
    platform::ScopedScriptedDialogs dialogs;
    TestServer server(loopbackSettings(slot), serverText("Lab North"));
    ClientWindowDriver client(slot);

    ASSERT_TRUE(client.showAndWaitForServers());
    EXPECT_EQ(client.listedServers(), QStringList{QStringLiteral("Lab North")});
    EXPECT_TRUE(client.button("btConnect")->isEnabled());
    EXPECT_TRUE(client.serverList()->isEnabled());
    EXPECT_TRUE(client.logHas(QStringLiteral("Requested server list refresh")));
    // Data refresh stays disabled until the window is online.
    EXPECT_FALSE(client.button("btnRequestDataRefresh")->isEnabled());

    ASSERT_TRUE(client.connectTo(0));
    // The first two values the server receives are the requests the client sends on going online.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.received().size() >= 2; }, kEventWaitCeilingMs));
    // An empty value travels as "?" and reads as such.
    EXPECT_EQ(server.received().at(0), qMakePair(QStringLiteral("InstrumentType"), QStringLiteral("?")));
    EXPECT_EQ(server.received().at(1), qMakePair(QStringLiteral("Refresh"), QStringLiteral("All")));
    EXPECT_TRUE(client.window().isServerConnected());
    EXPECT_EQ(client.window().serverIdentifier(), server.identifier());
    for (const char* name : {"btnRequestDataRefresh", "btnRptRequest", "btnAction", "btnCalibration", "btnEditCalSch",
             "btnEditMaintSch", "btnEditSequence"})
        EXPECT_TRUE(client.button(name)->isEnabled()) << name;
    EXPECT_FALSE(client.button("btnApplyEditCS")->isEnabled());
    // No override cursor is left, so the busy cursor of the attempt has been taken back.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    const QStringList log = client.window().eventLogLines();
    EXPECT_TRUE(log.contains(QStringLiteral("@ - Lab North")));
    EXPECT_TRUE(log.contains(QStringLiteral("0 - Lab North")));
    EXPECT_TRUE(log.contains(QStringLiteral("Connected to Server ID: ") + server.identifier()));
    EXPECT_TRUE(log.contains(QStringLiteral("Connecting to Remote Profile ...")));
    EXPECT_TRUE(
        log.contains(QStringLiteral("Profile Group ID: ") + tethering::ExchangeConstants::defaults().profileGroup));
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const QString& line) {
        return line.startsWith(QStringLiteral("Connected to Remote Profile : ") + server.identifier() + "|");
    }));
    // A successful connect shows no box at all.
    EXPECT_TRUE(dialogs->texts().isEmpty()) << dialogs->texts().join(" / ").toStdString();

    // Connecting again to the same server changes nothing.
    const qsizetype lines = client.window().eventLogLines().size();
    client.button("btConnect")->click();
    // After a second Connect to the same server, 300 ms pass; the log length, status and received
    // values must not change.
    QTest::qWait(300);
    EXPECT_EQ(client.window().eventLogLines().size(), lines);
    EXPECT_EQ(client.panelText(0), QStringLiteral("Online"));
    EXPECT_EQ(server.received().size(), 2);
}

TEST(FarlinkConnection, AWrongPassPhraseIsRefusedAndTheClientStaysOffline)
{
    constexpr int slot = 2;
    platform::ScopedScriptedDialogs dialogs;
    TestServer server(loopbackSettings(slot), serverText("Lab North"));
    // Only the client's pass phrase differs, so the pairing answer fails while discovery still
    // works.
    ClientWindowDriver client(
        slot, [](TClientSettings& settings) { settings.Exchange.passPhrase = QStringLiteral("Not the pass phrase."); });

    ASSERT_TRUE(client.showAndWaitForServers());
    client.serverList()->setCurrentIndex(0);
    client.button("btConnect")->click();
    const QString refused = QStringLiteral("Server Name \"Lab North\" refused the pass phrase");
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialogShown(*dialogs, DialogKind::Error, refused); }, kEventWaitCeilingMs))
        << dialogs->texts().join(" / ").toStdString();
    EXPECT_TRUE(client.logHas(refused));
    EXPECT_EQ(client.panelText(0), QStringLiteral("Offline"));
    EXPECT_FALSE(client.window().isServerConnected());
    EXPECT_TRUE(client.window().serverIdentifier().isEmpty());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    // Nothing reached the server, so the refusal ended the attempt before any value was sent.
    EXPECT_TRUE(server.received().isEmpty());
}

TEST(FarlinkConnection, ASecondClientIsRejectedWhileTheFirstStaysOnline)
{
    constexpr int slot = 3;
    platform::ScopedScriptedDialogs dialogs;
    TestServer::Options options = serverText("Lab Solo");
    // With oneClientOnly the server rejects another client while one is connected.
    options.oneClientOnly = true;
    TestServer server(loopbackSettings(slot), options);
    ClientWindowDriver first(slot);
    ASSERT_TRUE(first.showAndWaitForServers());
    ASSERT_TRUE(first.connectTo(0));

    // The same slot gives the second window the same server; its manager takes other free ports of
    // the range.
    ClientWindowDriver second(slot);
    ASSERT_TRUE(second.showAndWaitForServers());
    second.serverList()->setCurrentIndex(0);
    second.button("btConnect")->click();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return dialogShown(*dialogs, DialogKind::Error, Rejected); }, kEventWaitCeilingMs))
        << dialogs->texts().join(" / ").toStdString();
    EXPECT_TRUE(second.logHas(QStringLiteral("UnPaired Manager")));
    // The rejection ends the attempt: the normal cursor is back.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    // 1.5 s lets any late step of the rejected attempt happen before both windows' states are
    // checked.
    QTest::qWait(1500);
    EXPECT_FALSE(second.window().isServerConnected());
    EXPECT_NE(second.panelText(0), QStringLiteral("Online"));
    EXPECT_EQ(first.panelText(0), QStringLiteral("Online"));
    EXPECT_TRUE(first.window().isServerConnected());
}

TEST(FarlinkConnection, AResetAnnouncedBeforeTheDisconnectShowsTheResetWarning)
{
    constexpr int slot = 4;
    platform::ScopedScriptedDialogs dialogs;
    TestServer server(loopbackSettings(slot), serverText("Lab North"));
    ClientWindowDriver client(slot);
    ASSERT_TRUE(client.showAndWaitForServers());
    ASSERT_TRUE(client.connectTo(0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !server.clients().isEmpty(); }, kEventWaitCeilingMs));

    // The server announces a reset before it disconnects, which turns the box into the reset
    // warning instead of a rejection.
    server.resetConnection();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return dialogShown(*dialogs, DialogKind::Warning, ResetWarning); }, kEventWaitCeilingMs))
        << dialogs->texts().join(" / ").toStdString();
    EXPECT_TRUE(client.logHas(QStringLiteral("ServerReset")));
    EXPECT_TRUE(client.logHas(QStringLiteral("Server Disconnected")));
    EXPECT_TRUE(
        client.logHas(QStringLiteral("The connection has been reset by the server Please try connecting again")));
    EXPECT_EQ(client.panelText(0), QStringLiteral("Offline"));
    EXPECT_FALSE(client.window().isServerConnected());

    // The flag is spent: a later unpairing is a rejection again.
    dialogs->clear();
    server.unpairClients();
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return dialogShown(*dialogs, DialogKind::Error, Rejected); }, kEventWaitCeilingMs));
}

TEST(FarlinkConnection, ADisconnectClearsTheGridsHidesTheInstrumentPanelsAndRefreshesTheList)
{
    constexpr int slot = 5;
    platform::ScopedScriptedDialogs dialogs;
    TestServer server(loopbackSettings(slot), serverText("Lab North"));
    ClientWindowDriver client(slot);
    ASSERT_TRUE(client.showAndWaitForServers());
    ASSERT_TRUE(client.connectTo(0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !server.clients().isEmpty(); }, kEventWaitCeilingMs));

    // Panels are shown and cells filled so that the disconnect's clearing is visible;
    // sgSetupAlarms cell 9,1 must survive it.
    client.window().ShowInstrumentPanels(true);
    const char* cleared[] = {"sgSequence", "sgCurrentAlarms", "sgScheduledCal", "sgScheduledMaint", "sgInstrumentTest"};
    for (const char* name : cleared)
        setGridCell(client.grid(name), 1, 1, QStringLiteral("value"));
    setGridCell(client.grid("sgSetupAlarms"), 9, 1, QStringLiteral("help"));
    const qsizetype linesBefore = client.window().eventLogLines().size();

    server.disconnectClients();
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.panelText(0) == QLatin1String("Offline"); }, kEventWaitCeilingMs));
    EXPECT_TRUE(client.logHas(QStringLiteral("Server Disconnected")));
    EXPECT_FALSE(client.window().isServerConnected());
    EXPECT_TRUE(client.window().serverIdentifier().isEmpty());
    for (const char* name : cleared)
        EXPECT_EQ(gridCell(client.grid(name), 1, 1), QString()) << name;
    EXPECT_EQ(gridCell(client.grid("sgSetupAlarms"), 9, 1), QStringLiteral("help"));
    // Panels 4 and 5 are hidden by a width of 0, and panel 4's text is cleared.
    EXPECT_EQ(client.statusBar()->panel(4).Width, 0);
    EXPECT_EQ(client.statusBar()->panel(5).Width, 0);
    EXPECT_EQ(client.statusBar()->panel(4).Text, QString());
    EXPECT_FALSE(client.button("btnRequestDataRefresh")->isEnabled());
    EXPECT_FALSE(client.button("btnEditSequence")->isEnabled());

    // Half a second later the list is rebuilt; Connect stays available.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return client.window()
                .eventLogLines()
                .mid(linesBefore)
                .contains(QStringLiteral("Requested server list refresh"));
        },
        kEventWaitCeilingMs));
    EXPECT_TRUE(client.button("btConnect")->isEnabled());
    EXPECT_TRUE(dialogs->texts().isEmpty()) << dialogs->texts().join(" / ").toStdString();
}

TEST(FarlinkConnection, AServerThatIsGoneWhenConnectIsPressedGivesTheNotAvailableBox)
{
    constexpr int slot = 8;
    platform::ScopedScriptedDialogs dialogs;
    // The window exists before the server here; the wait still lists the server through repeated
    // discoveries.
    ClientWindowDriver client(slot);
    auto server = std::make_unique<TestServer>(loopbackSettings(slot), serverText("Lab North"));
    ASSERT_TRUE(client.showAndWaitForServers());
    // No server answers a discovery of a window shown again ...
    server.reset();
    const qsizetype linesBefore = client.window().eventLogLines().size();
    // Hiding and showing again starts a new discovery, which finds nothing.
    client.window().hide();
    client.window().show();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return client.window().eventLogLines().mid(linesBefore).contains(QStringLiteral("No Server was found"));
        },
        kEventWaitCeilingMs));
    // ... yet the list keeps the text until it is rebuilt; Connect then fails.
    ASSERT_EQ(client.serverList()->currentText(), QStringLiteral("Lab North"));
    client.serverList()->setCurrentIndex(0);
    client.button("btConnect")->click();
    const QString missing = QStringLiteral("Server Name \"Lab North\" not responding or not available");
    EXPECT_TRUE(dialogShown(*dialogs, DialogKind::Error, missing)) << dialogs->texts().join(" / ").toStdString();
    EXPECT_TRUE(client.logHas(missing));
    EXPECT_TRUE(client.logHas(QStringLiteral("Server not found")));
    // The failed Connect rebuilds the list empty and disables Connect.
    EXPECT_EQ(client.serverList()->count(), 0);
    EXPECT_FALSE(client.button("btConnect")->isEnabled());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(FarlinkConnection, ChoosingAnotherServerWhileOnlineEndsTheFirstPairingWithoutARejection)
{
    constexpr int slot = 9;
    platform::ScopedScriptedDialogs dialogs;
    TestServer north(loopbackSettings(slot), serverText("Lab North"));
    // Two servers share the slot's settings; a 3000 ms discovery window gives both time to answer.
    TestServer south(loopbackSettings(slot), serverText("Lab South"));
    const QString southId = south.identifier();
    ClientWindowDriver client(slot, [](TClientSettings& settings) { settings.Tethering.discoveryTimeoutMs = 3000; });
    ASSERT_TRUE(client.showAndWaitForServers(2));
    const int northIndex = client.serverList()->findText(QStringLiteral("Lab North"));
    const int southIndex = client.serverList()->findText(QStringLiteral("Lab South"));
    ASSERT_TRUE(client.connectTo(northIndex));

    // To a server still there: the first pairing ends, the second goes online.
    client.serverList()->setCurrentIndex(southIndex);
    client.button("btConnect")->click();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return client.window().serverIdentifier() == southId && client.panelText(0) == QLatin1String("Online"); },
        kEventWaitCeilingMs))
        << client.window().eventLogLines().join("\n").toStdString();
    // The unpair line names north's identifier, text and connection string, taken from the remote
    // manager entry at north's list index.
    EXPECT_TRUE(client.logHas(QStringLiteral("Unpair Manager ") + north.identifier() + QStringLiteral(" ,Lab North ,")
        + client.window().clientManager()->RemoteManagers().at(northIndex).ConnectionString));
    // North keeps no paired manager, so the first pairing ended on both sides.
    EXPECT_TRUE(north.manager()->PairedManagers().isEmpty());
    EXPECT_FALSE(dialogShown(*dialogs, DialogKind::Error, Rejected));

    // To a server that has gone meanwhile (its text still listed while a new
    // discovery runs): the pairing ends, the box follows, and the manager and
    // profile stay off.
    north.shutDown();
    client.window().hide();
    client.window().show();
    // The new discovery has emptied the manager's remote list, while the combo box still holds the
    // old texts.
    ASSERT_TRUE(client.window().clientManager()->RemoteManagers().isEmpty());
    client.serverList()->setCurrentIndex(client.serverList()->findText(QStringLiteral("Lab North")));
    ASSERT_GE(client.serverList()->currentIndex(), 0);
    client.button("btConnect")->click();
    // The pairing ends at once; the rest follows half a second later.
    const QString missing = QStringLiteral("Server Name \"Lab North\" not responding or not available");
    // The box follows steps that run half a second later, so this wait has its own limit of 60000
    // ms.
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialogShown(*dialogs, DialogKind::Error, missing); }, 60000))
        << dialogs->texts().join(" / ").toStdString();
    // After the failed connect the client manager and profile are both left disabled, and no
    // rejection box appears.
    EXPECT_FALSE(client.window().clientManager()->Enabled());
    EXPECT_FALSE(client.window().clientProfile()->Enabled());
    EXPECT_FALSE(dialogShown(*dialogs, DialogKind::Error, Rejected));
}
