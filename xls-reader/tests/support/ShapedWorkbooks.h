#pragma once

// Test-only workbook streams of one unusual shape each, at any size: the
// memory and time tests of the reader and its benchmark build the same
// files. Each is a bare workbook stream (wrap it with compoundFileWith).

#include <QByteArray>

namespace xls_test {

// `sheets` worksheets named S1, S2, ..., each with one ROW record and one
// NUMBER cell (the sheet's number) at A1.
QByteArray manySheetsStream(int sheets);

// One worksheet of `rows` rows, each a ROW record (unless `rowRecords` is
// false) and a MULBLANK of `columns` blank cells (at most 255) from column
// A, in blocks of 32 rows with a DBCELL after each, as spreadsheet programs
// write them.
QByteArray blankCellsStream(int rows, int columns, bool rowRecords = true);

// One worksheet with a NUMBER at A1 and `breaks` horizontal page breaks
// above rows 1..breaks (at most 65535), highest row first when
// `descending`, split over as many HORIZONTALPAGEBREAKS records as needed.
QByteArray pageBreaksStream(int breaks, bool descending);

// One worksheet with `ranges` merged ranges (at most 65536), range i over
// columns A:B of row i, and a NUMBER at the last range's first cell.
QByteArray mergedRangesStream(int ranges);

// One worksheet whose column A holds `cells` formulas (rows 1..cells) that
// share one formula: `references` references to a cell of a sheet in
// another workbook, relative to the formula's cell, added up.
QByteArray sharedExternalReferencesStream(int cells, int references);

// One worksheet whose column A holds `cells` formulas that share one formula
// of `tokens` tokens: the number 1 inside tokens - 1 parentheses.
QByteArray sharedParenthesesStream(int cells, int tokens);

// One worksheet with `ranges` merged ranges (at most 65536): range i over
// columns A:IV of row i when `wholeSheet` is false, else every one A1:IV65536.
// A NUMBER stands in column A of the last row the ranges cover.
QByteArray mergedWideRangesStream(int ranges, bool wholeSheet);

// One worksheet of `fonts` cells (at most 65000), 16 to a row, each with a
// cell format of its own whose font has a name of its own ("Font 1",
// "Font 2", ...), 8 to 15 points, and a number of its own.
QByteArray manyFontsStream(int fonts);

} // namespace xls_test
