/*
 * Turns a row's Include cell into the enabled point buttons, and applies an Ignore, Restore or
 * Delete edit by rewriting that cell or removing the row.
 */
#include "PointEditing.h"

namespace quorbit {

PointButtons pointButtonsFor(const PointGrid& grid, int row)
{
    // Title and out-of-range rows get an empty state, which disables all three buttons.
    const QString state = PointGrid::isPointRow(row) ? grid.includeState(row) : QString();
    const bool yes = state == QLatin1String("yes");
    const bool no = state == QLatin1String("no");
    return {yes, no, yes || no};
}

int applyPointEdit(PointGrid& grid, int row, PointEdit edit)
{
    if (!PointGrid::isPointRow(row))
        return row;
    switch (edit) {
    case PointEdit::Ignore: grid.setCell(row, ColInclude, QStringLiteral("no")); return row;
    case PointEdit::Restore: grid.setCell(row, ColInclude, QStringLiteral("yes")); return row;
    case PointEdit::Delete: grid.deleteRow(row); return kFirstPointRow;
    }
    return row;
}

} // namespace quorbit
