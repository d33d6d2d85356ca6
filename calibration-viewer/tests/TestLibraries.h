#pragma once

#include "PointGrid.h"
#include "core/FormatSettings.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <initializer_list>

namespace quorbit::test {

// Writes a calibration library into the folder, in Windows-1252 with CRLF
// line ends as the instrument software writes it; returns its path.
QString writeLibrary(const QTemporaryDir& folder, const QString& name, const QStringList& lines);

// A point grid from rows of cells (channel, concentration, height, area, include, ...).
PointGrid gridOf(std::initializer_list<QStringList> rows);

inline platform::FormatSettings usSettings() { return platform::FormatSettings::englishUS(); }

// The sample libraries shipped with the viewer.
QString samplePath(const QString& name);

} // namespace quorbit::test
