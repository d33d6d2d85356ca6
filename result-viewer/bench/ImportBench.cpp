// xls-import-bench FILE [--detail]: imports sheet 1 of FILE into a data grid
// as the result viewer does (cell properties on, formulas as text) and
// prints the seconds taken, the cells filled and the peak memory. Runs
// offscreen. With --detail it first opens the file with the reader alone, so
// that the grid fill's own share (the import less the open) shows, and after
// the import it shapes the sheet as the viewer does (header row, row numbers,
// column sizes), scrolls the shown grid to the end and paints it, and lays
// out the print preview and paints its first page, timing each step.
#include "import/GridExcelIO.h"

#include "OpenedSheet.h"

#include "core/Exception.h"
#include "core/ProcessMemory.h"
#include "grid/TDataGrid.h"
#include "workbook/UXlsFile.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QElapsedTimer>
#include <cstdio>

namespace {

long peakKiB() { return platform::processStatusKiB("VmHWM"); }

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool detail = args.size() == 3 && args[2] == u"--detail";
    if (args.size() != 2 && !detail) {
        std::fprintf(stderr, "usage: xls-import-bench FILE [--detail]\n");
        return 2;
    }
    const QString path = args[1];
    platform::TDataGrid grid;
    xls::TGridExcelIO io;
    io.SetDataGrid(&grid);
    io.Options().ImportCellProperties = true;
    try {
        QElapsedTimer timer;
        double openSeconds = 0;
        if (detail) {
            timer.start();
            xls::TXLSFile reader;
            reader.Connect();
            reader.OpenFile(path);
            reader.CloseFile();
            reader.Disconnect();
            openSeconds = double(timer.nsecsElapsed()) / 1e9;
        }
        timer.start();
        io.XLSImport(path);
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        const long importPeak = peakKiB();
        qint64 ownProperties = 0;
        for (int r = 0; r < grid.RowCount(); ++r)
            for (int c = 0; c < grid.ColCount(); ++c)
                ownProperties += grid.Sheet().hasProperties(c, r) ? 1 : 0;
        std::printf("grid %d x %d, %lld cells with properties of their own (%d distinct sets)\n", grid.ColCount(),
            grid.RowCount(), static_cast<long long>(ownProperties), grid.Sheet().propertySetCount());
        std::printf("seconds %.3f\n", seconds);
        std::printf("peak memory %.1f MiB\n", double(importPeak) / 1024.0);
        if (!detail)
            return 0;
        std::printf("reader open %.3f s, grid fill (import less open) %.3f s\n", openSeconds, seconds - openSeconds);

        timer.restart();
        grid.BeginUpdate();
        tabrix::ShapeOpenedSheet(grid.Sheet(), grid.Settings(), tabrix::HeaderRow::FileFirstLine);
        grid.EndUpdate();
        std::printf("header row, row numbers, column sizes %.3f s\n", double(timer.nsecsElapsed()) / 1e9);

        grid.resize(1280, 800);
        grid.show();
        QApplication::processEvents();
        timer.restart();
        grid.verticalScrollBar()->setValue(grid.verticalScrollBar()->maximum());
        grid.horizontalScrollBar()->setValue(grid.horizontalScrollBar()->maximum());
        const QImage end = grid.grab().toImage();
        const double scrolled = double(timer.nsecsElapsed()) / 1e9;
        timer.restart();
        for (int step = 1; step <= 20; ++step) {
            grid.verticalScrollBar()->setValue(grid.verticalScrollBar()->maximum() * step / 20);
            grid.viewport()->repaint();
        }
        std::printf("scroll to the end and paint %.3f s; 20 pages further, each painted %.3f s\n", scrolled,
            double(timer.nsecsElapsed()) / 1e9);

        timer.restart();
        grid.BeginPreview();
        const int pages = grid.PrintPageCount();
        QImage page(850, 1100, QImage::Format_RGB32);
        page.fill(Qt::white);
        {
            QPainter painter(&page);
            grid.PrintPreview(painter, page.rect());
        }
        const double firstPage = double(timer.nsecsElapsed()) / 1e9;
        timer.restart();
        grid.SetPreviewPage(pages);
        {
            QPainter painter(&page);
            grid.PrintPreview(painter, page.rect());
        }
        grid.EndPreview();
        std::printf("print preview laid out (%d pages), first page painted %.3f s; last page painted %.3f s\n", pages,
            firstPage, double(timer.nsecsElapsed()) / 1e9);
        std::printf("peak memory with the view %.1f MiB\n", double(peakKiB()) / 1024.0);
    } catch (const platform::Exception& e) {
        std::fprintf(stderr, "%s\n", e.message().toUtf8().constData());
        return 1;
    }
    return 0;
}
