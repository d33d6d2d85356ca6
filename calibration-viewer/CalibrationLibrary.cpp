#include "CalibrationLibrary.h"

namespace quorbit {

bool isPointRowKey(const QString& key)
{
    return key != kKeyUnit && key != kKeyMode && key != kKeyFitType && key != kKeyReslope && key != kKeyPassed
        && key != kKeyIndex;
}

QString LibrarySection::keyNamesText() const
{
    QStringList names;
    names.reserve(entries.size());
    for (const platform::IniFile::Entry& entry : entries)
        names << entry.key;
    return names.join(QStringLiteral("\r\n"));
}

LibraryLayout LibrarySection::initialLayout() const
{
    return keyNamesText().contains(kKeyMode) ? LibraryLayout::Intermediate : LibraryLayout::Old;
}

bool LibrarySection::mentionsPassed() const { return keyNamesText().contains(kKeyPassed); }

QStringList readRunTitles(const QString& libraryPath)
{
    if (libraryPath.isEmpty())
        return {};
    return platform::IniFile::load(libraryPath).sectionNames();
}

LibrarySection readRun(const QString& libraryPath, const QString& runTitle)
{
    if (libraryPath.isEmpty())
        return {};
    return LibrarySection{platform::IniFile::load(libraryPath).entries(runTitle)};
}

} // namespace quorbit
