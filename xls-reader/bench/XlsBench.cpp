// xls-bench FILE: opens FILE, reads every cell value of sheet 1 and prints
// the number of non-empty cells, the seconds taken and the peak memory.
// xls-bench --dump FILE: prints the cells of sheet 1 in the text form of the
// workbook corpus's reference exports instead.
// xls-bench --merged FILE: also asks the merged bounds of columns 1 and 2 of
// every row of sheet 1, last row first, then first row first, and prints the
// seconds of each walk.
#include "CellDump.h"
#include "workbook/UXlsFile.h"
#include "core/Exception.h"
#include "core/ProcessMemory.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>
#include <cstdio>
#include <cstring>

namespace {

void openFirstSheet(xls::TXLSFile& file, const QString& path)
{
    file.Connect();
    file.OpenFile(path);
    file.SetActiveSheet(1);
    file.SelectSheet(1);
}

int usage()
{
    std::fprintf(stderr, "usage: xls-bench [--dump | --merged] FILE\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const bool dump = !args.isEmpty() && args[0] == QLatin1String("--dump");
    const bool merged = !args.isEmpty() && args[0] == QLatin1String("--merged");
    if (args.size() != (dump || merged ? 2 : 1))
        return usage();
    const QString path = args.last();

    xls::TXLSFile file;
    try {
        if (dump) {
            openFirstSheet(file, path);
            QTextStream out(stdout);
            out.setEncoding(QStringConverter::Utf8);
            xls_bench::DumpActiveSheet(file, out);
        } else {
            const long baseline = platform::processStatusKiB("VmRSS");
            QElapsedTimer timer;
            timer.start();
            openFirstSheet(file, path);
            const double openSeconds = double(timer.nsecsElapsed()) / 1e9;
            const qint64 cells = xls_bench::ReadAllCells(file);
            const double seconds = double(timer.nsecsElapsed()) / 1e9;
            if (merged) {
                const auto walk = [&file](int first, int last, int step) {
                    QElapsedTimer walkTimer;
                    walkTimer.start();
                    qint64 inRanges = 0;
                    for (int r = first; r != last + step; r += step)
                        for (int c = 1; c <= 2; ++c) {
                            const xls::TXlsCellRange b = file.GetCellMergedBounds(r, c);
                            inRanges += b.Left != b.Right || b.Top != b.Bottom;
                        }
                    std::printf("merged bounds %s: %.3f s (%lld cells in ranges)\n",
                        step < 0 ? "descending" : "ascending", double(walkTimer.nsecsElapsed()) / 1e9,
                        static_cast<long long>(inRanges));
                };
                walk(65536, 1, -1);
                walk(1, 65536, 1);
            }
            const long peak = platform::processStatusKiB("VmHWM");
            const qint64 fileSize = QFile(path).size();
            std::printf("cells %lld\n", static_cast<long long>(cells));
            std::printf("seconds %.3f (open %.3f, read %.3f)\n", seconds, openSeconds, seconds - openSeconds);
            std::printf("peak memory %.1f MiB (%.1f MiB above the %.1f MiB before opening)\n", double(peak) / 1024.0,
                double(peak - baseline) / 1024.0, double(baseline) / 1024.0);
            std::printf("file size %.1f MiB\n", double(fileSize) / 1048576.0);
        }
        file.CloseFile();
        file.Disconnect();
    } catch (const platform::Exception& e) {
        std::fprintf(stderr, "%s\n", e.message().toUtf8().constData());
        return 1;
    }
    return 0;
}
