#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Where a named section of an ELF file lies in that file.
struct TElfSection {
    quint64 offset = 0;
    quint64 size = 0;
};

// Finds the section by name in the file's section table. Nothing when the
// file cannot be read, is no little-endian ELF file, its tables do not lie
// inside it, or it has no such section. The section's own extent is not
// checked against the file here.
std::optional<TElfSection> FindElfSection(const QString& fileName, const QByteArray& sectionName);

// The section's bytes; nothing when they do not lie wholly inside the file.
std::optional<QByteArray> ReadElfSection(const QString& fileName, const TElfSection& section);

// The section that the build places the program's version resource in.
inline const QByteArray VersionSectionName = QByteArrayLiteral(".versioninfo");
