#include "VerInfo.h"

#include "ElfSection.h"

#include <QtEndian>

namespace {

const char* const KeyNames[] = {
    "CompanyName",
    "FileDescription",
    "FileVersion",
    "InternalName",
    "LegalCopyright",
    "LegalTrademarks",
    "OriginalFilename",
    "ProductName",
    "ProductVersion",
    "Comments",
};

std::uint32_t dwordAt(const QByteArray& bytes, int index)
{
    return qFromLittleEndian<std::uint32_t>(bytes.constData() + 4 * index);
}

QString versionText(std::uint32_t ms, std::uint32_t ls)
{
    return QStringLiteral("%1.%2.%3.%4").arg(ms >> 16).arg(ms & 0xFFFF).arg(ls >> 16).arg(ls & 0xFFFF);
}

} // namespace

QString FileOSText(std::uint32_t fileOS)
{
    switch (fileOS) {
    case 0x1: return QStringLiteral("Designed for 16-bit Windows");
    case 0x2: return QStringLiteral("Designed for 16-bit PM");
    case 0x3: return QStringLiteral("Designed for 32-bit PM");
    case 0x4: return QStringLiteral("Designed for 32-bit Windows");
    case 0x10000: return QStringLiteral("Designed for MS-DOS");
    case 0x10001: return QStringLiteral("Designed for 16-bit Windows, running on MS-DOS");
    case 0x10004: return QStringLiteral("Designed for Win32 API, running on MS-DOS");
    case 0x20000: return QStringLiteral("Designed for 16-bit OS/2");
    case 0x20002: return QStringLiteral("Designed for 16-bit PM, running on 16-bit OS/2");
    case 0x30000: return QStringLiteral("Designed for 32-bit OS/2");
    case 0x30003: return QStringLiteral("Designed for 32-bit PM, running on 32-bit OS/2");
    case 0x40000: return QStringLiteral("Designed for Windows NT");
    case 0x40004: return QStringLiteral("Designed for Win32 API, running on Windows/NT");
    default: return QStringLiteral("Unknown");
    }
}

QStringList FileFlagTexts(std::uint32_t flags, std::uint32_t mask)
{
    const std::uint32_t f = flags & mask;
    QStringList texts;
    if (f & 0x2)
        texts << QStringLiteral("Pre-release");
    if (f & 0x8)
        texts << QStringLiteral("Private build");
    if (f & 0x20)
        texts << QStringLiteral("Special build");
    if (f & 0x1)
        texts << QStringLiteral("Debug");
    return texts;
}

TVerInfoRes::TVerInfoRes(const QString& AFileName)
    : FFileName(AFileName)
{
    const std::optional<TElfSection> section = FindElfSection(FFileName, VersionSectionName);
    Size = section ? int(std::min<quint64>(section->size, INT_MAX)) : 0;
    if (Size <= 0)
        throw ENoVerInfoError(QStringLiteral("No Version Info Available."));
    std::optional<QByteArray> bytes = ReadElfSection(FFileName, *section);
    if (bytes)
        RezBuffer = version_resource::Reader::open(std::move(*bytes));
    if (!RezBuffer)
        throw EVerInfoError(QStringLiteral("Cannot obtain version info."));
    const std::optional<QByteArray> translation = RezBuffer->query(QStringLiteral("\\VarFileInfo\\Translation"));
    if (!translation || translation->size() < 4)
        throw EVerInfoError(QStringLiteral("No language info."));
    TransTable = dwordAt(*translation, 0);

    const std::optional<QByteArray> fixed = RezBuffer->query(QStringLiteral("\\"));
    if (!fixed || fixed->size() < version_resource::FixedFileInfoSize)
        throw eNoFixeVerInfo(QStringLiteral("No fixed file info"));
    std::uint32_t* words[] = {
        &FixedFileInfoBuf.signature,
        &FixedFileInfoBuf.strucVersion,
        &FixedFileInfoBuf.fileVersionMS,
        &FixedFileInfoBuf.fileVersionLS,
        &FixedFileInfoBuf.productVersionMS,
        &FixedFileInfoBuf.productVersionLS,
        &FixedFileInfoBuf.fileFlagsMask,
        &FixedFileInfoBuf.fileFlags,
        &FixedFileInfoBuf.fileOS,
        &FixedFileInfoBuf.fileType,
        &FixedFileInfoBuf.fileSubtype,
        &FixedFileInfoBuf.fileDateMS,
        &FixedFileInfoBuf.fileDateLS,
    };
    for (int i = 0; i < 13; ++i)
        *words[i] = dwordAt(*fixed, i);
    FFileFlags = FileFlagTexts(FixedFileInfoBuf.fileFlags, FixedFileInfoBuf.fileFlagsMask);
}

QString TVerInfoRes::FileVersion() const
{
    return versionText(FixedFileInfoBuf.fileVersionMS, FixedFileInfoBuf.fileVersionLS);
}

QString TVerInfoRes::ProductVersion() const
{
    return versionText(FixedFileInfoBuf.productVersionMS, FixedFileInfoBuf.productVersionLS);
}

QString TVerInfoRes::FileOS() const { return FileOSText(FixedFileInfoBuf.fileOS); }

QString TVerInfoRes::GetPreDefKeyString(TVerInfoType AVerKind) const
{
    return GetUserDefKeyString(QString::fromLatin1(KeyNames[int(AVerKind)]));
}

QString TVerInfoRes::GetUserDefKeyString(const QString& AKey) const
{
    const QString path = QStringLiteral("\\StringFileInfo\\%1%2\\%3")
                             .arg(TransTable & 0xFFFF, 4, 16, QLatin1Char('0'))
                             .arg(TransTable >> 16, 4, 16, QLatin1Char('0'))
                             .arg(AKey);
    const std::optional<QByteArray> value = RezBuffer->query(path);
    if (!value)
        return {};
    QString text;
    for (qsizetype i = 0; i + 1 < value->size(); i += 2) {
        const char16_t c = qFromLittleEndian<char16_t>(value->constData() + i);
        if (c == 0)
            break;
        text += QChar(c);
    }
    return text;
}
