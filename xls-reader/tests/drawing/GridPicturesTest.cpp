// Pictures and comments of workbooks carried into the grid (offscreen):
// picture cells placed and merged by their anchors, comments on their cells.
#include "CorpusFiles.h"
#include "DrawingFixtures.h"
#include "WorkbookFixtures.h"
#include "ImportFixtures.h"
#include "import/GridExcelIO.h"
#include "import/MetafileDrawing.h"
#include "drawing/UXlsImage.h"
#include "workbook/UXlsFile.h"

#include "grid/TDataGrid.h"

#include <QBuffer>
#include <QPainter>
#include <QScrollBar>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace xls_drawing;

namespace {

struct Imported {
    platform::TDataGrid grid;
    xls::TGridExcelIO io;
    QTemporaryDir dir;

    void import(const QString& path)
    {
        io.SetDataGrid(&grid);
        io.Options().ImportCellProperties = true;
        io.XLSImport(path);
    }
    void importStream(const QByteArray& stream)
    {
        const QString path = dir.filePath("book.xls");
        xls_test::writeWorkbookFile(path, stream);
        import(path);
    }
    QRect merged(int col, int row) const { return grid.Sheet().mergedBlock(col, row); }
};

QByteArray pngFile()
{
    QImage image(10, 10, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

TEST(GridPictures, CorpusPicturesAndComments)
{
    if (xls_test::corpusDir().isEmpty())
        GTEST_SKIP() << xls_test::corpusMissing();
    Imported images;
    images.import(xls_test::corpusDir() + "/files/poi-SimpleWithImages.xls");
    // JPEG over A1:D11, PNG over E2:J19, WMF over B21:D32, EMF over F25:I33
    // (cells of the anchors, 1-based; a corner more than half into a cell
    // starts in the next one).
    int placed = 0;
    for (int r = 1; r < images.grid.RowCount(); ++r)
        for (int c = 1; c < images.grid.ColCount(); ++c)
            if (const platform::TCellPicture* p = images.grid.CellPicture(c, r)) {
                EXPECT_TRUE(!p->Picture.isNull() || p->Drawing) << c << "," << r;
                EXPECT_GT(images.merged(c, r).width() * images.merged(c, r).height(), 1) << c << "," << r;
                ++placed;
            }
    EXPECT_EQ(placed, 4);
    const platform::TCellPicture* jpeg = images.grid.CellPicture(1, 1);
    ASSERT_NE(jpeg, nullptr);
    EXPECT_EQ(images.merged(1, 1), QRect(1, 1, 4, 11));
    EXPECT_GT(jpeg->Picture.width(), 100);

    Imported comments;
    comments.import(xls_test::corpusDir() + "/files/poi-SimpleWithComments.xls");
    EXPECT_EQ(comments.grid.CellComment(2, 1), "Yegor Kozlov:\nfirst cell");
    EXPECT_TRUE(comments.grid.HasComment(2, 1));
}

TEST(GridPictures, AnchorsPlaceAndSkip)
{
    const QByteArray png = pngFile();
    const QByteArray inC = pictureShape(1025, 1, anchorBody(1, 600, 1, 0, 3, 0, 3, 0)); // B2 600/1024 in: from C
    const QByteArray undecodable = pictureShape(1026, 2, anchorBody(5, 0, 5, 0, 6, 0, 6, 0));
    const QByteArray beyondColumns = pictureShape(1027, 1, anchorBody(300, 0, 1, 0, 310, 0, 2, 0));
    const QByteArray shapes = inC + undecodable + beyondColumns;
    const QByteArray sheet = xls_fixture::numberRecord(0, 0, 1)
        + msoDrawing(sheetDrawingStart(quint32(shapes.size())) + inC) + objRecord(8, 1) + msoDrawing(undecodable)
        + objRecord(8, 2) + msoDrawing(beyondColumns) + objRecord(8, 3);
    Imported grid;
    grid.importStream(
        xls_fixture::globals({"Sheet1"}, {}, msoDrawingGroup(drawingGroup({bse(6, png), bse(5, "not a jpeg")})))
        + xls_fixture::sheet(sheet));
    const platform::TCellPicture* p = grid.grid.CellPicture(3, 2);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(grid.merged(3, 2), QRect(3, 2, 2, 3));
    EXPECT_FALSE(p->Picture.isNull());
    EXPECT_EQ(grid.grid.CellPicture(2, 2), nullptr);
    EXPECT_EQ(grid.grid.CellPicture(6, 6), nullptr); // dropped: the bytes are no JPEG
    EXPECT_LT(grid.grid.ColCount(), 300);            // a picture beyond the sheet's columns is passed over
}

// A picture that cannot be shown leaves nothing behind: no merged block that
// would swallow the picture beside it. A metafile larger than any bitmap the
// import would make is kept as a drawing and shows.
TEST(GridPictures, ADroppedPictureLeavesNothingAndAMetafileOfAnyExtentShows)
{
    if (xls_test::corpusDir().isEmpty())
        GTEST_SKIP() << xls_test::corpusMissing();
    xls::TXLSFile source;
    source.Connect();
    source.OpenFile(xls_test::corpusDir() + "/files/poi-29675.xls");
    source.SetActiveSheet(1);
    QByteArray wmf;
    xls::TXlsImgTypes kind = xls::TXlsImgTypes::xli_Unknown;
    xls::TClientAnchor anchor;
    source.GetPicture(-1, 0, &wmf, kind, anchor);
    ASSERT_EQ(kind, xls::TXlsImgTypes::xli_Wmf);

    const QByteArray undecodable = pictureShape(1025, 1, anchorBody(1, 0, 1, 0, 3, 0, 3, 0)); // B2:D4
    const QByteArray png = pictureShape(1026, 2, anchorBody(2, 0, 2, 0, 4, 0, 4, 0));         // C3:E5, inside it
    const QByteArray page = pictureShape(1027, 3, anchorBody(5, 0, 0, 0, 254, 0, 1367, 0));   // F1:IU1368
    const QByteArray shapes = undecodable + png + page;
    const QByteArray sheet = xls_fixture::numberRecord(0, 0, 1)
        + msoDrawing(sheetDrawingStart(quint32(shapes.size())) + undecodable) + objRecord(8, 1) + msoDrawing(png)
        + objRecord(8, 2) + msoDrawing(page) + objRecord(8, 3);
    Imported grid;
    grid.importStream(xls_fixture::globals({"Sheet1"}, {},
                          msoDrawingGroup(drawingGroup({bse(5, "not a jpeg"), bse(6, pngFile()), bse(3, wmf, 0x216)})))
        + xls_fixture::sheet(sheet));

    EXPECT_EQ(grid.grid.CellPicture(2, 2), nullptr);
    EXPECT_TRUE(grid.merged(2, 2).isNull()) << "the dropped picture's block stayed";
    const platform::TCellPicture* shown = grid.grid.CellPicture(3, 3);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(grid.merged(3, 3), QRect(3, 3, 3, 3));
    EXPECT_FALSE(shown->Picture.isNull());

    const platform::TCellPicture* metafile = grid.grid.CellPicture(6, 1);
    ASSERT_NE(metafile, nullptr);
    EXPECT_EQ(grid.merged(6, 1), QRect(6, 1, 250, 1368));
    ASSERT_TRUE(metafile->Drawing);
    EXPECT_GT(qint64(metafile->Size.width()) * metafile->Size.height(), 64LL * 1024 * 1024);
    // Drawn at any size asked, here a small one: not blank.
    QImage part(200, 200, QImage::Format_RGB32);
    part.fill(Qt::white);
    QPainter painter(&part);
    metafile->Drawing->draw(painter, QRectF(0, 0, 200, 200));
    painter.end();
    bool drawn = false;
    for (int y = 0; y < part.height() && !drawn; ++y)
        for (int x = 0; x < part.width() && !drawn; ++x)
            drawn = part.pixel(x, y) != qRgb(255, 255, 255);
    EXPECT_TRUE(drawn);
}

// A metafile of more records than its picture can show is left out as one
// that cannot be decoded; one within its limits is drawn in tiles, each
// once for each size it is shown at, not at each paint.
TEST(GridPictures, MetafilesOverTheirLimitsLeftOutOthersDrawnOncePerSize)
{
    const struct {
        const char* what;
        QByteArray entry;
    } bombs[] = {
        {"EMF of 100,000 rectangles", bse(2, metafileBlipData(emfOfRectangles(100000), true))},
        {"WMF of 100,000 rectangles", bse(3, metafileBlipData(wmfOfRectangles(100000), true))},
    };
    for (const auto& bomb : bombs) {
        SCOPED_TRACE(bomb.what);
        Imported grid;
        grid.importStream(onePictureStream(bomb.entry));
        EXPECT_EQ(grid.grid.CellPicture(2, 2), nullptr);
        EXPECT_TRUE(grid.merged(2, 2).isNull());
    }

    Imported grid;
    grid.importStream(onePictureStream(bse(2, metafileBlipData(emfOfRectangles(2000), true))));
    const platform::TCellPicture* shown = grid.grid.CellPicture(2, 2);
    ASSERT_NE(shown, nullptr);
    const auto* drawing = dynamic_cast<const xls::TMetafileDrawing*>(shown->Drawing.get());
    ASSERT_NE(drawing, nullptr);
    EXPECT_EQ(drawing->DrawnTiles(), 0); // nothing before it shows

    const auto paint = [&](const QSize& size) {
        QImage page(size, QImage::Format_RGB32);
        page.fill(Qt::white);
        QPainter painter(&page);
        drawing->draw(painter, QRectF(QPointF(0, 0), size));
    };
    const auto tilesOf = [](const QSize& size) {
        constexpr int side = xls::TMetafileDrawing::TileSide;
        return ((size.width() + side - 1) / side) * ((size.height() + side - 1) / side);
    };
    for (int i = 0; i < 5; ++i)
        paint(shown->Size);
    EXPECT_EQ(drawing->DrawnTiles(), tilesOf(shown->Size));
    const QSize printed = shown->Size * 3;
    paint(printed);
    paint(shown->Size);
    paint(printed);
    EXPECT_EQ(drawing->DrawnTiles(), tilesOf(shown->Size) + tilesOf(printed)); // both sizes kept
}

namespace {

// Horizontally neighbouring pixels of `area` whose grey levels differ by at
// least 160 of 255: the edges of letters drawn sharp.
int sharpEdges(const QImage& image, const QRect& area)
{
    int edges = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x < area.right(); ++x)
            edges += std::abs(qGray(image.pixel(x, y)) - qGray(image.pixel(x + 1, y))) >= 160;
    return edges;
}

} // namespace

// A page-sized metafile of text shows at the screen's resolution: what the
// grid paints at 100 % is the drawing drawn there as vectors, with sharp
// letters, not a smaller bitmap stretched into a blur. Each tile is drawn
// once while it is kept, and the tiles kept stay bounded however far the
// view moves over the picture.
TEST(GridPictures, APageSizedMetafileShowsSharpInBoundedTiles)
{
    // Columns B:BI, rows 2:201: about 3,800 x 3,400 pixels at 100 %.
    const QByteArray blip = metafileBlipData(
        emfOfText(QStringLiteral("Residual of the calibration 0.0123"), 40, 40, 3800, 3400), true, 3800, 3400);
    Imported grid;
    grid.importStream(onePictureStream(bse(2, blip), anchorBody(1, 0, 1, 0, 60, 0, 200, 0)));
    const platform::TCellPicture* shown = grid.grid.CellPicture(2, 2);
    ASSERT_NE(shown, nullptr);
    ASSERT_GT(qint64(shown->Size.width()) * shown->Size.height(), 12LL * 1024 * 1024);
    const auto* drawing = dynamic_cast<const xls::TMetafileDrawing*>(shown->Drawing.get());
    ASSERT_NE(drawing, nullptr);

    grid.grid.resize(900, 700);
    grid.grid.show();
    const QImage painted = grid.grid.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect placed = grid.grid.visualRect(grid.grid.model()->index(1, 1));
    const QRect area = (placed & grid.grid.viewport()->rect()).adjusted(1, 1, -2, -2);
    ASSERT_GT(area.width(), 500);
    ASSERT_GT(area.height(), 400);

    // The same drawing drawn as vectors where the grid shows it.
    xls::TXlsPicture vectors;
    bool handled = false;
    xls::ImageFromBlip(blip, xls::TXlsImgTypes::xli_Emf, vectors, handled);
    ASSERT_TRUE(vectors.Renderer);
    QImage expected(painted.size(), QImage::Format_RGB32);
    expected.fill(Qt::white);
    {
        QPainter painter(&expected);
        vectors.Renderer->render(&painter, QRectF(placed.topLeft(), shown->Size));
    }
    int differing = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            differing += std::abs(qGray(painted.pixel(x, y)) - qGray(expected.pixel(x, y))) > 24;
    EXPECT_LT(differing, area.width() * area.height() / 1000);
    const int sharp = sharpEdges(expected, area);
    ASSERT_GT(sharp, 1000) << "no text drawn";
    EXPECT_GT(sharpEdges(painted, area), sharp * 9 / 10);

    const int drawn = drawing->DrawnTiles();
    EXPECT_GT(drawn, 0);
    EXPECT_EQ(grid.grid.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32), painted);
    EXPECT_EQ(drawing->DrawnTiles(), drawn); // painted again from the tiles kept

    QScrollBar* across = grid.grid.horizontalScrollBar();
    QScrollBar* down = grid.grid.verticalScrollBar();
    // A little further down: drawn with those shown at first.
    down->setValue(down->value() + 10);
    EXPECT_NE(grid.grid.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32), painted);
    EXPECT_EQ(drawing->DrawnTiles(), drawn);
    for (int step = 1; step <= 12; ++step) {
        across->setValue(across->maximum() * step / 12);
        down->setValue(down->maximum() * (step % 4) / 3);
        grid.grid.viewport()->grab();
        EXPECT_LE(xls::TMetafileDrawing::KeptTiles(), xls::TMetafileDrawing::MaxKeptTiles);
    }
    EXPECT_GT(drawing->DrawnTiles(), xls::TMetafileDrawing::MaxKeptTiles);
}
