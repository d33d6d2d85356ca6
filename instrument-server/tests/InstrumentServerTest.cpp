// The simulated server against a client side on loopback.
#include "ServerHarness.h"

#include "ChartStream.h"
#include "core/CommaText.h"
#include "core/IniFile.h"
#include "core/ProcessMemory.h"
#include "core/TextCodec.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace server_test;
using namespace tethering;
using namespace tethering_test;

namespace {

// Decodes the stream and splits it on CR LF or LF, dropping empty lines, so a trailing line end
// adds no row.
QStringList lines(const TRemoteResource& r)
{
    return platform::decodeText(r.StreamValue).split(QRegularExpression("\r\n|\n"), Qt::SkipEmptyParts);
}

// Counts the fields of one comma-text line, with quoted commas read as fromCommaText reads them.
int columns(const QString& line) { return int(platform::fromCommaText(line).size()); }

} // namespace

TEST(InstrumentServer, AnswersTheFirstRequestsWithEveryResource)
{
    ServerHarness h(60);
    auto client = h.newClient();
    ASSERT_TRUE(h.connect(*client));
    EXPECT_TRUE(client->has("password"));
    const auto found = client->discovered(h.options.managerText);
    EXPECT_EQ(found->ManagerName, h.options.exchange.serverManagerName);

    const auto server = h.serverProfile(*client);
    // After InstrumentType and Refresh All, the test waits only for chartResultAnalyser and then
    // expects every other resource to be there already, so it relies on that chart being sent
    // after the rest.
    client->profile->SendString(server, "InstrumentType", "");
    client->profile->SendString(server, "Refresh", "All");
    ASSERT_TRUE(client->waitEvent("resource:chartResultAnalyser"));
    // These are the default instrument types of ServerOptions, joined by '>'.
    EXPECT_EQ(latest(*client, "InstrumentType").StringValue, QStringLiteral("itVantor>itOrvex"));
    EXPECT_EQ(latest(*client, "InstStatus").StringValue, QStringLiteral("Sequence Stopped"));
    EXPECT_EQ(latest(*client, "GlobalAlarm").StringValue, QStringLiteral("1"));
    EXPECT_FALSE(latest(*client, "DateTime").StringValue.isEmpty());

    // The tables: streams of comma-text rows, header first, as wide as the grids.
    const struct {
        const char* name;
        int columns;
        int rows;
    } tables[] = {{"sgSeqence", 16, 131}, {"sgAlarms", 11, 50}, {"sgAlarmsSetup", 10, 50}, {"sgIntrumentTest", 11, 20},
        {"sgScheduledCal", 6, 20}, {"sgScheduledMaint", 7, 20}};
    for (const auto& t : tables) {
        const TRemoteResource r = latest(*client, t.name);
        ASSERT_TRUE(r.isStream()) << t.name;
        const QStringList rows = lines(r);
        EXPECT_GT(rows.size(), 1) << t.name;
        EXPECT_LE(rows.size(), t.rows) << t.name;
        for (const QString& row : rows)
            EXPECT_EQ(columns(row), t.columns) << t.name << ": " << row.toStdString();
    }
    // The sequence stream starts with the UTF-8 byte order mark.
    EXPECT_TRUE(latest(*client, "sgSeqence").StreamValue.startsWith("\xEF\xBB\xBF"));
    // mid(1) skips the header; column 9 is the Help column, whose first sentence is marked with ^.
    for (const QString& row : lines(latest(*client, "sgAlarmsSetup")).mid(1))
        EXPECT_TRUE(platform::fromCommaText(row).at(9).contains('^'));

    // Both charts read with the chart format's parser.
    for (const char* name : {"chartSignalAnalyser", "chartResultAnalyser"}) {
        const charts::ChartDocument chart = charts::parseChartStream(latest(*client, name).StreamValue);
        EXPECT_FALSE(chart.series.isEmpty()) << name;
        EXPECT_FALSE(chart.title.isEmpty());
    }
}

