#pragma once

// Small workbooks built record by record for the workbook, sheet and file
// object tests, opened from memory.

#include "BiffWriter.h"
#include "CompoundFileWriter.h"
#include "workbook/UXlsFile.h"

#include <QBuffer>
#include <QStringList>
#include <memory>

namespace xls_fixture {

using namespace xls_test;

// Globals: one BOUNDSHEET per name, the shared strings, then `extra`.
QByteArray globals(const QStringList& sheets, const QStringList& sharedStrings = {}, const QByteArray& extra = {});
// A sheet substream: BOF of the type, the records, EOF.
QByteArray sheet(const QByteArray& records, quint16 type = 0x0010);

// Cell and row record bodies.
QByteArray cell(quint16 row, quint16 col, quint16 xf = 15);
QByteArray rkRecord(quint16 row, quint16 col, quint32 rk, quint16 xf = 15);
QByteArray numberRecord(quint16 row, quint16 col, double value, quint16 xf = 15);
QByteArray boolErrRecord(quint16 row, quint16 col, quint8 value, quint8 isError, quint16 xf = 15);
QByteArray labelSstRecord(quint16 row, quint16 col, quint32 index, quint16 xf = 15);
QByteArray rowRecord(quint16 row, quint16 height, quint16 options = 0x0100, quint16 xf = 15);
QByteArray colInfoRecord(quint16 first, quint16 last, quint16 width, quint16 xf = 15, quint16 options = 0);
QByteArray mergedCellsRecord(const QList<std::array<quint16, 4>>& ranges); // R1, R2, C1, C2
// A FORMULA with a cached number and the given tokens.
QByteArray formulaRecord(quint16 row, quint16 col, const QByteArray& result8, const QByteArray& tokens);
QByteArray numberResult(double value);

// External references and names of the globals.
QByteArray localSupBook(quint16 sheets);
QByteArray addInSupBook();
QByteArray externalSupBook(const QString& path, const QStringList& sheets);
QByteArray externSheet(const QList<std::array<quint16, 3>>& refs); // SUPBOOK, first sheet, last sheet
QByteArray externName(const QString& name);
QByteArray nameRecord(const QString& name);

// Memory the process holds now, in KiB; -1 where that says nothing (no
// /proc, or a sanitizer that keeps freed memory in quarantine).
long residentKiB();
// Bytes the process's heap hands out now, in KiB (memory freed and kept for
// reuse not counted); -1 as residentKiB.
long heapInUseKiB();
// The most memory the process held at once since the last reset, in KiB;
// -1 as residentKiB. The reset starts the count again from what the process
// holds now; false when the system does not let it.
bool resetPeakResident();
long peakResidentKiB();

// Opens a workbook stream (wrapped into a compound file) in a file object.
std::unique_ptr<xls::TXLSFile> openStream(const QByteArray& stream);

} // namespace xls_fixture
