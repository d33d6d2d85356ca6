#include "grid/SheetSizing.h"

#include "grid/FontMeterCache.h"
#include "grid/GridSettings.h"
#include "grid/GridSheet.h"
#include "grid/TextWidthMeter.h"

#include <QFontMetrics>
#include <vector>

namespace platform {

namespace {

// The fixed rows, then a bounded sample: every row of a small sheet, the
// first rows and evenly spaced ones of a large one, so that sizing costs the
// same for a sheet of a thousand rows and one of millions.
std::vector<int> sizingSample(const GridSheet& sheet)
{
    constexpr int kLeadingRows = 2000;
    constexpr int kSpreadRows = 2000;
    const int rows = sheet.rowCount();
    std::vector<int> sample;
    if (rows <= kLeadingRows + kSpreadRows) {
        sample.resize(std::size_t(rows));
        for (int r = 0; r < rows; ++r)
            sample[std::size_t(r)] = r;
        return sample;
    }
    const int head = qMin(rows, sheet.fixedRows() + kLeadingRows);
    for (int r = 0; r < head; ++r)
        sample.push_back(r);
    const double step = double(rows - head) / kSpreadRows;
    for (int i = 0; i < kSpreadRows; ++i)
        sample.push_back(head + int(i * step));
    return sample;
}

} // namespace

void ApplyCellFont(QFont& font, const TCellProperties& p, const GridSettings& settings)
{
    if (!p.fontName.isEmpty())
        font.setFamily(settings.shownFamilies.shown(p.fontName, font.family()));
    if (p.fontSize > 0)
        font.setPointSize(p.fontSize);
    if (p.fontStyle) {
        const TFontStyles s = *p.fontStyle;
        font.setBold(s & fsBold);
        font.setItalic(s & fsItalic);
        font.setUnderline(s & fsUnderline);
        font.setStrikeOut(s & fsStrikeOut);
    }
}

QFont CellFont(const GridSheet& sheet, const GridSettings& settings, int col, int row)
{
    const bool fixed = col < sheet.fixedCols() || row < sheet.fixedRows();
    QFont font = fixed ? settings.fixedFont : settings.font;
    ApplyCellFont(font, sheet.properties(col, row), settings);
    return font;
}

int ShownRowHeight(const GridSheet& sheet, const GridSettings& settings, int row)
{
    const int lines = sheet.rowLines(row);
    if (lines <= 1)
        return sheet.rowHeight(row);
    const QFont& font = row < sheet.fixedRows() ? settings.fixedFont : settings.font;
    return qMax(sheet.rowHeight(row), lines * QFontMetrics(font).lineSpacing() + 2 * settings.xyOffset.y());
}

void SizeColumnsToTexts(GridSheet& sheet, const GridSettings& settings, int firstCol, int lastCol, int padding,
    const std::function<QFont(int col, int row)>& fontOf)
{
    firstCol = qMax(0, firstCol);
    lastCol = qMin(lastCol, sheet.colCount() - 1);
    if (firstCol > lastCol)
        return;
    TextWidthMeter fixedMeter(settings.fixedFont);
    QFont cellFont = settings.font; // as a cell without properties of its own shows
    if (const TCellProperties& d = sheet.cellDefaults(); !d.fontName.isEmpty() || d.fontSize > 0) {
        if (!d.fontName.isEmpty())
            cellFont.setFamily(d.fontName);
        if (d.fontSize > 0)
            cellFont.setPointSize(d.fontSize);
    }
    TextWidthMeter cellMeter(cellFont);
    // Cells with a look of their own: measured in their fonts, each font
    // loaded once, and no more fonts loaded than a bound.
    FontMeterCache ownMeters;
    std::vector<int> widest(std::size_t(lastCol - firstCol + 1), -1);
    // One pass over the sampled rows and the cells each of them holds.
    for (const int r : sizingSample(sheet)) {
        const int stored = qMin(lastCol + 1, sheet.cellsInRow(r));
        for (int c = firstCol; c < stored; ++c) {
            const CellView text = sheet.cellView(c, r);
            if (text.isEmpty())
                continue;
            const QRect block = sheet.mergedBlock(c, r);
            if (!block.isEmpty() && block.width() > 1)
                continue;
            const bool fixed = r < sheet.fixedRows() || c < sheet.fixedCols();
            int width;
            if (sheet.hasProperties(c, r) && !sheet.properties(c, r).isDefault()) {
                const QFont font = fontOf ? fontOf(c, r) : CellFont(sheet, settings, c, r);
                width = ownMeters.width(font, text.view(), fixed);
            } else {
                width = fixed ? fixedMeter.width(text.view(), true) : cellMeter.width(text.view());
            }
            int& w = widest[std::size_t(c - firstCol)];
            w = qMax(w, width);
        }
    }
    // A column as wide as a cell of a megabyte of text would be of no use.
    constexpr int kMaxAutoWidth = 4000;
    for (int c = firstCol; c <= lastCol; ++c) {
        const int w = widest[std::size_t(c - firstCol)];
        if (w >= 0 && !sheet.colHidden(c)) // an empty column keeps its width
            sheet.setColWidth(c, qMin(w + 2 * settings.xyOffset.x() + padding, kMaxAutoWidth));
    }
}

} // namespace platform
