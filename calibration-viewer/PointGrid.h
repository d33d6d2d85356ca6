#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace quorbit {

// Columns of the calibration point grid.
enum GridColumn {
    ColChannel = 0,
    ColConcentration = 1, // the X value of the fits (concentration or mass)
    ColPkHeight = 2,
    ColPkArea = 3,
    ColInclude = 4,
    ColResidualPercent = 5,
    ColResidualConc = 6,
    ColTemperature = 7,
    ColVolume = 8,
    ColDateTime = 9,
};

constexpr int kGridColumns = 10;
constexpr int kGridRows = 13; // row 0 holds the titles
constexpr int kFirstPointRow = 1;
constexpr int kLastPointRow = 12; // at most twelve points

// The text cells of the calibration point grid: row 0 holds the column
// titles, rows 1 to 12 the points. A point list ends at the first row whose
// key cell is empty; a cell holding one blank counts as filled.
class PointGrid {
public:
    PointGrid();

    const QString& cell(int row, int column) const { return rows_[std::size_t(row)].cells[std::size_t(column)]; }
    // Writing a concentration cell drops the row's exact mass (below).
    void setCell(int row, int column, const QString& text);

    // The pg/ng switch shows its masses with four decimals but keeps each
    // row's mass in full precision: the value as loaded and the number of
    // thousands it was scaled by since (+1 per pg step up, -1 per ng step).
    struct ExactMass {
        long double loaded = 0;
        int thousands = 0;
        long double value() const;
    };
    // The row's exact mass, if a switch has converted it since it was loaded.
    const std::optional<ExactMass>& exactMass(int row) const { return rows_[std::size_t(row)].mass; }
    // Shows the text in the concentration cell and keeps the exact mass behind it.
    void setMass(int row, const QString& shown, const ExactMass& exact);

    // Column titles, with column 1 as "Mass" or "Conc.".
    void writeTitles(const QString& concentrationTitle);
    // Fills a row from its fields in column order: fields beyond the tenth are
    // dropped and cells without a field are emptied.
    void fillRow(int row, const QStringList& fields);
    // A row of the old layout has no peak area: its cells from column 3 on
    // move one column to the right and column 3 reads "0.000".
    void insertMissingPeakArea(int row);
    // Removes a point row; the rows below move up and an empty row is added
    // at the end, so the grid keeps its thirteen rows.
    void deleteRow(int row);

    // The rows a pass over "every point" takes: row 1 always, then each next
    // row while its channel is not empty, up to row 12. Returns the last one.
    int lastChannelRow() const;

    // Include cell of a row, lower-cased ("yes", "no", or anything else).
    QString includeState(int row) const;
    bool isIncluded(int row) const { return includeState(row) == QLatin1String("yes"); }

    static bool isPointRow(int row) { return row >= kFirstPointRow && row <= kLastPointRow; }
    static QStringList titles(const QString& concentrationTitle);

private:
    struct Row {
        std::array<QString, kGridColumns> cells;
        std::optional<ExactMass> mass;
    };
    std::array<Row, kGridRows> rows_;
};

// Empties every cell of rows 1 to 12; row 0 keeps its titles.
void ClearGrid(PointGrid& grid);

} // namespace quorbit
