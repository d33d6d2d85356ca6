// xls-import-bench FILE: imports sheet 1 of FILE into a data grid as the
// result viewer does (cell properties on, formulas as text) and prints the
// seconds taken, the cells filled and the peak memory. Runs offscreen.
#include "import/GridExcelIO.h"

#include "core/Exception.h"
#include "grid/TDataGrid.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <cstdio>

namespace {

long peakKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (app.arguments().size() != 2) {
        std::fprintf(stderr, "usage: xls-import-bench FILE\n");
        return 2;
    }
    platform::TDataGrid grid;
    xls::TGridExcelIO io;
    io.SetDataGrid(&grid);
    io.Options().ImportCellProperties = true;
    try {
        QElapsedTimer timer;
        timer.start();
        io.XLSImport(app.arguments()[1]);
        const double seconds = timer.nsecsElapsed() / 1e9;
        qint64 ownProperties = 0;
        for (int r = 0; r < grid.RowCount(); ++r)
            for (int c = 0; c < grid.ColCount(); ++c)
                ownProperties += grid.Sheet().hasProperties(c, r) ? 1 : 0;
        std::printf("grid %d x %d, %lld cells with properties of their own\n", grid.ColCount(), grid.RowCount(),
                    static_cast<long long>(ownProperties));
        std::printf("seconds %.3f\n", seconds);
        std::printf("peak memory %.1f MiB\n", peakKiB() / 1024.0);
    } catch (const platform::Exception& e) {
        std::fprintf(stderr, "%s\n", e.message().toUtf8().constData());
        return 1;
    }
    return 0;
}
