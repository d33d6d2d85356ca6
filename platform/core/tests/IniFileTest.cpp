/*
 * Checks INI parsing and section replacement: file order, lookups that ignore case, decoding,
 * duplicate keys, and tolerance of broken and very large input. It also checks that a program's
 * own sections are rewritten byte for byte in Windows-1252, UTF-8 and UTF-16 files.
 */
#include "core/IniFile.h"
#include "core/IniSections.h"
#include "core/TextCodec.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using platform::IniFile;

TEST(IniFile, KeepsFileOrderAndValuesAsStored)
{
    // None of these become sections: the comment, a key before any section, and a line lacking
    // ']'. Within a section, lines without '=' or with an empty key are dropped. Keys and values
    // are trimmed but quotes in values stay, and CR LF and LF ends mix freely.
    const IniFile ini = IniFile::parse("; comment\r\n"
                                       "orphan=before any section\r\n"
                                       "[Run B]\r\n"
                                       "Unit=pg\r\n"
                                       "  1 = 1,0.05,\"a b\"  \r\n"
                                       "no equals sign here\r\n"
                                       "=no key\r\n"
                                       "Mode=Height\n"
                                       "[Run A]\n"
                                       "Index=\"quoted\"\n"
                                       "[broken\n"
                                       "[Empty]\n");
    EXPECT_EQ(ini.sectionNames(), (QStringList{"Run B", "Run A", "Empty"}));
    EXPECT_EQ(ini.keyNames("Run B"), (QStringList{"Unit", "1", "Mode"}));
    EXPECT_EQ(ini.value("Run B", "1"), QString("1,0.05,\"a b\""));
    // Section and key names match regardless of case.
    EXPECT_EQ(ini.value("run b", "UNIT"), QString("pg"));
    EXPECT_EQ(ini.value("Run A", "Index"), QString("\"quoted\""));
    EXPECT_TRUE(ini.keyNames("Empty").isEmpty());
    EXPECT_TRUE(ini.keyNames("Missing").isEmpty());
    EXPECT_EQ(ini.value("Missing", "x", "default"), QString("default"));
}

TEST(IniFile, DecodesAnsiUnlessMarked)
{
    // Without a mark, B5 and B3 read as Windows-1252; after the UTF-8 mark, C2 B5 reads as one
    // character.
    EXPECT_EQ(IniFile::parse("[S]\nUnit=\xB5g m-\xB3\n").value("S", "Unit"), QString::fromUtf8("µg m-³"));
    EXPECT_EQ(IniFile::parse("\xEF\xBB\xBF[S]\nUnit=\xC2\xB5g\n").value("S", "Unit"), QString::fromUtf8("µg"));
}

TEST(IniFile, DuplicateKeysAreListedAndTheFirstValueWins)
{
    const IniFile ini = IniFile::parse("[S]\nk=1\nk=2\n");
    // Both duplicates are listed and kept as entries in file order, but value() returns the first.
    EXPECT_EQ(ini.keyNames("S"), (QStringList{"k", "k"}));
    EXPECT_EQ(ini.value("S", "k"), QString("1"));
    ASSERT_EQ(ini.entries("S").size(), 2);
    EXPECT_EQ(ini.entries("S")[1].value, QString("2"));
}

// The names alone are found as the full parse finds them: blanks around,
// comments and bad lines skipped, the last ']' closing, any line end.
TEST(IniFile, SectionNamesAloneMatchTheFullParse)
{
    // " [ One ]" gives "One" once blanks are trimmed. "[Two] x ]", split off by a lone CR, closes
    // at its last ']' and gives "Two] x". "\t[]" gives an empty name. ";[comment]",
    // "[unterminated", "key=[...]" and "[Three" without ']' give no section.
    const QString text = QStringLiteral(" [ One ]\r\nk=v\r\n;[comment]\n[unterminated\r[Two] x ]\n\t[]\r\n"
                                        "key=[not a section]\n[Three");
    const QStringList names = IniFile::sectionNamesOfText(text);
    EXPECT_EQ(names, (QStringList{"One", "Two] x", ""}));
    // The names-only scan must agree exactly with the full parse of the same text.
    EXPECT_EQ(names, IniFile::parseText(text).sectionNames());
    EXPECT_TRUE(IniFile::sectionNamesOfText(QString()).isEmpty());
}

