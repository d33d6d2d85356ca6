// The built program: started with its own ports, driven by control lines.
#include "ServerHarness.h"

#include "testing/TestPaths.h"

#include <QProcess>
#include <gtest/gtest.h>

using namespace tethering_test;

TEST(InstrumentServerProgram, ServesAClientAndEndsOnQuit)
{
    const auto settings = settingsForSlot(70);
    QProcess process;
    process.setProgram(testing_support::binDir() + "/instrument-server");
    process.setArguments({"--manager-ports",
        QStringLiteral("%1-%2").arg(settings.managerPortFirst).arg(settings.managerPortLast), "--profile-ports",
        QStringLiteral("%1-%2").arg(settings.profilePortFirst).arg(settings.profilePortLast), "--listen", "127.0.0.1",
        "--tick", "0", "--text", "Bench Simulator", "--settings", "/nonexistent/Tethering.ini"});
    process.start();
    ASSERT_TRUE(process.waitForStarted(kEventWaitCeilingMs));
    ASSERT_TRUE(waitFor([&] { return process.canReadLine(); }));
    EXPECT_TRUE(process.readLine().startsWith("Instrument server \"Bench Simulator\""));

    const auto exchange = tethering::ExchangeConstants::defaults();
    TestSide client(settings, "tmClientManager", exchange.clientManagerText, exchange.profileGroup);
    client.passwordAnswer = exchange.passPhrase;
    client.manager->SetEnabled(true);
    const auto discovered = discoverManager(client, "Bench Simulator");
    ASSERT_TRUE(discovered);
    const auto found = *discovered;
    client.manager->PairManager(found);
    ASSERT_TRUE(waitFor([&] { return client.remoteProfile(found.ManagerIdentifier).has_value(); }));
    client.profile->Connect(*client.remoteProfile(found.ManagerIdentifier));
    ASSERT_TRUE(client.waitEvent("connected:Bench Simulator"));
    client.profile->SendString(client.profile->ConnectedProfiles().value(0), "InstrumentType", "");
    ASSERT_TRUE(client.waitEvent("resource:InstrumentType"));

    process.write("status\nquit\n");
    EXPECT_TRUE(waitFor([&] { return process.state() == QProcess::NotRunning; }));
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_TRUE(client.waitEvent("shutdown:" + found.ManagerIdentifier));
    const QString output = QString::fromUtf8(process.readAllStandardOutput());
    EXPECT_TRUE(output.contains("paired: tmClientManager") || output.contains("paired: " + exchange.clientManagerText))
        << output.toStdString();
    EXPECT_FALSE(output.contains(exchange.passPhrase));
}
