/*
 * Keeps the calibration grid as thirteen fixed rows of ten text cells, each row with an optional
 * exact mass, and writes the titles into row 0 on construction. The exact mass follows its text:
 * setMass sets both, setCell on the concentration column and fillRow drop it, and deleteRow moves
 * it with its row.
 */
#include "PointGrid.h"

namespace quorbit {

PointGrid::PointGrid() { writeTitles(QStringLiteral("Mass")); }

QStringList PointGrid::titles(const QString& concentrationTitle)
{
    return {QStringLiteral("Channel"), concentrationTitle, QStringLiteral("Pk Height"), QStringLiteral("Pk Area"),
        QStringLiteral("Include"), QStringLiteral("Res %"), QStringLiteral("Res Conc"),
        QStringLiteral(u"Temp(\u00B0C)"), QStringLiteral(u"Volume(\u00B5l)"), QStringLiteral("Date/Time")};
}

void PointGrid::setCell(int row, int column, const QString& text)
{
    rows_[std::size_t(row)].cells[std::size_t(column)] = text;
    // A typed concentration no longer matches the kept mass, so the next unit switch parses the
    // text instead.
    if (column == ColConcentration)
        rows_[std::size_t(row)].mass.reset();
}

long double PointGrid::ExactMass::value() const
{
    // Scaled afresh from the loaded value each time, so that switching back
    // gives the loaded value itself and no rounding builds up.
    long double v = loaded;
    // For example, loaded 2.5 with thousands -2 is divided twice, giving 0.0000025.
    for (int i = 0; i < thousands; ++i)
        v *= 1000;
    for (int i = 0; i > thousands; --i)
        v /= 1000;
    return v;
}

void PointGrid::setMass(int row, const QString& shown, const ExactMass& exact)
{
    rows_[std::size_t(row)].cells[ColConcentration] = shown;
    rows_[std::size_t(row)].mass = exact;
}

void PointGrid::writeTitles(const QString& concentrationTitle)
{
    const QStringList texts = titles(concentrationTitle);
    for (int column = 0; column < kGridColumns; ++column)
        rows_[0].cells[std::size_t(column)] = texts[column];
}

void ClearGrid(PointGrid& grid)
{
    for (int row = kFirstPointRow; row < kGridRows; ++row)
        grid.fillRow(row, {});
}

void PointGrid::fillRow(int row, const QStringList& fields)
{
    for (int column = 0; column < kGridColumns; ++column)
        rows_[std::size_t(row)].cells[std::size_t(column)] = column < fields.size() ? fields[column] : QString();
    rows_[std::size_t(row)].mass.reset();
}

void PointGrid::insertMissingPeakArea(int row)
{
    auto& cells = rows_[std::size_t(row)].cells;
    // Copies right to left so that no cell is overwritten before it moves; column 9's old text is
    // lost.
    for (int column = ColVolume; column >= ColPkArea; --column)
        cells[std::size_t(column + 1)] = cells[std::size_t(column)];
    cells[ColPkArea] = QStringLiteral("0.000");
}

void PointGrid::deleteRow(int row)
{
    if (!isPointRow(row))
        return;
    // Whole rows shift, exact masses included; deleting row 12 only clears it.
    for (int r = row; r < kLastPointRow; ++r)
        rows_[std::size_t(r)] = rows_[std::size_t(r + 1)];
    rows_[kLastPointRow] = Row{};
}

int PointGrid::lastChannelRow() const
{
    int row = kFirstPointRow;
    // Looks one row ahead, so row 1 counts even when empty and an empty grid still gives 1.
    while (row < kLastPointRow && !rows_[std::size_t(row + 1)].cells[ColChannel].isEmpty())
        ++row;
    return row;
}

QString PointGrid::includeState(int row) const
{
    if (row < 0 || row >= kGridRows)
        return {};
    return rows_[std::size_t(row)].cells[ColInclude].toLower();
}

} // namespace quorbit
