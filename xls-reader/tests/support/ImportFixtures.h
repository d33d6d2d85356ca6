#pragma once

// Records that give a test workbook its own fonts, number formats and cell
// formats, and a writer that puts a workbook stream into a file, for the
// tests of the grid import.

#include <QByteArray>
#include <QString>

namespace xls_test {

struct XfSpec {
    quint16 Font = 0;   // font index as stored (4 is never used)
    quint16 Format = 0; // number format id
    quint8 HAlign = 0;  // 0 general, 1 left, 2 centre, 3 right
    quint8 Rotation = 0;
    quint8 Pattern = 0;  // 0 none, 1 solid
    quint8 FgColor = 64; // BIFF colour index
    bool Locked = true;
};

QByteArray xfRecord(const XfSpec& Spec);
// A FONT record: height in twips, BIFF colour index, weight (700 bold),
// option flags (2 italic, 8 strike-out), underline code.
QByteArray fontRecord(const QString& Name, quint16 Height, quint16 Color = 0x7FFF, quint16 Weight = 400,
    quint16 Options = 0, quint8 Underline = 0);
QByteArray formatRecord(quint16 Id, const QString& Format);

// Writes the workbook stream, wrapped in a compound file, to Path.
void writeWorkbookFile(const QString& Path, const QByteArray& Stream);

} // namespace xls_test