TEST(InstrumentServer, ChangesStateAsAnInstrumentWould)
{
    ServerHarness h(61);
    auto client = h.newClient();
    ASSERT_TRUE(h.connect(*client));
    const auto server = h.serverProfile(*client);

    // After Action 1, the status reads Sequence Running and MthTime holds a number, '>' and
    // instrument 1's method name.
    client->profile->SendString(server, "Action", "1");
    ASSERT_TRUE(client->waitEvent("resource:MthTime"));
    EXPECT_EQ(latest(*client, "InstStatus").StringValue, QStringLiteral("Sequence Running"));
    EXPECT_TRUE(QRegularExpression("^\\d+>Method A$").match(latest(*client, "MthTime").StringValue).hasMatch());
    ASSERT_TRUE(waitCount(*client, "resource:sgSeqence", 1));
    // waitCount counts events, so 2 means the second sgSeqence, the one that follows Action 3,
    // after which the status reads Sequence Aborted.
    client->profile->SendString(server, "Action", "3");
    ASSERT_TRUE(waitCount(*client, "resource:sgSeqence", 2));
    EXPECT_EQ(latest(*client, "InstStatus").StringValue, QStringLiteral("Sequence Aborted"));
    // The abort raised an alarm: three listed at start, four now.
    EXPECT_EQ(lines(latest(*client, "sgAlarms")).size(), 1 + 4);

    // ResetAlarm 1 takes one alarm off the list and leaves three; ResetAlarm All empties it, and
    // GlobalAlarm reads 0 on its fourth update.
    client->profile->SendString(server, "ResetAlarm", "1");
    ASSERT_TRUE(waitCount(*client, "resource:sgAlarms", 3));
    EXPECT_EQ(lines(latest(*client, "sgAlarms")).size(), 1 + 3);
    client->profile->SendString(server, "ResetAlarm", "All");
    ASSERT_TRUE(waitCount(*client, "resource:GlobalAlarm", 4));
    EXPECT_EQ(latest(*client, "GlobalAlarm").StringValue, QStringLiteral("0"));
    EXPECT_EQ(lines(latest(*client, "sgAlarms")).size(), 1);

    // Edited tables come back as the client writes them (ANSI, CR LF).
    client->profile->SendStream(server, "sgScheduledMaint",
        platform::encodeWindows1252(u"Task,Interval,\"Next Due\",\"Last Done\",Hours,Operator,Enabled\r\n"
                                    u"\"Replace septum\",\"200 runs\",2024-03-14,2024-03-01,310,system,No\r\n"));
    ASSERT_TRUE(client->waitEvent("resource:sgScheduledMaint"));
    const QStringList maint = lines(latest(*client, "sgScheduledMaint"));
    ASSERT_EQ(maint.size(), 2);
    EXPECT_EQ(platform::fromCommaText(maint.at(1)).at(6), QStringLiteral("No"));
    // Run values are sent one per line, and the third sgSeqence afterwards shows Once in the first
    // row's Run column.
    client->profile->SendStream(server, "sgSequence", QByteArray("Once\r\nYes\r\n"));
    ASSERT_TRUE(waitCount(*client, "resource:sgSeqence", 3));
    EXPECT_EQ(platform::fromCommaText(lines(latest(*client, "sgSeqence")).at(1)).at(2), QStringLiteral("Once"));

    // The second instrument.
    client->profile->SendString(server, "ViewInst", "2");
    ASSERT_TRUE(client->waitEvent("resource:ViewInst"));
    client->profile->SendString(server, "Refresh", "All");
    ASSERT_TRUE(waitCount(*client, "resource:sgSeqence", 4));
    EXPECT_EQ(lines(latest(*client, "sgSeqence")).size(), 1 + 12);
}

