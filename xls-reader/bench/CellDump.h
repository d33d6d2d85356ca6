#pragma once

// Reading every cell of a sheet through the spreadsheet interface, and the
// text form of the reference exports of the workbook corpus: one line per
// non-empty cell, "row<TAB>column<TAB>kind<TAB>value", rows and columns
// from 0, kind n (number), s (text; an error cell is its error text) or b.

#include "workbook/UExcelFile.h"

#include <QString>
#include <QTextStream>
#include <QVariant>

namespace xls_bench {

// Shortest text that reads back as the same double, in the reference form:
// "1.0", "0.0001", "1e-05", "1.5e+16".
QString FormatReferenceNumber(double Value);
// Backslash, tab, CR and LF written as \\, \t, \r, \n.
QString EscapeReferenceText(const QString& Text);
// "n<TAB>1.0", "s<TAB>text", "b<TAB>TRUE"; empty for an empty value.
QString ReferenceKindAndValue(const QVariant& Value);

// Reads every cell value of the active sheet (rows 1..MaxRow, columns
// 1..MaxCol); returns the number of non-empty cells.
qint64 ReadAllCells(xls::TExcelFile& File);

// Writes "# sheet<TAB>name", then one line per non-empty cell of the active sheet.
void DumpActiveSheet(xls::TExcelFile& File, QTextStream& Out);

// Writes everything the spreadsheet interface tells of the active sheet
// but its name: its sizes and options; each row's height, format and outline level, its
// comments and the value, format, formula and merged range of each of its
// cells; each column's width and format; each picture's kind, bytes and
// anchor. Two reads of one sheet that agree write the same text.
void DumpActiveSheetModel(xls::TExcelFile& File, QTextStream& Out);

} // namespace xls_bench
