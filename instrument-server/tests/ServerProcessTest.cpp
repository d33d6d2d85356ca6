// The built program: started with its own ports, driven by control lines.
#include "RawPeer.h"
#include "ServerHarness.h"

#include "testing/TestPaths.h"

#include "tethering/ConnectionString.h"
#include "tethering/PairingCrypto.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>
#include <vector>

using namespace tethering_test;

namespace {

// The program on the ports of `settings`, its first line read.
bool startServer(QProcess& process, const tethering::TetheringSettings& settings, const QString& settingsFile)
{
    process.setProgram(testing_support::binDir() + "/instrument-server");
    process.setArguments(
        {"--manager-ports", QStringLiteral("%1-%2").arg(settings.managerPortFirst).arg(settings.managerPortLast),
            "--profile-ports", QStringLiteral("%1-%2").arg(settings.profilePortFirst).arg(settings.profilePortLast),
            "--listen", "127.0.0.1", "--tick", "0", "--text", "Bench Simulator", "--settings", settingsFile});
    process.start();
    // Startup counts as successful only when the process has started, one line can be read and
    // that line begins with the banner naming the --text value.
    return process.waitForStarted(kEventWaitCeilingMs) && waitFor([&] { return process.canReadLine(); })
        && process.readLine().startsWith("Instrument server \"Bench Simulator\"");
}

// Discovers the program's manager and pairs, connects as the client does.
std::optional<tethering::TTetheringManagerInfo> connectClient(TestSide& client)
{
    // Discovery matches the manager by the text given with --text in startServer.
    const auto discovered = discoverManager(client, "Bench Simulator");
    if (!discovered)
        return std::nullopt;
    const auto found = *discovered;
    client.manager->PairManager(found);
    // Connect needs the server's profile, which becomes known only after pairing, so the wait must
    // come first.
    if (!waitFor([&] { return client.remoteProfile(found.ManagerIdentifier).has_value(); }))
        return std::nullopt;
    client.profile->Connect(*client.remoteProfile(found.ManagerIdentifier));
    if (!client.waitEvent("connected:Bench Simulator"))
        return std::nullopt;
    // The manager info is returned so that callers can expect a shutdown event carrying its
    // identifier.
    return found;
}

} // namespace

TEST(InstrumentServerProgram, ServesAClientAndEndsOnQuit)
{
    // Each test uses its own slot so that its port ranges do not overlap with those of other
    // tests.
    const auto settings = settingsForSlot(70);
    QProcess process;
    ASSERT_TRUE(startServer(process, settings, "/nonexistent/Tethering.ini"));

    const auto exchange = tethering::ExchangeConstants::defaults();
    TestSide client(settings, "tmClientManager", exchange.clientManagerText, exchange.profileGroup);
    client.passwordAnswer = exchange.passPhrase;
    client.manager->SetEnabled(true);
    const auto found = connectClient(client);
    ASSERT_TRUE(found);
    // An empty InstrumentType request; the server's answer arrives as a resource event of that
    // name.
    client.profile->SendString(client.profile->ConnectedProfiles().value(0), "InstrumentType", "");
    ASSERT_TRUE(client.waitEvent("resource:InstrumentType"));

    // Control lines go to the program's standard input: "status" prints the pairings, and "quit"
    // ends the program with exit code 0.
    process.write("status\nquit\n");
    EXPECT_TRUE(waitFor([&] { return process.state() == QProcess::NotRunning; }));
    EXPECT_EQ(process.exitCode(), 0);
    // Quitting must tell the connected client through a shutdown event for the server's manager
    // identifier.
    EXPECT_TRUE(client.waitEvent("shutdown:" + found->ManagerIdentifier));
    const QString output = QString::fromUtf8(process.readAllStandardOutput());
    // The pairing line may name the client by its manager name or by its text.
    EXPECT_TRUE(output.contains("paired: tmClientManager") || output.contains("paired: " + exchange.clientManagerText))
        << output.toStdString();
    // The pass phrase must never appear in the program's output.
    EXPECT_FALSE(output.contains(exchange.passPhrase));
}

