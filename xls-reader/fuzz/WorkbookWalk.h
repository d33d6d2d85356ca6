#pragma once

// Walks a workbook through the compound file and the record reader the way
// the loaders do: every record of the "Workbook" stream is read, the shared
// string table is loaded, text cells are bound to it and every text the
// record layer decodes is decoded once. Failures raise platform::Exception
// with one of the reader's messages; anything else escaping is a fault.

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

namespace xls_fuzz {

struct WalkSummary {
    int records = 0;
    int sharedStrings = 0;
    int textCells = 0;
};

// Opens the bytes as a compound file and walks its workbook stream.
WalkSummary WalkWorkbookFile(const QByteArray& fileBytes);

// Opens the bytes through the file object (the loaders the programs use)
// and reads every cell value, formula, format and merged range of the first
// 300 rows of each worksheet. Raises the reader's messages.
void OpenWorkbookFile(const QByteArray& fileBytes);

// The fuzz entry: bytes that start with the compound-file signature are a
// whole file; any other bytes are taken as a workbook stream and wrapped
// into a container first.
void FuzzOneInput(const uint8_t* data, size_t size);

} // namespace xls_fuzz
