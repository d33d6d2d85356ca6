/*
 * Checks the tethering wire codecs against literal examples and round trips. A manager command
 * travels as a name, a host$port string, a number and parameters, separated by "|" and ended by
 * "~", with backslash escapes. Commands are cut from received bytes by splitManagerCommands or,
 * read by read, by ManagerCommandBuffer with a length limit, then decoded by decodeManagerCommand.
 * A profile list rides inside one command parameter. Profile messages travel as
 * name$number$parameters with "#" between the parameters. Further tests cover the pairing hash
 * chain and nonces, connection strings, GUIDs, allowed texts and the discovery targets setting.
 */
#include "tethering/ConnectionString.h"
#include "tethering/DiscoveryTargets.h"
#include "tethering/ManagerCommand.h"
#include "tethering/PairingCrypto.h"
#include "tethering/ProfileList.h"
#include "tethering/ProfileMessage.h"

#include <gtest/gtest.h>

using namespace tethering;

namespace {

// Fixed braced GUIDs, so that the expected wire strings can spell them out.
const QString kServerId = QStringLiteral("{2F1D6C0A-93B4-4E55-8D0C-5A7E2B9C1F04}");
const QString kClientId = QStringLiteral("{7A0B3C9E-1D2F-4E5A-9B8C-0D1E2F3A4B5C}");
const QString kServerProfile = QStringLiteral("{11111111-2222-3333-4444-555555555555}");
const QString kClientProfile = QStringLiteral("{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}");

// Every command form of the protocol page, as it travels, and as it decodes.
struct CommandCase {
    const char* wire;
    ManagerCommand command;
};

QList<CommandCase> commandCases()
{
    const QString lf = QStringLiteral("\n");
    // In the last case, the C source doubles each backslash, so the wire holds Lab\|A\~2 for the
    // field "Lab|A~2". The hashes in TetheringPassword and TetheringGeneratedToken are the values
    // PairingCrypto.WorkedValues derives from the nonces in TetheringRequestPassword and
    // TetheringPairingToken.
    return {
        {"TetheringNewManager|EMPTYTOKEN$2020|1|{2F1D6C0A-93B4-4E55-8D0C-5A7E2B9C1F04}|Name|Text|2020~",
            {"TetheringNewManager", "EMPTYTOKEN$2020", 1, {kServerId, "Name", "Text", "2020"}}},
        {"TetheringShutdown|192.168.1.10$2021|1|{7A0B3C9E-1D2F-4E5A-9B8C-0D1E2F3A4B5C}~",
            {"TetheringShutdown", "192.168.1.10$2021", 1, {kClientId}}},
        {"TetheringDiscoverManagers|192.168.1.10$2021|1|2021~",
            {"TetheringDiscoverManagers", "192.168.1.10$2021", 1, {"2021"}}},
        {"TetheringServerDiscovered|192.168.1.20$2020|1|{2F1D6C0A-93B4-4E55-8D0C-5A7E2B9C1F04}|TetheringManager1|"
         "Instrument|Network~",
            {"TetheringServerDiscovered", "192.168.1.20$2020", 1,
                {kServerId, "TetheringManager1", "Instrument", "Network"}}},
        {"TetheringRequestPair|192.168.1.10$2021|1|{7A0B3C9E-1D2F-4E5A-9B8C-0D1E2F3A4B5C}|ClientManager|Client|192.168."
         "1.20$2020|Network~",
            {"TetheringRequestPair", "192.168.1.10$2021", 1,
                {kClientId, "ClientManager", "Client", "192.168.1.20$2020", "Network"}}},
        {"TetheringRequestPassword|192.168.1.20$2020|0|{2F1D6C0A-93B4-4E55-8D0C-5A7E2B9C1F04}|aB3*x_9+Qz~",
            {"TetheringRequestPassword", "192.168.1.20$2020", 0, {kServerId, "aB3*x_9+Qz"}}},
        {"TetheringPairingToken|192.168.1.20$2020|0|{2F1D6C0A-93B4-4E55-8D0C-5A7E2B9C1F04}|Ty4-0pW*aa~",
            {"TetheringPairingToken", "192.168.1.20$2020", 0, {kServerId, "Ty4-0pW*aa"}}},
        {"TetheringPassword|192.168.1.10$2021|1|a13c895edda0b1730bf096d64ea5548ae845c754|{7A0B3C9E-1D2F-4E5A-9B8C-"
         "0D1E2F3A4B5C}|ClientManager|Client~",
            {"TetheringPassword", "192.168.1.10$2021", 1,
                {"a13c895edda0b1730bf096d64ea5548ae845c754", kClientId, "ClientManager", "Client"}}},
        {"TetheringGeneratedToken|192.168.1.10$2021|1|{7A0B3C9E-1D2F-4E5A-9B8C-0D1E2F3A4B5C}|ClientManager|Client|"
         "58f2e3a78614f9e4a6a7a01d8973a970251125c2~",
            {"TetheringGeneratedToken", "192.168.1.10$2021", 1,
                {kClientId, "ClientManager", "Client", "58f2e3a78614f9e4a6a7a01d8973a970251125c2"}}},
        {"TetheringPairAccepted|192.168.1.20$2020|0|{2F1D6C0A-93B4-4E55-8D0C-5A7E2B9C1F04}|TetheringManager1|"
         "Instrument|EMPTYTOKEN~",
            {"TetheringPairAccepted", "192.168.1.20$2020", 0,
                {kServerId, "TetheringManager1", "Instrument", "EMPTYTOKEN"}}},
        {"TetheringPairDenied|192.168.1.20$2020|0|{2F1D6C0A-93B4-4E55-8D0C-5A7E2B9C1F04}~",
            {"TetheringPairDenied", "192.168.1.20$2020", 0, {kServerId}}},
        {"TetheringDiscoverProfiles|192.168.1.20$2020|0~", {"TetheringDiscoverProfiles", "192.168.1.20$2020", 0, {}}},
        {"TetheringNotification|192.168.1.20$2020|0|{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}|NOT_UPDPRO|{11111111-2222-"
         "3333-4444-555555555555}~",
            {"TetheringNotification", "192.168.1.20$2020", 0, {kClientProfile, "NOT_UPDPRO", kServerProfile}}},
        {"TetheringRequestUnPair|192.168.1.10$2021|1|{7A0B3C9E-1D2F-4E5A-9B8C-0D1E2F3A4B5C}|ClientManager|Client~",
            {"TetheringRequestUnPair", "192.168.1.10$2021", 1, {kClientId, "ClientManager", "Client"}}},
        {"TetheringServerDiscovered|192.168.1.20$2020|1|{2F1D6C0A-93B4-4E55-8D0C-5A7E2B9C1F04}|Lab\\|A\\~2|Instrument|"
         "Network\\|Bluetooth~",
            {"TetheringServerDiscovered", "192.168.1.20$2020", 1,
                {kServerId, "Lab|A~2", "Instrument", "Network|Bluetooth"}}},
    };
}

} // namespace

