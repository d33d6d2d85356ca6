/*
 * Checks, without a network, how discovered tethering managers become server list entries and how
 * a manager name passes the connection check. serverEntries keeps managers whose name matches
 * exactly and lists their texts in discovery order. isServerManagerName ignores only the case of
 * ASCII letters.
 */
#include "ServerList.h"

#include <gtest/gtest.h>

namespace {

// Every manager gets the same identifier, and the entries carry only the manager text.
tethering::TTetheringManagerInfo manager(const char* name, const char* text)
{
    tethering::TTetheringManagerInfo info;
    info.ManagerIdentifier = QStringLiteral("{00000000-0000-0000-0000-000000000001}");
    info.ManagerName = QString::fromLatin1(name);
    info.ManagerText = QString::fromLatin1(text);
    return info;
}

} // namespace

// Lab B differs from the server name only in case and is left out. The repeated Lab A is listed
// twice.
TEST(FarlinkServerList, ListsOnlyExactServerNamesInDiscoveryOrderDuplicatesIncluded)
{
    const QList<tethering::TTetheringManagerInfo> managers = {
        manager("Lab_Instrument_Server", "Lab A"),
        manager("lab_instrument_server", "Lab B"),
        manager("Something_Else", "Lab C"),
        manager("Lab_Instrument_Server", "Lab D"),
        manager("Lab_Instrument_Server", "Lab A"),
    };
    EXPECT_EQ(
        serverEntries(managers, QStringLiteral("Lab_Instrument_Server")), (QStringList{"Lab A", "Lab D", "Lab A"}));
    EXPECT_TRUE(serverEntries({}, QStringLiteral("Lab_Instrument_Server")).isEmpty());
}

TEST(FarlinkServerList, TheConnectionGateIgnoresOnlyTheCaseOfAsciiLetters)
{
    const QString server = QStringLiteral("Lab_Instrument_Server");
    EXPECT_TRUE(isServerManagerName(server, server));
    EXPECT_TRUE(isServerManagerName(QStringLiteral("LAB_instrument_SERVER"), server));
    // A shorter name or a trailing space fails, because only case is ignored, never length.
    EXPECT_FALSE(isServerManagerName(QStringLiteral("Lab_Instrument_Serve"), server));
    EXPECT_FALSE(isServerManagerName(QStringLiteral("Lab_Instrument_Server "), server));
    // Only ASCII letters fold: a dotless capital I is no "i".
    EXPECT_FALSE(
        isServerManagerName(QStringLiteral("Lab_\u0130nstrument_Server"), QStringLiteral("Lab_instrument_Server")));
}
