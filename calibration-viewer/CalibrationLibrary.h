#pragma once

#include "core/IniFile.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace quorbit {

// A calibration library is an INI file with one section per calibration run.
// Its text is UTF-8 when its bytes are valid UTF-8, else Windows-1252, as the
// result viewer reads text files; a byte-order mark decides first.
// These keys carry the run's settings; every other key is a point row.
inline const QString kKeyUnit = QStringLiteral("Unit");
inline const QString kKeyMode = QStringLiteral("Mode");
inline const QString kKeyFitType = QStringLiteral("FitType");
inline const QString kKeyReslope = QStringLiteral("Reslope%");
inline const QString kKeyPassed = QStringLiteral("Passed");
inline const QString kKeyIndex = QStringLiteral("Index");

// Key names are compared exactly, letter case included.
bool isPointRowKey(const QString& key);

// How a section's point rows are laid out, as it loads:
//  Old          no key name contains "Mode": rows have no peak area;
//  Intermediate "Mode" is there but no FitType key has come yet;
//  Current      a FitType key has come: rows load as they stand.
enum class LibraryLayout { Old = 1, Intermediate = 2, Current = 3 };

// One run of a library: its keys in file order.
struct LibrarySection {
    QList<platform::IniFile::Entry> entries;

    // The key names joined by line breaks; the layout and verdict tests
    // look for their words anywhere in it.
    QString keyNamesText() const;
    LibraryLayout initialLayout() const;
    bool mentionsPassed() const;
};

// The section names of a library in file order; a missing, empty or
// unreadable file has none.
QStringList readRunTitles(const QString& libraryPath);

// The keys of one run, read afresh from the file; a missing run has none.
// Titles may repeat, so a run is found by its position among the sections
// in file order; when the file has changed since it was listed and the
// section there no longer carries the title, the first section of that
// title is taken.
LibrarySection readRun(const QString& libraryPath, const QString& runTitle, qsizetype position);

} // namespace quorbit