// Checks both directions: encoding gives the wire bytes, splitting yields exactly one piece, and
// decoding that piece gives the command back.
TEST(ManagerCommandCodec, EveryCommandFormEncodesAndDecodesAsOnTheWire)
{
    for (const CommandCase& c : commandCases()) {
        SCOPED_TRACE(c.wire);
        EXPECT_EQ(encodeManagerCommand(c.command), QByteArray(c.wire));
        const QStringList pieces = splitManagerCommands(QString::fromUtf8(c.wire));
        ASSERT_EQ(pieces.size(), 1);
        const auto decoded = decodeManagerCommand(pieces.first());
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(*decoded, c.command);
    }
}

// encodeProfileList puts "|" between a record's fields and a line feed after each record, then
// "TetheringEndProfiles". Carried as a command parameter, the "|" become "\|", while the line feed
// passes unescaped.
TEST(ManagerCommandCodec, ProfileListTravelsEscapedWithLineFeeds)
{
    TTetheringProfileInfo server;
    server.ManagerIdentifier = kServerId;
    server.ProfileIdentifier = kServerProfile;
    server.ProfileText = QStringLiteral("Instrument");
    server.AllowedConnections << TTetheringConnection{"TCP", "Network", "192.168.1.20$2040"};
    const QString list = encodeProfileList({server});
    const QByteArray wire = encodeManagerCommand({"TetheringBeginProfiles", "192.168.1.20$2020", 0, {list}});
    EXPECT_EQ(wire,
        QByteArray("TetheringBeginProfiles|192.168.1.20$2020|0|{2F1D6C0A-93B4-4E55-8D0C-5A7E2B9C1F04}\\|"
                   "{11111111-2222-3333-4444-555555555555}\\|Instrument\\|\\|APPLICATION\\|1\\|"
                   "TCP,Network,192.168.1.20$2040;\nTetheringEndProfiles~"));

    const auto decoded = decodeManagerCommand(splitManagerCommands(QString::fromUtf8(wire)).first());
    ASSERT_TRUE(decoded);
    // Decoding the command removes the escapes, so decodeProfileList reads the record back equal
    // to server.
    const auto profiles = decodeProfileList(decoded->params.value(0));
    ASSERT_EQ(profiles.size(), 1);
    EXPECT_EQ(profiles.first(), server);
    EXPECT_TRUE(decodeProfileList(QStringLiteral("TetheringEndProfiles")).isEmpty());
}