// Strangers on many addresses ask to pair under a text of 60,000 characters
// and answer every challenge wrong. Both logs (the tethering layer's on the
// error output, the program's own) show each text cut short, and no more
// wrong answers than the drop log's limit allows; a genuine client then
// pairs, connects and gets an alarm.
TEST(InstrumentServerProgram, WrongAnswersWithLongTextsWriteShortLinesWithinTheDropLogsLimit)
{
    const auto settings = settingsForSlot(94);
    // Each peer sends one pair request and one wrong answer.
    constexpr int Attackers = 24;
    // Both logs may write at most this many drop lines in the single 600 s interval the settings
    // file sets.
    constexpr int LinesPerInterval = 4;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile ini(dir.filePath("Tethering.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // One interval for the whole flood, and every answer judged.
    ini.write(QStringLiteral("[Tethering]\ndroppedLogIntervalMs=600000\ndroppedLogLinesPerInterval=%1\n"
                             "maxWrongPassPhrasesPerSecond=1000\nmaxPairingRequestsPerSecond=1000\n")
                  .arg(LinesPerInterval)
                  .toUtf8());
    ini.close();
    QProcess process;
    ASSERT_TRUE(startServer(process, settings, ini.fileName()));
    // The server's manager address in the protocol's address$port form.
    const QString serverField = QStringLiteral("127.0.0.1$%1").arg(settings.managerPortFirst);

    const QString longText(60000, QLatin1Char('x'));
    std::vector<std::unique_ptr<RawPeer>> raws;
    for (int a = 0; a < Attackers; ++a) {
        raws.push_back(std::make_unique<RawPeer>(
            settings.managerPortLast, settings.profilePortLast, QHostAddress(QStringLiteral("127.0.0.%1").arg(2 + a))));
        ASSERT_TRUE(raws.back()->bound);
    }
    QElapsedTimer flood;
    flood.start();
    for (const auto& raw : raws) {
        // A fresh identifier for each peer, sent in both its request and its answer.
        const QString id = tethering::newGuid();
        raw->sendManager(QStringLiteral("TetheringRequestPair|%1|1|%2|Attacker|%3|%4|Network~")
                             .arg(raw->field(), id, longText, serverField)
                             .toUtf8(),
            settings.managerPortFirst);
        // The answer is sent only after the challenge has arrived.
        ASSERT_FALSE(raw->command("TetheringRequestPassword|").isEmpty());
        // Forty zeros have the length of a hex SHA-1 answer but are not the correct one.
        raw->sendManager(QStringLiteral("TetheringPassword|%1|1|%2|%3|Attacker|%4~")
                             .arg(raw->field(), QString(40, QLatin1Char('0')), id, longText)
                             .toUtf8(),
            settings.managerPortFirst);
    }
    // Every peer must be refused before the logs are read, so that every wrong answer has been
    // judged.
    for (const auto& raw : raws)
        ASSERT_FALSE(raw->command("TetheringPairDenied|").isEmpty());
    const QByteArray out = process.readAllStandardOutput();
    const QByteArray err = process.readAllStandardError();
    const double seconds = double(flood.elapsed()) / 1000.0;
    std::cout << "Flood of " << Attackers << " wrong answers with 60,000-character texts: " << out.size()
              << " bytes of output, " << err.size() << " of error output in " << seconds << " s" << std::endl;

    // The program's own log writes "Wrong pass phrase", while the tethering layer writes "Wrong
    // password" on the error output.
    const qsizetype wrongPassPhrase = out.count("Wrong pass phrase from");
    const qsizetype wrongPassword = err.count("Wrong password from");
    EXPECT_GE(wrongPassPhrase, 1);
    EXPECT_LE(wrongPassPhrase, LinesPerInterval);
    EXPECT_GE(wrongPassword, 1);
    EXPECT_LE(wrongPassword, LinesPerInterval);
    // A limit of 600 bytes per line shows that each 60,000-character text was cut short.
    for (const QByteArray& line : out.split('\n') + err.split('\n'))
        EXPECT_LE(line.size(), 600) << line.left(300).toStdString();
    // The flood's texts alone were 2.9 MB.
    EXPECT_LE(out.size() + err.size(), 16 * 1024);

    // Releasing the peers' sockets before the real client pairs.
    raws.clear();
    const auto exchange = tethering::ExchangeConstants::defaults();
    TestSide client(settings, "tmClientManager", exchange.clientManagerText, exchange.profileGroup);
    client.passwordAnswer = exchange.passPhrase;
    client.manager->SetEnabled(true);
    ASSERT_TRUE(connectClient(client));
    // The "alarm" control line makes the server send the client an sgAlarms resource.
    process.write("alarm\n");
    EXPECT_TRUE(client.waitEvent("resource:sgAlarms"));
    process.write("quit\n");
    EXPECT_TRUE(waitFor([&] { return process.state() == QProcess::NotRunning; }));
}

// A peer whose name and text end in a backslash (a folder) writes them
// doubled before a separator: the program pairs with it under them as sent.
TEST(InstrumentServerProgram, NamesEndingInABackslashArriveAsSent)
{
    const auto settings = settingsForSlot(96);
    QProcess process;
    ASSERT_TRUE(startServer(process, settings, "/nonexistent/Tethering.ini"));
    RawPeer raw(settings.managerPortLast, settings.profilePortLast, QHostAddress(QStringLiteral("127.0.0.2")));
    ASSERT_TRUE(raw.bound);
    // On the wire each name ends in two backslashes before the '|' separator, which stand for one
    // trailing backslash.
    raw.sendManager(QStringLiteral("TetheringRequestPair|%1|1|%2|Lab\\\\|C:\\Data\\\\|127.0.0.1$%3|Network~")
                        .arg(raw.field(), raw.id)
                        .arg(settings.managerPortFirst)
                        .toUtf8(),
        settings.managerPortFirst);
    const QString challenge = raw.command("TetheringRequestPassword|");
    ASSERT_FALSE(challenge.isEmpty());
    // The nonce is the fifth '|'-separated field of the challenge, with its closing '~' removed by
    // chopped(1).
    const QString nonce = challenge.section(QLatin1Char('|'), 4, 4).chopped(1);
    // The correct answer is the SHA-1 hex of the default pass phrase together with the nonce.
    const QString answer = tethering::sha1Hex(tethering::ExchangeConstants::defaults().passPhrase, nonce);
    raw.sendManager(
        QStringLiteral("TetheringPassword|%1|1|%2|%3|Lab\\\\|C:\\Data\\\\|~").arg(raw.field(), answer, raw.id).toUtf8(),
        settings.managerPortFirst);
    EXPECT_FALSE(raw.command("TetheringPairAccepted|").isEmpty());
    process.write("status\nquit\n");
    EXPECT_TRUE(waitFor([&] { return process.state() == QProcess::NotRunning; }));
    const QString output = QString::fromUtf8(process.readAllStandardOutput());
    // Both log lines must show the text with a single trailing backslash, as it was sent.
    EXPECT_TRUE(output.contains(QStringLiteral("Paired with C:\\Data\\ (%1").arg(raw.id))) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("paired: C:\\Data\\;"))) << output.toStdString();
}
