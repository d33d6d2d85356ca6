/*
 * Checks the command-line parser: its defaults when the settings file is missing, every option it
 * takes, and the platform::Exception it throws for malformed input.
 */
#include "sim/ServerOptions.h"

#include "core/Exception.h"

#include <gtest/gtest.h>

using namespace sim;

TEST(ServerOptions, CommandLine)
{
    // The settings path points at a file that does not exist, so every value comes from the
    // built-in defaults.
    const ServerOptions defaults = parseServerOptions({"--settings", "/nonexistent/Tethering.ini"});
    EXPECT_EQ(defaults.tethering.managerPortFirst, 2020);
    EXPECT_EQ(defaults.tethering.discoveryTargets, QStringLiteral("127.0.0.1"));
    EXPECT_TRUE(defaults.askPassword);
    EXPECT_FALSE(defaults.oneClient);
    // Only the lengths of the default manager name and pass phrase are checked, not their
    // contents.
    EXPECT_EQ(defaults.exchange.serverManagerName.size(), 21);
    EXPECT_EQ(defaults.exchange.passPhrase.size(), 35);

    const ServerOptions o = parseServerOptions(
        {"--settings", "/nonexistent/Tethering.ini", "--manager-ports", "28000-28009", "--profile-ports", "28010-28029",
            "--one-client", "--no-password", "--text", "Lab 2", "--instruments", "itLumet", "--tick", "0"});
    EXPECT_EQ(o.tethering.managerPortFirst, 28000);
    EXPECT_EQ(o.tethering.profilePortLast, 28029);
    EXPECT_TRUE(o.oneClient);
    EXPECT_FALSE(o.askPassword);
    EXPECT_EQ(o.managerText, QStringLiteral("Lab 2"));
    EXPECT_EQ(o.instrumentTypes, QStringList{"itLumet"});
    EXPECT_EQ(o.tickSeconds, 0);

    // In order: a reversed port range, a missing value, a type containing the '>' separator, a
    // negative tick and an unknown option; each one must throw.
    for (const QStringList& bad : {QStringList{"--manager-ports", "2039-2020"}, QStringList{"--manager-ports"},
             QStringList{"--instruments", "itA>itB"}, QStringList{"--tick", "-1"}, QStringList{"--frobnicate"}})
        EXPECT_THROW(parseServerOptions(bad), platform::Exception) << bad.join(' ').toStdString();
}
