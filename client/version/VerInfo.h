#pragma once

#include "VersionResource.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

#include "core/Exception.h"

// Failures of reading a version resource.
class EVerInfoError : public platform::Exception {
public:
    using platform::Exception::Exception;
};
class ENoVerInfoError : public platform::Exception {
public:
    using platform::Exception::Exception;
};
class eNoFixeVerInfo : public platform::Exception {
public:
    using platform::Exception::Exception;
};

enum class TVerInfoType {
    viCompanyName,
    viFileDescription,
    viFileVersion,
    viInternalName,
    viLegalCopyright,
    viLegalTrademarks,
    viOriginalFilename,
    viProductName,
    viProductVersion,
    viComments,
};

// The version resource of an executable, read from the section the build
// placed it in.
class TVerInfoRes {
public:
    // Reads everything at once; raises on failure.
    explicit TVerInfoRes(const QString& AFileName);

    QString FileVersion() const;
    QString ProductVersion() const;
    // One line per file flag that is set (and not masked out).
    const QStringList& FileFlags() const { return FFileFlags; }
    QString FileOS() const;

    QString GetPreDefKeyString(TVerInfoType AVerKind) const;
    QString GetUserDefKeyString(const QString& AKey) const;

private:
    int Size = 0;
    std::optional<version_resource::Reader> RezBuffer;
    std::uint32_t TransTable = 0;
    version_resource::FixedFileInfo FixedFileInfoBuf;
    QStringList FFileFlags;
    QString FFileName;
};

// The text of a fixed file info's operating-system value.
QString FileOSText(std::uint32_t fileOS);
// The texts of the flags set in `flags & mask`, in their listing order.
QStringList FileFlagTexts(std::uint32_t flags, std::uint32_t mask);
