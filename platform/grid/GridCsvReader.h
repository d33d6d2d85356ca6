#pragma once

#include "grid/GridCsvOptions.h"
#include "grid/GridSheet.h"

#include <QString>
#include <functional>

namespace platform {

// What the reader fills: a sheet, with the grid's footer rows and its
// cell-load event.
struct CsvTarget {
    GridSheet& sheet;
    int fixedFooters = 0;
    const TLoadCellEvent& onLoadCell;
    // Called every few thousand lines with the bytes (or characters) read so
    // far and the total.
    std::function<void(qint64 done, qint64 total)> onProgress = {};
};

// The grid's delimited-text reader.
//
// Opens the file for reading and parses it; a 0-byte file changes nothing.
// A file that cannot be opened raises "Cannot open file ..." naming it. A
// byte-order mark selects UTF-8 or UTF-16. A file without one is read as
// UTF-8 when all its bytes are valid UTF-8 and some are not ASCII, else as
// Windows-1252 (what the instruments write); such files are parsed as they
// are read, block by block, into the rows.
void loadCsvFile(CsvTarget& target, TCsvOptions& options, const QString& fileName, int maxRows, int ignoreRows);

// Parses text already decoded: a byte-order mark is not part of it.
// No lines (after `ignoreRows`) raises "File is empty". Writing starts at
// the first non-fixed cell unless the options save fixed cells; rows grow in
// steps of 1000 and end at exactly the rows used; the column count only
// grows. The delimiter, when #0, is detected for this load only.
void parseCsvText(CsvTarget& target, TCsvOptions& options, QString text, int maxRows, int ignoreRows);

} // namespace platform
