#include "OpenedSheet.h"

#include "TabrixLogic.h"

#include "grid/GridSettings.h"
#include "grid/GridSheet.h"
#include "grid/SheetSizing.h"

#include <QList>
#include <QRect>

namespace tabrix {

namespace {

// A picture of the first row with the block it covers.
struct RowPicture {
    int col;
    platform::TCellPicture picture;
    QRect block;
};

QList<RowPicture> picturesOfRow(const platform::GridSheet& sheet, int row)
{
    QList<RowPicture> found;
    for (int c = 0; c < sheet.colCount(); ++c)
        if (const platform::TCellPicture* picture = sheet.properties(c, row).picture.get()) {
            const QRect block = sheet.mergedBlock(c, row);
            found.append({c, *picture, block.isNull() ? QRect(c, row, 1, 1) : block});
        }
    return found;
}

// Whether a cell of the header row holds something other than its column
// letter (an empty cell counting as such or not).
bool headerDiffersFromLetters(const platform::GridSheet& sheet, bool emptyCounts)
{
    for (int i = 1; i < sheet.colCount(); ++i) {
        const QString header = sheet.cell(i, 0);
        if ((emptyCounts || !header.isEmpty()) && header != ColumnHeaderCell(i))
            return true;
    }
    return false;
}

} // namespace

void ShapeOpenedSheet(platform::GridSheet& sheet, const platform::GridSettings& settings, HeaderRow header)
{
    if (header == HeaderRow::FileFirstLine) {
        // The first line's texts become the header; its pictures (a
        // workbook's logo) cannot be drawn in the header and stay in the
        // first row of the grid, over the rows they covered below it.
        const QList<RowPicture> pictures = picturesOfRow(sheet, 1);
        sheet.moveRow(1, 0);
        sheet.removeRows(1, 1);
        sheet.setCell(0, 0, QString());
        for (const RowPicture& kept : pictures) {
            sheet.removePicture(kept.col, 0);
            sheet.splitCells(kept.col, 0);
            if (sheet.rowCount() < 2)
                sheet.setRowCount(2);
            sheet.createPicture(kept.col, 1, false, false, 0, kept.picture.HAlign, kept.picture.VAlign) = kept.picture;
            const int rows = qMax(1, kept.block.height() - 1);
            if (kept.block.width() > 1 || rows > 1)
                sheet.mergeCells(kept.col, 1, kept.block.width(), rows);
        }
    } else {
        for (int i = 1; i < sheet.colCount(); ++i)
            sheet.setCell(i, 0, ColumnHeaderCell(i));
    }
    sheet.autoNumberCol(0);
    platform::SizeColumnsToTexts(sheet, settings, 0, sheet.colCount() - 1, 0);
}

void SetColumnHeaders(platform::GridSheet& sheet)
{
    sheet.autoNumberCol(0);
    for (int i = 1; i < sheet.colCount(); ++i)
        sheet.setCell(i, 0, ColumnHeaderCell(i));
    sheet.setFixedColWidth(25);
}

bool HeaderRowHoldsFileText(const platform::GridSheet& sheet)
{
    return sheet.fixedRows() >= 1 && sheet.rowCount() >= 1 && headerDiffersFromLetters(sheet, true);
}

bool SheetHoldsData(const platform::GridSheet& sheet, bool orEqual)
{
    const qsizetype length = sheet.rowCommaText(1).size();
    if (orEqual ? length >= sheet.colCount() : length > sheet.colCount())
        return true;
    return headerDiffersFromLetters(sheet, false);
}

} // namespace tabrix
