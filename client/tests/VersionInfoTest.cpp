// The version resource: built into Farlink, read back from its file, and
// every failure on files made for the purpose.
#include "About.h"
#include "ElfSection.h"
#include "VerInfo.h"
#include "VersionResource.h"

#include "testing/TestPaths.h"
#include "ui/DialogService.h"

#include <QDate>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <elf.h>
#include <gtest/gtest.h>

namespace vr = version_resource;

namespace {

// A small ELF64 file with the given sections after the null section. When
// `sectionOffsetDelta` is set, the last section's offset is moved by it.
QByteArray craftElf(const QList<std::pair<QByteArray, QByteArray>>& sections, quint64 sectionOffsetDelta = 0)
{
    // The ELF header's room is reserved first and filled in at 225, once the section header
    // table's offset and count are known.
    QByteArray body(sizeof(Elf64_Ehdr), '\0');
    // The string table starts with a null byte, so ".shstrtab" sits at index 1, which is the
    // sh_name given at 203. User section names follow from index 11.
    QByteArray names("\0.shstrtab\0", 11);
    // Index 0 is the zero-filled null section header that ELF requires.
    QList<Elf64_Shdr> headers(1);
    for (const auto& [name, data] : sections) {
        Elf64_Shdr header{};
        // Each name's index is the table size before it is appended. In withResource's file,
        // ".text" gets 11, and its data lands at offset 64, right after the header.
        header.sh_name = Elf64_Word(names.size());
        names += name + '\0';
        header.sh_type = SHT_PROGBITS;
        header.sh_offset = Elf64_Off(body.size());
        header.sh_size = Elf64_Xword(data.size());
        body += data;
        headers.append(header);
    }
    // Only the last user section moves, and its data stays where it was, so its header points away
    // from its bytes. With no sections there is nothing to move.
    if (sectionOffsetDelta && !sections.isEmpty())
        headers.last().sh_offset += sectionOffsetDelta;
    Elf64_Shdr nameTable{};
    nameTable.sh_name = 1;
    nameTable.sh_type = SHT_STRTAB;
    nameTable.sh_offset = Elf64_Off(body.size());
    nameTable.sh_size = Elf64_Xword(names.size());
    body += names;
    headers.append(nameTable);
    // The section header table that follows is padded to an 8-byte boundary.
    while (body.size() % 8)
        body += '\0';

    Elf64_Ehdr ehdr{};
    std::memcpy(ehdr.e_ident, ELFMAG, SELFMAG);
    ehdr.e_ident[EI_CLASS] = ELFCLASS64;
    ehdr.e_ident[EI_DATA] = ELFDATA2LSB;
    ehdr.e_ident[EI_VERSION] = EV_CURRENT;
    ehdr.e_type = ET_EXEC;
    ehdr.e_machine = EM_X86_64;
    ehdr.e_version = EV_CURRENT;
    ehdr.e_ehsize = sizeof(Elf64_Ehdr);
    ehdr.e_shoff = Elf64_Off(body.size());
    ehdr.e_shentsize = sizeof(Elf64_Shdr);
    ehdr.e_shnum = Elf64_Half(headers.size());
    // The name table is always the last header. For withResource's file that gives four headers
    // (null, .text, the resource, .shstrtab) and an index of 3.
    ehdr.e_shstrndx = Elf64_Half(headers.size() - 1);
    std::memcpy(body.data(), &ehdr, sizeof ehdr); // the test machine is little-endian
    for (const Elf64_Shdr& header : headers)
        body.append(reinterpret_cast<const char*>(&header), sizeof header);
    return body;
}

vr::Contents farlinkLike()
{
    vr::Contents contents;
    contents.fixed->fileVersionMS = 0x00010000;
    contents.fixed->fileVersionLS = 0x00020003;
    contents.fixed->productVersionMS = 0x00010000;
    contents.fixed->productVersionLS = 0x00020000;
    contents.translations = {0x04E40809};
    contents.tableName = QStringLiteral("080904E4");
    // CompanyName is present but empty, which test 297 reads back as an empty string.
    contents.strings
        = {{QStringLiteral("ProductName"), QStringLiteral("Farlink")}, {QStringLiteral("CompanyName"), QString()}};
    return contents;
}

class VersionFiles : public ::testing::Test {
protected:
    QString file(const QByteArray& content)
    {
        // The running count gives every crafted file its own name within the test's temporary
        // folder.
        const QString path = dir_.filePath(QStringLiteral("program%1").arg(++count_));
        QFile out(path);
        // The QFile is closed when it goes out of scope at the return, so the content is flushed
        // before the path is used.
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(content);
        return path;
    }
    QString withResource(const QByteArray& resource, quint64 offsetDelta = 0)
    {
        // The 64-byte .text section comes before the resource, so the resource is the last section
        // and the one that offsetDelta moves.
        return file(craftElf({{".text", QByteArray(64, '\x90')}, {VersionSectionName, resource}}, offsetDelta));
    }
    // The message of the failure that reading raises.
    static QString failure(const QString& path)
    {
        // Returns an empty string when reading succeeds, so a non-empty result means a failure was
        // raised.
        try {
            TVerInfoRes info(path);
        } catch (const platform::Exception& e) {
            return e.message();
        }
        return {};
    }

