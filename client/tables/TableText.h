#pragma once

#include "InstrumentGrid.h"
#include "TableCodec.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// The instrument tables on the wire: comma-text rows, one a line, the header
// row first. These move them into a grid and back.

// Fills a grid from a table text: every cell is cleared, line i goes to row i
// (empty values as one blank, values beyond the last column and lines beyond
// the last row dropped), then every non-fixed column is sized to its widest
// text plus 10 pixels, also when filling failed.
void LoadGridFromText(TInstrumentGrid* grid, const QString& text);

// The same from a stream of table lines, read from the start; the grid is not
// cleared first (the caller does that).
void LoadGridFromStream(TInstrumentGrid* grid, const QByteArray& stream);

// Tables go to the server in the ANSI code page without a byte-order mark;
// the grid's own undo snapshot is UTF-8 with a mark, so that it holds every
// character the grid holds.
// The grid's rows from the header down to the first row whose key cell (the
// first non-fixed column) is empty, as comma-text lines ended by CR LF. An
// empty header key writes nothing.
QByteArray SaveGridToStream(const TInstrumentGrid* grid, TTableEncoding encoding = TTableEncoding::Ansi);

// One column of the data rows (from row 1 down to the first empty key cell),
// one cell a line, unquoted, ended by CR LF, in the ANSI code page.
QByteArray SaveGridColToStream(const TInstrumentGrid* grid, int col);

// The key column: the grid's first non-fixed column.
int keyColumn(const TInstrumentGrid* grid);
// A data row is one whose key cell is not empty.
bool isDataRow(const TInstrumentGrid* grid, int row);
