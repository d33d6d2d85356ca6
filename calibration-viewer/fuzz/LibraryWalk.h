#pragma once

// Works arbitrary bytes through the calibration viewer the way a user meets
// a library: as a library file whose runs are picked, switched and edited,
// and as point rows fed straight to the fits. A failure the viewer reports
// (a platform::Exception with one of its messages) is an expected outcome;
// anything else escaping, or a crash, is a fault.

#include <QByteArray>
#include <cstddef>
#include <cstdint>

namespace quorbit_fuzz {

// Stores the bytes as a library, lists its runs and picks each of the first
// ones; on each run switches the fit, the mode and the mass unit and
// ignores, restores and deletes a point, answering Yes to every question.
// Returns the number of runs picked.
int WalkLibrary(const QByteArray& bytes);

// Takes the bytes as point rows, one comma-text line a row as a library
// holds them, and fits them by every fit type in both modes, with the
// reslope line of each fit and the chart's linear trend of its points.
// Returns the number of fits that found at least two points.
int WalkPoints(const QByteArray& bytes);

// The fuzz entries.
void FuzzLibrary(const uint8_t* data, size_t size);
void FuzzFits(const uint8_t* data, size_t size);

} // namespace quorbit_fuzz