TEST(InstrumentServer, ReportsAndCalibrations)
{
    ServerHarness h(62);
    auto client = h.newClient();
    ASSERT_TRUE(h.connect(*client));
    const auto server = h.serverProfile(*client);
    // The .dde period spans seven days, so it gives 4 results a day plus a header line; the
    // one-day .dat period appears in its From key.
    client->profile->SendString(server, "Report.dde", "3/4/2024;3/10/2024");
    client->profile->SendString(server, "Report.dat", "3/10/2024;3/10/2024");
    client->profile->SendString(server, "Calibration.lib", "");
    client->profile->SendString(server, "Calibration.cal", "");
    ASSERT_TRUE(client->waitEvent("resource:Calibration.cal"));
    const QStringList report = lines(latest(*client, "Report.dde"));
    EXPECT_EQ(report.size(), 1 + 7 * 4);
    EXPECT_TRUE(report.last().startsWith("2024-03-10"));
    EXPECT_TRUE(latest(*client, "Report.dat").StreamValue.contains("From=2024-03-10"));
    const auto library = platform::IniFile::parse(latest(*client, "Calibration.lib").StreamValue);
    EXPECT_EQ(library.sectionNames().size(), 6);
    const auto current = platform::IniFile::parse(latest(*client, "Calibration.cal").StreamValue);
    ASSERT_EQ(current.sectionNames().size(), 1);
    // The current calibration's single section has the same name as the library's last section.
    EXPECT_EQ(current.sectionNames().first(), library.sectionNames().last());
}

TEST(InstrumentServer, OneClientOnly)
{
    ServerHarness h(63);
    // With one client allowed, the second client is unpaired while pairing and never connects, and
    // the first keeps its one connected profile.
    h.server->setOneClient(true);
    auto first = h.newClient("First");
    ASSERT_TRUE(h.connect(*first));
    auto second = h.newClient("Second");
    const auto found = discoverManager(*second, h.options.managerText);
    ASSERT_TRUE(found);
    second->manager->PairManager(*found);
    EXPECT_TRUE(second->waitEvent("unpaired:" + h.options.managerText));
    EXPECT_TRUE(second->manager->PairedManagers().isEmpty());
    EXPECT_FALSE(second->has("connected:" + h.options.managerText));
    EXPECT_EQ(first->profile->ConnectedProfiles().size(), 1);
    EXPECT_FALSE(first->has("unpaired:" + h.options.managerText));
}

TEST(InstrumentServer, ResetTellsTheClientThenDrops)
{
    ServerHarness h(64);
    auto client = h.newClient();
    ASSERT_TRUE(h.connect(*client));
    // A reset reaches the client in a set order: the ServerReset resource, then unpaired, then
    // disconnect; afterwards the server holds no pairing.
    h.server->resetClients();
    const QString text = h.options.managerText;
    ASSERT_TRUE(client->waitEvent("disconnect:" + text));
    ASSERT_TRUE(client->has("unpaired:" + text));
    EXPECT_LT(client->indexOf("resource:ServerReset"), client->indexOf("unpaired:" + text));
    EXPECT_LT(client->indexOf("unpaired:" + text), client->indexOf("disconnect:" + text));
    EXPECT_TRUE(h.server->manager()->PairedManagers().isEmpty());

    // The client can come back: the pass phrase is asked again.
    client->events.clear();
    ASSERT_TRUE(h.connect(*client));
    EXPECT_TRUE(client->has("password"));
}

TEST(InstrumentServer, UnpairAndShutdown)
{
    ServerHarness h(65);
    auto client = h.newClient();
    ASSERT_TRUE(h.connect(*client));
    const QString text = h.options.managerText;
    // Unpairing sends unpaired before the disconnect; shutdown announces itself under the manager
    // identifier before disconnecting, and the server can then be started again.
    h.server->unpairClients();
    ASSERT_TRUE(client->waitEvent("disconnect:" + text));
    EXPECT_LT(client->indexOf("unpaired:" + text), client->indexOf("disconnect:" + text));

    client->events.clear();
    ASSERT_TRUE(h.connect(*client));
    const QString serverId = h.server->manager()->Identifier();
    h.server->shutdown();
    ASSERT_TRUE(client->waitEvent("disconnect:" + text));
    EXPECT_LT(client->indexOf("shutdown:" + serverId), client->indexOf("disconnect:" + text));
    EXPECT_FALSE(h.server->isRunning());
    h.server->start();
    EXPECT_TRUE(h.server->isRunning());
}