    QTemporaryDir dir_;
    int count_ = 0;
};

QString farlinkProgram() { return testing_support::binDir() + QStringLiteral("/Farlink"); }

} // namespace

TEST(VersionInfo, FarlinkCarriesItsNameAndVersion)
{
    TVerInfoRes info(farlinkProgram());
    EXPECT_EQ(info.GetPreDefKeyString(TVerInfoType::viProductName), QStringLiteral("Farlink"));
    EXPECT_EQ(info.GetPreDefKeyString(TVerInfoType::viFileVersion), QStringLiteral("1.0.2.3"));
    EXPECT_EQ(info.FileVersion(), QStringLiteral("1.0.2.3"));
    EXPECT_EQ(info.ProductVersion(), QStringLiteral("1.0.2.3"));
    EXPECT_EQ(info.FileOS(), QStringLiteral("Designed for 32-bit Windows"));
    EXPECT_TRUE(info.FileFlags().isEmpty());
    EXPECT_EQ(info.GetUserDefKeyString(QStringLiteral("NoSuchKey")), QString());
}

TEST_F(VersionFiles, ACraftedResourceReadsBack)
{
    TVerInfoRes info(withResource(vr::write(farlinkLike())));
    EXPECT_EQ(info.FileVersion(), QStringLiteral("1.0.2.3"));
    EXPECT_EQ(info.ProductVersion(), QStringLiteral("1.0.2.0"));
    EXPECT_EQ(info.GetPreDefKeyString(TVerInfoType::viProductName), QStringLiteral("Farlink"));
    EXPECT_EQ(info.GetUserDefKeyString(QStringLiteral("productname")), QStringLiteral("Farlink"));
    EXPECT_EQ(info.GetPreDefKeyString(TVerInfoType::viCompanyName), QString());
    EXPECT_EQ(info.GetPreDefKeyString(TVerInfoType::viComments), QString());
}

TEST_F(VersionFiles, EachFailureHasItsMessage)
{
    vr::Contents noTranslation = farlinkLike();
    noTranslation.translations.clear();
    vr::Contents noFixed = farlinkLike();
    noFixed.fixed.reset();
    QByteArray badRoot = vr::write(farlinkLike());
    // Changing a byte of the root's key is enough to make the file fail with the "cannot" message
    // at 319.
    badRoot[6] = 'X'; // the root's key is no longer "VS_VERSION_INFO"
    QByteArray tooLong = vr::write(farlinkLike());
    // Overwrites the leading 16-bit little-endian field with a value four bytes larger than the
    // whole resource, so it claims bytes past the end of the section.
    qToLittleEndian<quint16>(quint16(tooLong.size() + 4), tooLong.data());

    const QString none = QStringLiteral("No Version Info Available.");
    const QString cannot = QStringLiteral("Cannot obtain version info.");
    EXPECT_EQ(failure(dir_.filePath(QStringLiteral("missing"))), none);
    EXPECT_EQ(failure(file("#!/bin/sh\necho not an executable of ours\n")), none);
    // A valid ELF file that has no version section gives the same "none" message as a missing file
    // or a shell script.
    EXPECT_EQ(failure(file(craftElf({{".text", QByteArray(16, '\0')}}))), none);
    EXPECT_EQ(failure(withResource(QByteArray())), none);
    // Moving the resource by 1 MiB leaves it findable by name, but its bytes are beyond the end of
    // the file. ReadElfSection's bounds check then fails, which gives the "cannot" message rather
    // than "none".
    EXPECT_EQ(failure(withResource(vr::write(farlinkLike()), 1 << 20)), cannot);
    EXPECT_EQ(failure(withResource(badRoot)), cannot);
    EXPECT_EQ(failure(withResource(tooLong)), cannot);
    EXPECT_EQ(failure(withResource(vr::write(noTranslation))), QStringLiteral("No language info."));
    EXPECT_EQ(failure(withResource(vr::write(noFixed))), QStringLiteral("No fixed file info"));

    // The specific exception type is checked as well as its message.
    try {
        TVerInfoRes info(withResource(vr::write(noFixed)));
        ADD_FAILURE();
    } catch (const eNoFixeVerInfo&) {
    }
    EXPECT_THROW(TVerInfoRes{withResource(vr::write(noTranslation))}, EVerInfoError);
    EXPECT_THROW(TVerInfoRes{withResource(QByteArray())}, ENoVerInfoError);
}

