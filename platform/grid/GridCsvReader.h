#pragma once

#include "grid/GridCsvOptions.h"
#include "grid/GridSheet.h"

#include <QString>

namespace platform {

class CsvLines;

// What the reader fills: a sheet, with the grid's footer rows and its
// cell-load event.
struct CsvTarget {
    GridSheet& sheet;
    int fixedFooters = 0;
    const TLoadCellEvent& onLoadCell;
};

// The grid's delimited-text reader.
//
// Opens the file for reading and parses it; a 0-byte file changes nothing.
// A file that cannot be opened raises "Cannot open file ..." naming it.
void loadCsvFile(CsvTarget& target, TCsvOptions& options, const QString& fileName, int maxRows, int ignoreRows);

// Parses the file's bytes: a byte-order mark selects UTF-8 or UTF-16, else
// Windows-1252. No lines (after `ignoreRows`) raises "File is empty".
// Writing starts at the first non-fixed cell unless the options save fixed
// cells; rows grow in steps of 1000 and end at exactly the rows used; the
// column count only grows. The delimiter, when #0, is detected for this load
// only.
void parseCsvBytes(CsvTarget& target, TCsvOptions& options, QByteArrayView bytes, int maxRows, int ignoreRows);

// The same, on text already decoded.
void parseCsvText(CsvTarget& target, TCsvOptions& options, QString text, int maxRows, int ignoreRows);

} // namespace platform