TEST(ManagerCommandCodec, ProfileListSkipsBadRecordsAndEntries)
{
    int skipped = 0;
    // The record "a|b|c" is skipped and counted. In the good record, the empty entry and the
    // comma-less "bad" entry are dropped without counting, and two connections remain.
    // profileDescription writes the record back without the dropped entries.
    const auto profiles = decodeProfileList(
        QStringLiteral("a|b|c\n{M}|{P}|Text||APPLICATION|1|TCP,Network,h$1;;bad;UDP,x,h$2;\nTetheringEndProfiles"),
        &skipped);
    EXPECT_EQ(skipped, 1);
    ASSERT_EQ(profiles.size(), 1);
    EXPECT_EQ(profiles.first().AllowedConnections.size(), 2);
    EXPECT_EQ(
        profileDescription(profiles.first()), QStringLiteral("{M}|{P}|Text||APPLICATION|1|TCP,Network,h$1;UDP,x,h$2;"));
}

TEST(ManagerCommandCodec, DecodingKeepsThePeersQuirksAndRefusesJunk)
{
    // A trailing empty field is lost, a leading separator is not one.
    EXPECT_EQ(decodeManagerCommand(QStringLiteral("TetheringDiscoverProfiles|h$1|1|"))->params, QStringList());
    // The third field is empty rather than a number, so the command is refused.
    EXPECT_FALSE(decodeManagerCommand(QStringLiteral("A|B|")).has_value());
    // The number field must be digits only; "one" and " 1", with its leading space, are both
    // refused.
    EXPECT_FALSE(decodeManagerCommand(QStringLiteral("Name|h$1|one|x")).has_value());
    EXPECT_FALSE(decodeManagerCommand(QStringLiteral("Name|h$1| 1|x")).has_value());
    // A leading "|" does not open an empty field. It stays in the name, which decodes as "|A".
    ASSERT_TRUE(decodeManagerCommand(QStringLiteral("|A|h$1|1")).has_value());
    EXPECT_EQ(decodeManagerCommand(QStringLiteral("|A|h$1|1"))->name, QStringLiteral("|A"));
    // Several commands in one read; empty pieces skipped.
    const QStringList pieces = splitManagerCommands(QStringLiteral("A|h$1|1|x\\~y~~B|h$1|1~"));
    EXPECT_EQ(pieces, QStringList({QStringLiteral("A|h$1|1|x~y"), QStringLiteral("B|h$1|1")}));
}

TEST(ManagerCommandCodec, BufferJoinsSplitReadsAndEnforcesTheLimit)
{
    // Limit of 64 bytes for a command still being gathered.
    ManagerCommandBuffer buffer(64);
    QStringList pieces;
    int malformed = 0;
    // This read ends in the middle of the port, "$20", so no piece comes out yet, the status is Ok
    // and the bytes are kept.
    EXPECT_EQ(
        buffer.append("TetheringDiscoverProfiles|127.0.0.1$20", pieces, malformed), ManagerCommandBuffer::Status::Ok);
    EXPECT_TRUE(pieces.isEmpty());
    // "21|1~" completes the first command. The escaped "\~" does not end "Next", so that command
    // waits.
    buffer.append("21|1~Next|h$1|1|a\\~", pieces, malformed);
    EXPECT_EQ(pieces, QStringList{QStringLiteral("TetheringDiscoverProfiles|127.0.0.1$2021|1")});
    pieces.clear();
    // "b~" ends "Next". Bytes 0xFF 0xFE are not valid UTF-8, so that piece is counted in malformed
    // and not returned.
    buffer.append("b~\xff\xfe~", pieces, malformed);
    EXPECT_EQ(pieces, QStringList{QStringLiteral("Next|h$1|1|a~b")});
    EXPECT_EQ(malformed, 1);
    // 100 bytes with no "~" pass the 64-byte limit.
    EXPECT_EQ(buffer.append(QByteArray(100, 'x'), pieces, malformed), ManagerCommandBuffer::Status::TooLong);
    ManagerCommandBuffer whole(16);
    // With a limit of 16, a 40-byte command is refused even though its "~" comes in the same read.
    EXPECT_EQ(whole.append(QByteArray(40, 'x') + '~', pieces, malformed), ManagerCommandBuffer::Status::TooLong);
}

