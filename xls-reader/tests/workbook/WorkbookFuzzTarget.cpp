// libFuzzer target for the workbook loaders: arbitrary bytes (a compound
// file, or a bare workbook stream that is wrapped into one) are opened
// through the file object and every cell of every worksheet is read.
// Failures with the reader's messages are expected; anything else is a fault.
#include "CompoundFileWriter.h"
#include "workbook/UExcelRecords.h"
#include "workbook/UXlsFile.h"
#include "core/Exception.h"

#include <QBuffer>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QByteArray signature("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    if (!bytes.startsWith(signature))
        bytes = xls_test::compoundFileWith(bytes);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    xls::TXLSFile file;
    file.Connect();
    try {
        file.OpenWorkbookStream(&buffer);
        for (int s = 1; s <= file.Workbook()->Sheets().Count(); ++s) {
            file.SetActiveSheet(s);
            file.SelectSheet(s);
            const int rows = std::min(file.MaxRow(), 300);
            const int cols = std::min(file.MaxCol(), 256);
            for (int r = 1; r <= rows; ++r)
                for (int c = 1; c <= cols; ++c) {
                    file.GetCellValue(r, c);
                    file.GetFormatList(file.GetCellFormat(r, c));
                    file.GetCellMergedBounds(r, c);
                }
            for (int c = 1; c <= cols; ++c)
                file.GetColumnWidth(c);
            file.ActiveSheetName();
            file.SheetZoom();
        }
        for (int i = 1; i <= 56; ++i)
            file.GetColorPalette(i);
    } catch (const platform::Exception&) {
    }
    file.Disconnect();
    return 0;
}
