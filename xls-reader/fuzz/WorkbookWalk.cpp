/*
 * Fuzz drivers for the workbook reader. FuzzOneInput wraps bare bytes in a compound file when the
 * signature is missing, then runs two separate passes. WalkWorkbookFile reads the Workbook stream
 * record by record, loads the shared string table, binds string cells to it, and lets decode touch
 * what each record decodes. OpenWorkbookFile loads the bytes through TXLSFile and queries cells,
 * comments, pictures and the palette. Reader exceptions are swallowed in both passes, and anything
 * else reaches the fuzzer.
 */
#include "WorkbookWalk.h"
#include "text/UXlsStringRecords.h"

#include "CompoundFileWriter.h"
#include "storage/UOle2Impl.h"
#include "records/UXlsBaseRecordLists.h"
#include "records/UXlsBaseRecords.h"
#include "records/UXlsHyperLink.h"
#include "records/UXlsOtherRecords.h"
#include "workbook/URecordFactory.h"
#include "text/UXlsSST.h"
#include "text/UXlsStrings.h"
#include "drawing/UXlsImage.h"
#include "workbook/UExcelRecords.h"
#include "workbook/UXlsFile.h"
#include "core/Exception.h"

#include <QBuffer>
#include <memory>
#include <vector>

namespace xls_fuzz {

using namespace xls;

namespace {

// Touches what the record classes decode, as the loaders and the import would.
void decode(TBaseRecord& record, WalkSummary& summary)
{
    if (auto* label = dynamic_cast<TLabelRecord*>(&record)) {
        label->GetValue();
        ++summary.textCells;
    } else if (auto* rich = dynamic_cast<TRStringRecord*>(&record)) {
        rich->AsRichString();
        ++summary.textCells;
    } else if (auto* text = dynamic_cast<TStringRecord*>(&record)) {
        text->GetValue();
    } else if (auto* sheet = dynamic_cast<TBoundSheetRecord*>(&record)) {
        sheet->SheetName();
    } else if (auto* codeName = dynamic_cast<TCodeNameRecord*>(&record)) {
        codeName->SheetName();
    } else if (auto* row = dynamic_cast<TRowRecord*>(&record)) {
        row->XF();
        row->Height();
    } else if (auto* window = dynamic_cast<TWindow1Record*>(&record)) {
        // Passes the getter's result back into the setter so that both paths run on the record.
        window->SetActiveSheet(window->ActiveSheet());
    } else if (auto* zoom = dynamic_cast<TSCLRecord*>(&record)) {
        zoom->Zoom();
    } else if (auto* dim = dynamic_cast<TDimensionsRecord*>(&record)) {
        dim->Dim();
    }
}

} // namespace

WalkSummary WalkWorkbookFile(const QByteArray& fileBytes)
{
    WalkSummary summary;
    QBuffer buffer;
    buffer.setData(fileBytes);
    buffer.open(QIODevice::ReadOnly);
    TOle2File container(&buffer);
    container.SelectStream(QStringLiteral("Workbook"));

    TSST sst; // declared before the records: cells unbind from it when freed
    TBaseRecordList records;
    TRowRecordList rows;
    TRecordHeader header;
    ReadRecordHeader(container, header);
    // The walk stops when NextEof reports the end of the stream or when a header has record id 0.
    while (!container.NextEof(3) && header.Id != 0) {
        std::unique_ptr<TBaseRecord> record = ReadNextRecord(container, header);
        ++summary.records;
        if (auto* table = dynamic_cast<TSSTRecord*>(record.get())) {
            // Each SST record replaces the table instead of adding to it, so sharedStrings reports
            // the last table. The SST record is then freed with record at the end of the
            // iteration, not kept in records.
            sst.Clear();
            sst.Load(*table);
            summary.sharedStrings = sst.Count();
            continue;
        }
        if (auto* cell = dynamic_cast<TLabelSSTRecord*>(record.get())) {
            // The cell's text lives in the table, so it is bound before AsRichString reads it.
            cell->AttachToSST(&sst);
            cell->AsRichString();
            ++summary.textCells;
        }
        decode(*record, summary);
        if (auto* row = dynamic_cast<TRowRecord*>(record.get())) {
            // Ownership is released first and then handed to rows through the same pointer, so the
            // row is owned once and freed once.
            record.release();
            rows.AddRecord(std::unique_ptr<TRowRecord>(row));
            continue;
        }
        records.Add(std::move(record));
    }
    sst.Sort();
    // Freeing the records here, while sst is still alive, lets the cells unbind before the table
    // is destroyed.
    records.Clear();
    // Also runs the container's write preparation on the same stream.
    container.PrepareForWrite(QStringLiteral("Workbook"));
    return summary;
}

void OpenWorkbookFile(const QByteArray& fileBytes)
{
    // A copy is made because QBuffer needs a non-const byte array to point at.
    QByteArray bytes = fileBytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    TXLSFile file;
    // Each exit below calls Disconnect: the catch calls it before rethrowing, and the normal path
    // calls it after the loops.
    file.Connect();
    try {
        file.OpenWorkbookStream(&buffer);
        for (int s = 1; s <= file.Workbook()->Sheets().Count(); ++s) {
            file.SetActiveSheet(s);
            file.SelectSheet(s);
            // The caps bound the work done per input to at most 300 rows by 256 columns per sheet.
            const int rows = std::min(file.MaxRow(), 300);
            const int cols = std::min(file.MaxCol(), 256);
            for (int r = 1; r <= rows; ++r)
                for (int c = 1; c <= cols; ++c) {
                    file.GetCellValue(r, c);
                    file.GetCellFormula(r, c);
                    file.GetFormatList(file.GetCellFormat(r, c));
                    file.GetCellMergedBounds(r, c);
                }
            for (int c = 1; c <= cols; ++c)
                file.GetColumnWidth(c);
            for (int r = 1; r <= rows; ++r)
                for (int k = 0; k < file.GetCommentsCount(r); ++k) {
                    file.GetCommentText(r, k);
                    file.GetCommentColumn(r, k);
                }
            // At most 50 pictures are read, and each one has its own try, so one bad picture does
            // not stop the later pictures or sheets.
            for (int k = 0; k < std::min(file.GetPicturesCount(-1), 50); ++k) {
                QByteArray picture;
                TXlsImgTypes kind = TXlsImgTypes::xli_Unknown;
                TClientAnchor anchor;
                try {
                    file.GetPicture(-1, k, &picture, kind, anchor);
                    TXlsPicture decoded;
                    bool handled = false;
                    ImageFromBlip(picture, kind, decoded, handled);
                } catch (const platform::Exception&) {
                    // a picture that cannot be read or decoded is dropped
                }
            }
            file.ActiveSheetName();
            file.SheetZoom();
        }
        // Reads palette entries 1 to 56.
        for (int i = 1; i <= 56; ++i)
            file.GetColorPalette(i);
    } catch (const platform::Exception&) {
        file.Disconnect();
        throw;
    }
    file.Disconnect();
}

void FuzzOneInput(const uint8_t* data, size_t size)
{
    static const QByteArray signature("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    if (!bytes.startsWith(signature))
        bytes = xls_test::compoundFileWith(bytes);
    // The record walk reaches records the loaders keep whole; the file
    // object then loads the workbook as the programs do and reads it.
    try {
        // Each pass has its own try, so a file the walk refuses is still opened by
        // OpenWorkbookFile.
        WalkWorkbookFile(bytes);
    } catch (const platform::Exception&) {
        // a refused file: the reader's message is the expected outcome
    }
    try {
        OpenWorkbookFile(bytes);
    } catch (const platform::Exception&) {
    }
}

} // namespace xls_fuzz