// Backslashes travel as peers write them where they escape nothing; where a
// field ends in one (a folder), or one stands before a "|" of a field, they
// are doubled so that every field reads back as it was sent.
TEST(ManagerCommandCodec, FieldsWithBackslashesReadBackAsSent)
{
    // C:\Data\In travels unchanged, since its backslashes escape nothing. The field "Lab \~2"
    // travels as Lab \\~2. A field ending in a backslash, C:\Data\, travels as C:\Data\\, also
    // when it is the last field before a trailing "|".
    const QList<CommandCase> cases{
        {"TetheringServerDiscovered|h$1|1|C:\\Data\\In|Lab \\\\~2|Network~",
            {"TetheringServerDiscovered", "h$1", 1, {"C:\\Data\\In", "Lab \\~2", "Network"}}},
        {"TetheringServerDiscovered|h$1|1|C:\\Data\\\\|Lab|Network~",
            {"TetheringServerDiscovered", "h$1", 1, {"C:\\Data\\", "Lab", "Network"}}},
        {"TetheringServerDiscovered|h$1|1|Id|Lab|C:\\Data\\\\|~",
            {"TetheringServerDiscovered", "h$1", 1, {"Id", "Lab", "C:\\Data\\"}}},
        {"TetheringServerDiscovered|h$1|1|Id|\\\\\\\\|\\\\|~",
            {"TetheringServerDiscovered", "h$1", 1, {"Id", "\\\\", "\\"}}},
        {"TetheringServerDiscovered|h$1|1|a\\\\\\|b|c\\\\~~",
            {"TetheringServerDiscovered", "h$1", 1, {"a\\|b", "c\\~"}}},
    };
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.wire);
        EXPECT_EQ(encodeManagerCommand(c.command), QByteArray(c.wire));
        // Read as a link reads it: a byte at a time, through the buffer.
        ManagerCommandBuffer buffer(1024);
        QStringList pieces;
        int malformed = 0;
        for (const char byte : QByteArray(c.wire))
            buffer.append(QByteArray(1, byte), pieces, malformed);
        ASSERT_EQ(pieces.size(), 1);
        EXPECT_EQ(buffer.pending(), 0);
        const auto decoded = decodeManagerCommand(pieces.first());
        ASSERT_TRUE(decoded);
        EXPECT_EQ(*decoded, c.command);
    }

    // Every field of up to four of "a", "\", "|" and "~", in the middle and last.
    const QString alphabet = QStringLiteral("a\\|~");
    QStringList texts;
    QStringList shorter{QString()};
    for (int length = 1; length <= 4; ++length) {
        QStringList longer;
        for (const QString& text : std::as_const(shorter))
            for (const QChar c : alphabet)
                longer << text + c;
        texts << longer;
        shorter = longer;
    }
    for (const QString& text : std::as_const(texts)) {
        for (const QStringList& params : {QStringList{text, "x"}, QStringList{"x", text}}) {
            const ManagerCommand command{"TetheringNotification", "h$1", 1, params};
            const QStringList pieces = splitManagerCommands(QString::fromUtf8(encodeManagerCommand(command)));
            ASSERT_EQ(pieces.size(), 1) << text.toStdString();
            EXPECT_EQ(decodeManagerCommand(pieces.first()), command) << text.toStdString();
        }
    }
}