TEST(InstrumentServer, WrongPassPhraseIsRefused)
{
    ServerHarness h(66);
    auto client = h.newClient();
    // A pass phrase other than the server's ends in authError, and the server keeps no pairing.
    client->passwordAnswer = "Samples travel safely on the bench!";
    const auto found = discoverManager(*client, h.options.managerText);
    ASSERT_TRUE(found);
    client->manager->PairManager(*found);
    EXPECT_TRUE(client->waitEvent("authError:" + h.options.managerText));
    EXPECT_TRUE(h.server->manager()->PairedManagers().isEmpty());
}

TEST(InstrumentServer, EveryConnectionStartsOnTheFirstInstrumentAndViewsItsOwn)
{
    ServerHarness h(67);
    // The first sample of the sequence a client was sent last: "S1-001" or "S2-001".
    const auto firstSample = [](const TestSide& client) {
        return platform::fromCommaText(lines(latest(client, "sgSeqence")).value(1)).value(1);
    };
    // Counts the sgSeqence events before the refresh, so the wait is for exactly one more whatever
    // came earlier.
    const auto refresh = [&](TestSide& client) {
        const int before = int(client.events.count("resource:sgSeqence"));
        client.profile->SendString(h.serverProfile(client), "Refresh", "All");
        return waitCount(client, "resource:sgSeqence", before + 1);
    };
    auto first = h.newClient("First");
    ASSERT_TRUE(h.connect(*first));
    first->profile->SendString(h.serverProfile(*first), "ViewInst", "2");
    ASSERT_TRUE(first->waitEvent("resource:ViewInst"));
    ASSERT_TRUE(refresh(*first));
    EXPECT_EQ(firstSample(*first), QStringLiteral("S2-001"));

    // Another client connects while the first views instrument 2.
    auto second = h.newClient("Second");
    ASSERT_TRUE(h.connect(*second));
    ASSERT_TRUE(refresh(*second));
    EXPECT_EQ(firstSample(*second), QStringLiteral("S1-001"));
    ASSERT_TRUE(refresh(*first));
    EXPECT_EQ(firstSample(*first), QStringLiteral("S2-001"));

    // The first client connects again: it starts on instrument 1.
    first->profile->Disconnect(h.serverProfile(*first));
    // Waits until the server holds only the second client's profile, so that the reconnect is a
    // new connection.
    ASSERT_TRUE(waitFor([&] { return h.server->profile()->ConnectedProfiles().size() == 1; }));
    first->events.clear();
    ASSERT_TRUE(h.connect(*first));
    ASSERT_TRUE(refresh(*first));
    EXPECT_EQ(firstSample(*first), QStringLiteral("S1-001"));
    EXPECT_TRUE(h.server->statusText().contains(QStringLiteral("viewed by 2"))) << h.server->statusText().toStdString();
}

namespace {

// The address sanitizer keeps freed blocks in quarantine: resident memory
// then says nothing of what the program holds.
bool residentTellsHeld()
{
#if defined(__SANITIZE_ADDRESS__)
    // GCC defines __SANITIZE_ADDRESS__ under the address sanitizer; Clang reports it through
    // __has_feature instead.
    return false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return false;
#endif
#endif
    return true;
}

} // namespace

