#pragma once

#include "InstrumentGrid.h"
#include "TableCodec.h"

#include "grid/GridSheet.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// The instrument tables on the wire: comma-text rows, one a line, the header
// row first. These move them into a table (a grid's sheet, plain data) and
// back; the grid forms also size the grid's columns.

// Fills a table from a table text: every cell is cleared, line i goes to row
// i (empty values as one blank, values beyond the last column and lines
// beyond the last row dropped).
void loadSheetFromText(platform::GridSheet& sheet, const QString& text);
// The same from a stream of table lines, read from the start; the table is
// not cleared first (the caller does that).
void loadSheetFromStream(platform::GridSheet& sheet, const QByteArray& stream);

// Fills a grid from a table text as above, then sizes every non-fixed column
// to its widest text plus 10 pixels, also when filling failed.
void LoadGridFromText(TInstrumentGrid* grid, const QString& text);
// The same from a stream; the grid is not cleared first.
void LoadGridFromStream(TInstrumentGrid* grid, const QByteArray& stream);
// Sizes the non-fixed columns to their text after the sheet was filled.
void sizeGridColumns(TInstrumentGrid* grid);

// Tables go to the server in the ANSI code page without a byte-order mark;
// the grid's own undo snapshot is UTF-8 with a mark, so that it holds every
// character the grid holds.
// The rows from the header down to the first row whose key cell (the first
// non-fixed column) is empty, as comma-text lines ended by CR LF. An empty
// header key writes nothing.
QByteArray saveSheetToStream(const platform::GridSheet& sheet, TTableEncoding encoding = TTableEncoding::Ansi);
QByteArray SaveGridToStream(const TInstrumentGrid* grid, TTableEncoding encoding = TTableEncoding::Ansi);

// One column of the data rows (from row 1 down to the first empty key cell),
// one cell a line, unquoted, ended by CR LF, in the ANSI code page.
QByteArray saveSheetColToStream(const platform::GridSheet& sheet, int col);
QByteArray SaveGridColToStream(const TInstrumentGrid* grid, int col);

// The key column: the first non-fixed column.
int keyColumn(const platform::GridSheet& sheet);
// A data row is one whose key cell is not empty.
bool isDataRow(const platform::GridSheet& sheet, int row);