// A field that ends in a backslash, from a peer that does not double it,
// escapes what follows: the command goes on (and is closed at the limit).
TEST(ManagerCommandCodec, APeersFieldEndingInABackslashEscapesTheEnd)
{
    ManagerCommandBuffer buffer(1024);
    QStringList pieces;
    int malformed = 0;
    // Here the field "a\" is sent undoubled. Its "\~" is taken as an escaped "~", so no piece
    // comes out and the bytes wait in the buffer.
    buffer.append("TetheringServerDiscovered|h$1|1|Id|Lab|a\\~", pieces, malformed);
    EXPECT_TRUE(pieces.isEmpty());
    EXPECT_GT(buffer.pending(), 0);
}

TEST(ProfileMessageCodec, LiteralExamples)
{
    struct Case {
        const char* wire;
        ProfileMessage message;
    };
    // In the first case the wire holds Run\#1#cost \$5, which decodes to "Run#1" and "cost $5". An
    // escaped "#" or "$" stays in the value, while a bare "#" separates parameters.
    const QList<Case> cases{
        {"SND_STRING$1$Run\\#1#cost \\$5", {"SND_STRING", 1, {"Run#1", "cost $5"}}},
        {"RES_OKCON$1$", {"RES_OKCON", 1, {}}},
        {"CON_PROFIL$1${7A0B3C9E-1D2F-4E5A-9B8C-0D1E2F3A4B5C}#{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}",
            {"CON_PROFIL", 1, {kClientId, kClientProfile}}},
        {"SND_STREAM$1$Report.dde", {"SND_STREAM", 1, {"Report.dde"}}},
        {"SND_STROK$1$Report.dde", {"SND_STROK", 1, {"Report.dde"}}},
        {"RES_ACTASY$1$2", {"RES_ACTASY", 1, {"2"}}},
        {"SND_STRING$1$InstrumentType#?", {"SND_STRING", 1, {"InstrumentType", "?"}}},
        // Backslashes travel as they are; a value may end in one (it is the
        // last parameter), and one before "#" or "$" stays before it.
        {"SND_STRING$1$Folder#C:\\Reports\\", {"SND_STRING", 1, {"Folder", "C:\\Reports\\"}}},
        {"SND_STRING$1$Bin#C:\\\\$Recycle.Bin\\~\\$a.docx", {"SND_STRING", 1, {"Bin", "C:\\$Recycle.Bin\\~$a.docx"}}},
        {"SND_STRING$1$C:\\\\#1#a\\\\#b\\", {"SND_STRING", 1, {"C:\\#1", "a\\#b\\"}}},
        {"SND_STREAM$1$C:\\Out\\", {"SND_STREAM", 1, {"C:\\Out\\"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wire);
        EXPECT_EQ(encodeProfileMessage(c.message), QByteArray(c.wire));
        const auto decoded = decodeProfileMessage(c.wire);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(*decoded, c.message);
    }
    // Refused: no "$" at all, a number field of "x", and a parameter that is not valid UTF-8.
    EXPECT_FALSE(decodeProfileMessage("RES_OKCON").has_value());
    EXPECT_FALSE(decodeProfileMessage("RES_OKCON$x$").has_value());
    EXPECT_FALSE(decodeProfileMessage("SND_STRING$1$a#\xff").has_value());
    // Parameters only with exactly three parts.
    EXPECT_TRUE(decodeProfileMessage("A$1$b$c")->params.isEmpty());
}

TEST(ProfileMessageCodec, EmptyParametersAreLostAsPeersLoseThemSoEmptyValuesTravelAsPlaceholder)
{
    // Empty parameters at either end are dropped: "InstrumentType#" and "#All" each give one. An
    // empty between two separators survives, as in "a##b", which gives three, while in "a##" only
    // the last empty is lost. That is why valueToWire sends an empty value as "?".
    const QList<QPair<const char*, QStringList>> cases{
        {"SND_STRING$1$InstrumentType#", {"InstrumentType"}},
        {"SND_STRING$1$#All", {"All"}},
        {"SND_STRING$1$a##", {"a", ""}},
        {"SND_STRING$1$a##b", {"a", "", "b"}},
    };
    for (const auto& [wire, params] : cases)
        EXPECT_EQ(decodeProfileMessage(wire)->params, params) << wire;
    EXPECT_EQ(valueToWire(QString()), QStringLiteral("?"));
    EXPECT_EQ(valueToWire(QStringLiteral("All")), QStringLiteral("All"));
}

TEST(PairingCrypto, WorkedValues)
{
    // The first hash is the TetheringPassword parameter in commandCases, made from "secret" and
    // the TetheringRequestPassword nonce. The token made the same way from another nonce then
    // takes the place of "secret" in the next step. With the TetheringPairingToken nonce, that
    // step gives the TetheringGeneratedToken parameter.
    EXPECT_EQ(sha1Hex("secret", "aB3*x_9+Qz"), QStringLiteral("a13c895edda0b1730bf096d64ea5548ae845c754"));
    const QString token = sha1Hex("secret", "Kp0/7_mQ2e");
    EXPECT_EQ(token, QStringLiteral("2420ae5c8e44b1897d40b41135b23d98b5237d71"));
    EXPECT_EQ(sha1Hex(token, "Ty4-0pW*aa"), QStringLiteral("58f2e3a78614f9e4a6a7a01d8973a970251125c2"));
    EXPECT_EQ(sha1Hex(token, "Zq_8+LmN0c"), QStringLiteral("b464bf896ab7c292d30364c9073a145dd86cced5"));
}

TEST(PairingCrypto, NoncesAndComparison)
{
    // A nonce is 10 ASCII letters or digits, and a second call gives a different one.
    const QString a = freshNonce();
    EXPECT_EQ(a.size(), 10);
    EXPECT_NE(a, freshNonce());
    for (QChar c : a)
        EXPECT_TRUE(c.isLetterOrNumber() && c.unicode() < 128);
    EXPECT_TRUE(constantTimeEquals("abc", "abc"));
    EXPECT_FALSE(constantTimeEquals("abc", "abd"));
    // Texts of different lengths compare unequal, and an empty text is no exception.
    EXPECT_FALSE(constantTimeEquals("abc", "abcd"));
    EXPECT_FALSE(constantTimeEquals("", "a"));
}

TEST(Identifiers, ConnectionStringsGuidsAndTexts)
{
    // "host$port" splits at the "$". A text without "$" is refused, and so are ports 0 and 70000.
    // "EMPTYTOKEN" as host parses but is marked hostUnknown.
    const auto cs = parseConnectionString("192.168.1.20$2020");
    ASSERT_TRUE(cs);
    EXPECT_EQ(cs->host, QStringLiteral("192.168.1.20"));
    EXPECT_EQ(cs->port, 2020);
    EXPECT_TRUE(parseConnectionString("EMPTYTOKEN$2020")->hostUnknown());
    EXPECT_FALSE(parseConnectionString("EMPTYTOKEN"));
    EXPECT_FALSE(parseConnectionString("h$0"));
    EXPECT_FALSE(parseConnectionString("h$70000"));
    // isGuid wants the braced form; newGuid returns it in uppercase.
    EXPECT_TRUE(isGuid(kServerId));
    EXPECT_TRUE(isGuid(newGuid()));
    const QString guid = newGuid();
    EXPECT_EQ(guid, guid.toUpper());
    EXPECT_FALSE(isGuid("2F1D6C0A-93B4-4E55-8D0C-5A7E2B9C1F04"));
    EXPECT_TRUE(isValidTetheringText("Instrument 1"));
    // Texts are refused when empty or when they contain "|", "~", "$", "#", "*", a backslash or a
    // line feed. A second argument of true admits the empty text.
    for (const char* bad : {"", "a|b", "a~b", "a$b", "a#b", "a*b", "a\\b", "a\nb"})
        EXPECT_FALSE(isValidTetheringText(bad)) << bad;
    EXPECT_TRUE(isValidTetheringText("", true));
}

TEST(DiscoveryTargetsSetting, HostsNetworksAndNames)
{
    const DiscoveryTargets t = parseDiscoveryTargets(" 127.0.0.1 ; 10.1.2.0;lab-host;;");
    ASSERT_EQ(t.addresses.size(), 1 + 254);
    EXPECT_EQ(t.addresses.first().address, QHostAddress("127.0.0.1"));
    EXPECT_EQ(t.addresses.at(1).address, QHostAddress("10.1.2.1"));
    EXPECT_EQ(t.addresses.last().address, QHostAddress("10.1.2.254"));
    EXPECT_EQ(t.hostNames, QStringList{"lab-host"});
    EXPECT_TRUE(parseDiscoveryTargets("").addresses.isEmpty());
    // Every address that "broadcast" yields carries a non-null fieldAddress.
    for (const auto& target : parseDiscoveryTargets("broadcast").addresses)
        EXPECT_FALSE(target.fieldAddress.isNull());
}
