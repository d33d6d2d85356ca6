/*
 * Turns a grid's exported area into a row-major array of texts, checks it against the Excel
 * 97-2003 worksheet limits, names the range it fills and types each text as a number or a text.
 * OfficeWorkbook::PutRange types the cells through TypedCellValue, so a double here ends up as a
 * number cell.
 */
#include "ExcelTransfer.h"

#include "core/Exception.h"
#include "core/FloatFormat.h"
#include "grid/GridCsvOptions.h"
#include "grid/GridSheet.h"
#include "text/UXlMessages.h"

namespace tabrix {

QString StripCarriageReturns(const QString& Text)
{
    // A text without carriage returns is returned as given, so the common case skips building a
    // new string.
    if (!Text.contains(u'\r'))
        return Text;
    return QString(Text).remove(u'\r');
}

TransferArray TransferArrayFromGrid(
    const platform::GridSheet& sheet, const platform::TCsvOptions& options, bool withHeaderRow)
{
    // The same first cell as the grid's delimited-text reader starts in.
    const int firstCol = (options.SaveFixedCells || options.SaveFixedCols) ? 0 : sheet.fixedCols();
    // `withHeaderRow` moves only the first row; fixed columns still follow the column options
    // alone.
    const int firstRow = (options.SaveFixedCells || options.SaveFixedRows || withHeaderRow) ? 0 : sheet.fixedRows();
    TransferArray array;
    // qMax keeps the count at zero when there are no rows past the first one exported, for example
    // one fixed row and a row count of 1, which gives an empty array.
    array.rows = qMax(0, sheet.rowCount() - firstRow);
    array.cols = qMax(0, sheet.colCount() - firstCol);
    // The product is taken in size_t so that large sheets cannot overflow int; 65536 x 256 alone
    // is already 16777216 cells.
    array.cells.reserve(std::size_t(array.rows) * std::size_t(array.cols));
    for (int r = 0; r < array.rows; ++r)
        for (int c = 0; c < array.cols; ++c)
            array.cells.push_back(StripCarriageReturns(sheet.cell(firstCol + c, firstRow + r)));
    return array;
}

QString RangeAddress(int cols, int rows)
{
    return QStringLiteral("A1:") + xls::ColumnLetters(cols) + QString::number(rows);
}

void CheckFitsExcel97(const TransferArray& array)
{
    // The limits are inclusive: 65536 rows passes, 65537 throws.
    if (array.rows > kExcel97MaxRows || array.cols > kExcel97MaxCols)
        throw platform::Exception(
            QStringLiteral("The sheet has %1 rows and %2 columns; an Excel 97-2003 workbook holds at most %3 rows "
                           "and %4 columns. Nothing was saved.")
                .arg(array.rows)
                .arg(array.cols)
                .arg(kExcel97MaxRows)
                .arg(kExcel97MaxCols));
}

QVariant TypedCellValue(const QString& text, const platform::FormatSettings& settings)
{
    double number = 0;
    // Returned as a double QVariant, which the office link maps to a number cell; any other text
    // stays a string.
    if (platform::tryStrToFloat(text, number, settings))
        return number;
    return text;
}

} // namespace tabrix
