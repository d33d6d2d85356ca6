#pragma once

#include <QChar>
#include <QString>
#include <functional>

namespace platform {

// The grid settings that steer its delimited-text reader.
struct TCsvOptions {
    QChar Delimiter = QChar(0);         // #0: detected from the file for each load
    bool CSVMultilineCellImport = true; // join lines while their count of quotes is odd
    bool CSVTrimSpaces = true;          // drop leading blanks of fields followed by a delimiter
    bool LoadFirstRow = true;           // false: the first line is skipped
    bool JavaCSV = false;               // '~' is a line break and "^" an empty field
    bool SaveFixedCells = true;         // with SaveFixedCols/Rows: start in the fixed column/row
    bool SaveFixedCols = false;
    bool SaveFixedRows = false;
    bool SaveHiddenCells = false; // hidden columns count when the column count grows
};

// Called for every cell the reader sets, before the text is stored.
using TLoadCellEvent = std::function<void(int col, int row, QString& text)>;

} // namespace platform