TEST_F(VersionFiles, TruncatedAndDamagedFilesNeverReadPastTheirEnd)
{
    const QByteArray whole = craftElf({{VersionSectionName, vr::write(farlinkLike())}});
    // Cuts the file at every seventh length below its full size. Each cut loses at least part of
    // the section header table at the end, so every one must fail.
    for (qsizetype length = 0; length < whole.size(); length += 7)
        EXPECT_FALSE(failure(file(whole.left(length))).isEmpty()) << length;
    QByteArray hugeTable = whole;
    const Elf64_Half manySections = 0xFFFF;
    // Claims 65535 sections. Read from 64-byte entries, they would overrun the file, so
    // FindElfSection's count check rejects the file and reports no version info.
    std::memcpy(hugeTable.data() + offsetof(Elf64_Ehdr, e_shnum), &manySections, sizeof manySections);
    EXPECT_EQ(failure(file(hugeTable)), QStringLiteral("No Version Info Available."));
}

TEST(VersionInfo, FileFlagsHonourTheirMask)
{
    // The expected lists show that a set flag outside the mask gives no text.
    EXPECT_EQ(FileFlagTexts(0x3F, 0x3F), (QStringList{"Pre-release", "Private build", "Special build", "Debug"}));
    EXPECT_EQ(FileFlagTexts(0x01, 0x3E), QStringList());
    EXPECT_EQ(FileFlagTexts(0x2B, 0x3E), (QStringList{"Pre-release", "Private build", "Special build"}));
    EXPECT_EQ(FileFlagTexts(0x14, 0x3F), QStringList());
}

TEST_F(VersionFiles, FileFlagsOfAResourceWhoseMaskClearsTheDebugBit)
{
    vr::Contents contents = farlinkLike();
    contents.fixed->fileFlags = 0x01 | 0x02;
    contents.fixed->fileFlagsMask = 0x3E;
    EXPECT_EQ(TVerInfoRes(withResource(vr::write(contents))).FileFlags(), QStringList{"Pre-release"});
}

TEST(VersionInfo, FileOSTexts)
{
    // Values that are not in the table come back as "Unknown".
    const std::pair<std::uint32_t, const char*> cases[] = {
        {0x1, "Designed for 16-bit Windows"},
        {0x4, "Designed for 32-bit Windows"},
        {0x10001, "Designed for 16-bit Windows, running on MS-DOS"},
        {0x30003, "Designed for 32-bit PM, running on 32-bit OS/2"},
        {0x40000, "Designed for Windows NT"},
        {0x40004, "Designed for Win32 API, running on Windows/NT"},
        {0x0, "Unknown"},
        {0x50000, "Unknown"},
    };
    for (const auto& [os, text] : cases)
        EXPECT_EQ(FileOSText(os), QString::fromLatin1(text)) << os;
}

TEST(AboutBox, ShowsTheProductAndVersionOfTheProgram)
{
    // Captures any dialog the box might raise; 392 checks that none was shown.
    platform::ScopedScriptedDialogs dialogs;
    TfrmAbout box(farlinkProgram());
    box.show();
    QApplication::processEvents();
    EXPECT_EQ(box.windowTitle(), QStringLiteral("About Farlink"));
    EXPECT_EQ(box.findChild<QLabel*>(QStringLiteral("ProgramName"))->text(), QStringLiteral("Farlink version 1.0.2.3"));
    EXPECT_TRUE(box.findChild<QLabel*>(QStringLiteral("CopyrightLabel"))
                    ->text()
                    .contains(QString::number(QDate::currentDate().year())));
    EXPECT_EQ(
        box.findChild<QLabel*>(QStringLiteral("RightsReservedLabel"))->text(), QStringLiteral("All rights reserved."));
    EXPECT_EQ(box.size(), QSize(444, 307));
    // Escape alone closes the box.
    QTest::keyClick(&box, Qt::Key_Escape);
    EXPECT_FALSE(box.isVisible());
    EXPECT_TRUE(dialogs->texts().isEmpty());
}

TEST(AboutBox, AProgramWithoutVersionInfoShowsNoBox)
{
    QTemporaryDir dir;
    const QString plain = dir.filePath(QStringLiteral("plain"));
    QFile out(plain);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(craftElf({{".text", "x"}}));
    out.close();
    // The constructor itself throws for a program without version info, so no box is ever built.
    EXPECT_THROW(TfrmAbout box(plain), ENoVerInfoError);
}
