#include "PointGrid.h"

namespace quorbit {

PointGrid::PointGrid() { writeTitles(QStringLiteral("Mass")); }

QStringList PointGrid::titles(const QString& concentrationTitle)
{
    return {QStringLiteral("Channel"),
            concentrationTitle,
            QStringLiteral("Pk Height"),
            QStringLiteral("Pk Area"),
            QStringLiteral("Include"),
            QStringLiteral("Res %"),
            QStringLiteral("Res Conc"),
            QStringLiteral(u"Temp(\u00B0C)"),
            QStringLiteral(u"Volume(\u00B5l)"),
            QStringLiteral("Date/Time")};
}

void PointGrid::writeTitles(const QString& concentrationTitle)
{
    const QStringList texts = titles(concentrationTitle);
    for (int column = 0; column < kGridColumns; ++column)
        cells_[0][column] = texts[column];
}

void ClearGrid(PointGrid& grid)
{
    for (int row = kFirstPointRow; row < kGridRows; ++row)
        grid.fillRow(row, {});
}

void PointGrid::fillRow(int row, const QStringList& fields)
{
    for (int column = 0; column < kGridColumns; ++column)
        cells_[row][column] = column < fields.size() ? fields[column] : QString();
}

void PointGrid::insertMissingPeakArea(int row)
{
    Row& cells = cells_[row];
    for (int column = ColVolume; column >= ColPkArea; --column)
        cells[column + 1] = cells[column];
    cells[ColPkArea] = QStringLiteral("0.000");
}

void PointGrid::deleteRow(int row)
{
    if (!isPointRow(row))
        return;
    for (int r = row; r < kLastPointRow; ++r)
        cells_[r] = cells_[r + 1];
    cells_[kLastPointRow].fill(QString());
}

int PointGrid::lastChannelRow() const
{
    int row = kFirstPointRow;
    while (row < kLastPointRow && !cells_[row + 1][ColChannel].isEmpty())
        ++row;
    return row;
}

QString PointGrid::includeState(int row) const
{
    if (row < 0 || row >= kGridRows)
        return {};
    return cells_[row][ColInclude].toLower();
}

} // namespace quorbit
