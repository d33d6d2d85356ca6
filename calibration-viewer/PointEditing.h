#pragma once

#include "PointGrid.h"

namespace quorbit {

// The enabled state of the three point buttons for a grid row.
struct PointButtons {
    bool ignore = false;  // the point is included
    bool restore = false; // the point is ignored
    bool remove = false;  // the row holds a point either way
};

// From the row's Include cell, compared without regard to letter case; an
// empty row or the title row disables all three.
PointButtons pointButtonsFor(const PointGrid& grid, int row);

// The point buttons carry their action as a tag.
enum class PointEdit { Ignore = 0, Restore = 1, Delete = 2 };

// Applies an edit to a row; returns the row that is current afterwards
// (row 1 after a delete, the same row otherwise).
int applyPointEdit(PointGrid& grid, int row, PointEdit edit);

} // namespace quorbit
