// The import's steps for the drawing layer: pictures placed in cells and
// the comments of a row.
#include "import/GridExcelIO.h"

#include "drawing/UXlsImage.h"
#include "import/MetafileDrawing.h"
#include "base/XlsMessages.h"
#include "workbook/UXlsFile.h"
#include "grid/GridSheet.h"

#include <QPainter>
#include <cmath>

namespace xls {

namespace {

// A sheet has 256 columns; an anchor beyond them names no cell of it.
constexpr int kLastSheetColumn = 256;
// Largest bitmap a raster picture is drawn into, in pixels.
constexpr qint64 kMaxPicturePixels = 64LL * 1024 * 1024;
// Records of all the metafiles of a sheet together, as many as one may
// have: past them, a metafile is left out as one over its own limit is.
constexpr qint64 kSheetMetafileRecords = TMetafileLimits::MostRecords;

constexpr const char* kNotHandled = "Not handled";

// A picture as the grid shows it, at the anchor's size at zoom z: a
// metafile as a drawing of that size (within its limits for that size and
// the records left to the sheet's metafiles, which it uses up), drawn at
// the screen's resolution where it shows; anything else drawn stretched
// into a bitmap of it (within the bitmap cap).
platform::TCellPicture cellPicture(TExcelFile& Workbook, const TClientAnchor& Anchor, const QByteArray& Stream,
    TXlsImgTypes Kind, double z, qint64& MetafileRecordsLeft)
{
    int w = 0;
    int h = 0;
    GetAnchorPixelSize(Workbook, Anchor, w, h);
    const int width = int(std::lround(z * w));
    const int height = int(std::lround(z * h));
    if (width <= 0 || height <= 0)
        XlsRaise(kNotHandled);
    TXlsPicture picture;
    bool handled = false;
    ImageFromBlip(Stream, Kind, picture, handled,
        TMetafileLimits::ForShownPixels(qint64(width) * height).WithRecordsAtMost(MetafileRecordsLeft));
    if (!handled)
        XlsRaise(kNotHandled);
    platform::TCellPicture cell;
    cell.Size = QSize(width, height);
    if (picture.Renderer) {
        MetafileRecordsLeft -= picture.Records;
        cell.Drawing = std::make_shared<TMetafileDrawing>(std::move(picture.Renderer));
        return cell;
    }
    if (qint64(width) * height > kMaxPicturePixels)
        XlsRaise(kNotHandled);
    QImage bitmap(width, height, QImage::Format_ARGB32_Premultiplied);
    if (bitmap.isNull())
        XlsRaise(kNotHandled);
    bitmap.fill(Qt::white);
    QPainter painter(&bitmap);
    picture.Draw(painter, QRectF(0, 0, width, height));
    painter.end();
    cell.Picture = std::move(bitmap);
    return cell;
}

} // namespace

void TGridExcelIO::ImportSheetPictures(TExcelFile& Workbook, double z, platform::GridSheet& Sheet)
{
    if (!FOptions.ImportImages)
        return;
    const int count = Workbook.GetPicturesCount(-1);
    qint64 metafileRecordsLeft = kSheetMetafileRecords;
    for (int k = 0; k < count; ++k) {
        QByteArray stream;
        TXlsImgTypes kind = TXlsImgTypes::xli_Unknown;
        TClientAnchor a;
        try {
            Workbook.GetPicture(-1, k, &stream, kind, a);
        } catch (const platform::Exception&) {
            continue; // a picture that cannot be read is dropped like one that cannot be decoded
        }
        if (a.Col2 > kLastSheetColumn || a.Col2 < a.Col1 || a.Row2 < a.Row1)
            continue;

        // A corner more than half into its cell starts in the next one.
        const int firstCol = a.Dx1 > 512 ? a.Col1 + 1 : a.Col1;
        const int firstRow = a.Dy1 >= 128 ? a.Row1 + 1 : a.Row1;
        const int colSpan = a.Col2 - firstCol + 1;
        const int rowSpan = a.Row2 - firstRow + 1;

        if (AutoResizeGrid) {
            const int cols = a.Col2 + GridStartCol - XlsStartCol + 2;
            if (Sheet.colCount() < cols && cols > Sheet.fixedCols())
                Sheet.setColCount(cols);
            const int rows = a.Row2 + GridStartRow - XlsStartRow + 1;
            if (Sheet.rowCount() < rows)
                Sheet.setRowCount(rows);
        }
        if (a.Row1 < XlsStartRow || a.Col1 < XlsStartCol || Sheet.colCount() < a.Col2 + GridStartCol - XlsStartCol
            || Sheet.rowCount() < a.Row2 + GridStartRow - XlsStartRow)
            continue;

        const int gc = firstCol + GridStartCol - XlsStartCol;
        const int gr = firstRow + GridStartRow - XlsStartRow;
        // Decoded before anything of it reaches the grid: a picture that
        // cannot be shown leaves neither a cell setting nor a merged block,
        // and the pictures beside it are placed as if it were not there.
        platform::TCellPicture shown;
        try {
            shown = cellPicture(Workbook, a, stream, kind, z, metafileRecordsLeft);
        } catch (const platform::Exception&) {
            continue;
        }
        platform::TCellPicture& cell = Sheet.createPicture(
            gc, gr, false, false, 0, platform::TAlignment::taLeftJustify, platform::TVAlignment::vtaTop);
        cell.Picture = std::move(shown.Picture);
        cell.Drawing = std::move(shown.Drawing);
        cell.Size = shown.Size;
        Sheet.mergeCells(gc, gr, colSpan, rowSpan);
    }
}

void TGridExcelIO::ImportRowComments(TExcelFile& Workbook, int Row, int GridRow, platform::GridSheet& Sheet)
{
    const int count = Workbook.GetCommentsCount(Row);
    for (int k = 0; k < count; ++k) {
        const QString text = Workbook.GetCommentText(Row, k);
        Sheet.changeProperties(Workbook.GetCommentColumn(Row, k) + GridStartCol - XlsStartCol, GridRow,
            [&](platform::TCellProperties& p) { p.comment = text; });
    }
}

} // namespace xls