TEST(IniFile, MissingDirectoryAndBinaryFilesAreEmptyNotFatal)
{
    QTemporaryDir dir;
    // A missing file and a directory both load as empty files instead of failing.
    EXPECT_TRUE(IniFile::load(dir.filePath("missing.lib")).sectionNames().isEmpty());
    EXPECT_TRUE(IniFile::load(dir.path()).sectionNames().isEmpty());
    QByteArray binary(4096, '\0');
    // Byte i is (i × 131) mod 256. Since 131 is odd, each 256-byte block holds every byte value
    // once, including NUL, CR, '[' and ']'.
    for (int i = 0; i < binary.size(); ++i)
        binary[i] = char((i * 131) & 0xFF);
    IniFile::parse(binary); // must simply not crash
}

// Twelve megabytes in some 170 000 lines: a parse that rescans the text for
// each line would run for hours and end at the test's time-out, a linear one
// takes seconds. The speed itself is reported by the INI parse benchmark.
TEST(IniFile, LargeFileParsesWithoutRescanning)
{
    QByteArray big;
    big.reserve(12 * 1024 * 1024);
    int section = 0;
    // Builds the same shape as the benchmark text. Afterwards, section is the number of sections
    // written, so the last name must be "Run <section - 1>".
    while (big.size() < 12 * 1024 * 1024) {
        big += "[Run " + QByteArray::number(section++) + "]\r\n";
        for (int k = 0; k < 12; ++k)
            big += QByteArray::number(k) + "=1,0.05,1234.5,0.000,yes,,,25.0,1.0,01/02/2024 10:00\r\n";
    }
    const IniFile ini = IniFile::parse(big);
    const QStringList names = ini.sectionNames();
    // Every section must survive: the count equals the number written, and the last section keeps
    // all twelve keys.
    ASSERT_EQ(names.size(), section);
    EXPECT_EQ(names.back(), QStringLiteral("Run %1").arg(section - 1));
    EXPECT_EQ(ini.keyNames(names.back()).size(), 12);
}

TEST(IniSections, OwnSectionsAreReplacedInPlaceAndEveryOtherByteKept)
{
    // A section is owned when its name begins with "Side" in any case. Both "SidePanel" and
    // "sidepanelPANEL0" are therefore replaced by the single section in mine.
    const auto owned = [](QStringView name) { return name.startsWith(u"Side", Qt::CaseInsensitive); };
    // The surrounding text mixes LF and CR LF ends, has spaces around '=', and holds characters
    // beyond ASCII. Any re-encoding or normalising of the other sections would therefore change
    // the bytes.
    const QString before = QStringLiteral("; Müller's settings\n[Operator]\r\nName=Müller – Lab 3\r\n");
    const QString after = QStringLiteral("[Other]\nKey = Wert ß\n");
    const QString old = QStringLiteral("[SidePanel]\r\nLocked=1\r\n[sidepanelPANEL0]\r\nOpenWidth=90\r\n");
    const QString mine = QStringLiteral("[SidePanel]\r\nLocked=0\r\n");
    struct Case {
        const char* name;
        std::function<QByteArray(const QString&)> encode;
    };
    const QList<Case> cases = {
        {"ansi", [](const QString& t) { return platform::encodeWindows1252(t); }},
        {"utf-8", [](const QString& t) { return QByteArray("\xEF\xBB\xBF") + t.toUtf8(); }},
        {"utf-16",
            [](const QString& t) {
                // The QString's UTF-16 units go out as raw bytes after the FF FE mark.
                return QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char*>(t.utf16()), t.size() * 2);
            }},
    };
    for (const Case& c : cases) {
        const QByteArray file = c.encode(before + old + after);
        QByteArray written = platform::replaceIniSections(file, owned, mine);
        EXPECT_EQ(written, c.encode(before + mine + after)) << c.name;
        // Ten more writes over the result must leave it unchanged.
        for (int i = 0; i < 10; ++i)
            written = platform::replaceIniSections(written, owned, mine);
        EXPECT_EQ(written, c.encode(before + mine + after)) << c.name;
        // Without sections of its own, the file gains them at its end.
        EXPECT_EQ(platform::replaceIniSections(c.encode(QStringLiteral("[Operator]\r\nName=Müller")), owned, mine),
            c.encode(QStringLiteral("[Operator]\r\nName=Müller\r\n") + mine))
            << c.name;
    }
    // An empty file has no mark, so it gains only the sections, in Windows-1252. No CR LF goes
    // before them, unlike in the file above that ended without a line break.
    EXPECT_EQ(platform::replaceIniSections({}, owned, mine), platform::encodeWindows1252(mine));
}