// A stream under a name the server does not take is not read, and a table
// sent back is read no further than the rows the table keeps: either costs
// the server little more than the stream's own bytes, and the client gets
// its table back.
TEST(InstrumentServer, LongStreamsFromAClientCostLittleMoreThanTheirBytes)
{
    ServerHarness h(48);
    QStringList log;
    QObject::connect(h.server.get(), &sim::InstrumentServer::logLine, [&](const QString& line) { log << line; });
    auto client = h.newClient();
    ASSERT_TRUE(h.connect(*client));
    const auto server = h.serverProfile(*client);

    // Each stream is 64 MiB: one unknown stream of 'x' bytes, and one table with far more short
    // rows than the 19 it keeps.
    constexpr qsizetype kSize = 64 << 20;
    const QByteArray unknown(kSize, 'x');
    QByteArray table = "Calibration,Interval,\"Next Due\",Enabled,\"Last Run\",Result\r\n";
    table.reserve(kSize);
    // Rows are appended until the table is within 100 bytes of kSize, so it stays just under 64
    // MiB.
    for (int i = 0; table.size() < kSize - 100; ++i)
        table += QStringLiteral("\"Check %1\",\"24 h\",\"2024-03-11 06:00\",Once,,\r\n").arg(i).toLatin1();
    // Resets the peak, sends the stream, waits for done, and returns the peak resident growth
    // divided by the bytes sent; the checks below require less than 1.5 times the stream's size.
    const auto growthOf = [&](const QByteArray& content, const QString& name, const std::function<bool()>& done) {
        platform::resetPeakResident();
        const long before = platform::processStatusKiB("VmRSS");
        client->profile->SendStream(server, name, content);
        EXPECT_TRUE(waitFor(done)) << name.toStdString();
        return double(platform::processStatusKiB("VmHWM") - before) * 1024 / double(content.size());
    };
    const double refused
        = growthOf(unknown, "sgUnknownTable", [&] { return log.contains("Unknown table sgUnknownTable ignored"); });
    const double taken = growthOf(table, "sgScheduledCal", [&] { return client->has("resource:sgScheduledCal"); });
    // The limits are checked only when resident memory reflects what is held.
    if (residentTellsHeld()) {
        EXPECT_LT(refused, 1.5);
        EXPECT_LT(taken, 1.5);
    }
    const QStringList back = lines(latest(*client, "sgScheduledCal"));
    // The header plus 19 rows: Check 0 to Check 18, so the last row kept is Check 18.
    ASSERT_EQ(back.size(), 20); // the header and the rows the grid shows
    EXPECT_EQ(
        platform::fromCommaText(back.at(19)), (QStringList{"Check 18", "24 h", "2024-03-11 06:00", "Once", "", ""}));
}

// A line longer than any row makes the server refuse the table and keep
// its own; the client's next table is taken.
TEST(InstrumentServer, ATableWithALineLongerThanAnyRowIsRefused)
{
    ServerHarness h(49);
    QStringList log;
    QObject::connect(h.server.get(), &sim::InstrumentServer::logLine, [&](const QString& line) { log << line; });
    auto client = h.newClient();
    ASSERT_TRUE(h.connect(*client));
    const auto server = h.serverProfile(*client);
    const QByteArray header = "Calibration,Interval,\"Next Due\",Enabled,\"Last Run\",Result\r\n";
    // A 100 KiB line of 'x' after the header makes the server refuse the table, and the client
    // gets no sgScheduledCal back at all.
    client->profile->SendStream(server, "sgScheduledCal", header + QByteArray(100 * 1024, 'x') + "\r\n");
    ASSERT_TRUE(waitFor([&] { return !log.filter("Table sgScheduledCal refused").isEmpty(); }));
    EXPECT_FALSE(client->has("resource:sgScheduledCal"));

    // The next well-formed table is taken and sent back with its single row.
    client->profile->SendStream(
        server, "sgScheduledCal", header + "\"Daily check\",\"24 h\",\"2024-03-11 06:00\",No,,\r\n");
    ASSERT_TRUE(client->waitEvent("resource:sgScheduledCal"));
    const QStringList back = lines(latest(*client, "sgScheduledCal"));
    ASSERT_EQ(back.size(), 2);
    EXPECT_EQ(platform::fromCommaText(back.at(1)).at(0), QStringLiteral("Daily check"));
}
