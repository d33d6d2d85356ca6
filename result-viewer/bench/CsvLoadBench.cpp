// The delimited-text load of a big result file, against its floor.
//
//   tabrix_csv_bench                     a 100 MB file (or the MB given by
//   tabrix_csv_bench <MB>                 TABRIX_BENCH_MB) is generated; the
//                                         floor and the load each run in a
//                                         fresh process, and both are printed
//   tabrix_csv_bench generate <file> <MB> writes a result file of that size
//   tabrix_csv_bench stray <file> <lines> a file whose stray quote joins the
//                                         rest into one row
//   tabrix_csv_bench floor <file>         reads the bytes and counts the lines
//                                         (what "wc -l" does): no parser can
//                                         read the file faster
//   tabrix_csv_bench load <file>          loads the file into the grid as the
//                                         viewer does, then shows another
//                                         sheet and this one again, and lays
//                                         out its print preview
//
// Times are wall-clock seconds (the load also in processor seconds, which a
// busy machine disturbs less); memory is the process's peak resident size.
#include "OpenedSheet.h"

#include "grid/TDataGrid.h"
#include "grid/TGridWorkbook.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <sys/resource.h>

namespace {

double seconds(const QElapsedTimer& timer) { return double(timer.nsecsElapsed()) / 1e9; }

// Processor time of the process so far, user and system.
double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// Rows like an instrument's result export: dates, sample names, results with
// a Latin-1 unit, now and then a quoted operator and a quoted remark.
bool generate(const QString& path, qint64 megabytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const qint64 target = megabytes * 1024 * 1024;
    QByteArray chunk;
    qint64 written = 0;
    int line = 0;
    file.write("Date,Time,Sample ID,Method,Type,Result,Unit,Peak Area,Recovery %,Operator,Remarks\r\n");
    while (written < target) {
        chunk.clear();
        for (int i = 0; i < 10000; ++i, ++line) {
            chunk += QByteArray("0") + QByteArray::number(line % 9 + 1) + "/01/2026,08:";
            chunk += QByteArray::number(10 + line % 50) + ":00,S2601-" + QByteArray::number(line)
                + ",Hg-Water-01,Sample,";
            chunk += QByteArray::number((line % 2500) / 100.0, 'f', 4) + ",\xB5g L-\xB9,"
                + QByteArray::number(line * 7 % 100000) + ".5,,";
            chunk
                += (line % 17 == 0) ? "\"M\xFCller, A.\",\"Diluted 1:10, see \"\"note\"\"\"\r\n" : "J. Lindqvist,\r\n";
        }
        file.write(chunk);
        written += chunk.size();
    }
    return true;
}

bool generateStray(const QString& path, int lines)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray bytes = "Sample,Description,Result\r\nS1,pipe 5\" wide,3.2\r\n";
    for (int i = 0; i < lines; ++i)
        bytes += "S" + QByteArray::number(i + 2) + ",ok," + QByteArray::number(i) + ".5\r\n";
    return file.write(bytes) == bytes.size();
}

int floor(const QString& path)
{
    QElapsedTimer timer;
    timer.start();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    std::vector<char> block(1 << 20);
    qint64 lines = 0;
    qint64 read;
    while ((read = file.read(block.data(), qint64(block.size()))) > 0)
        for (const char* p = block.data();
             (p = static_cast<const char*>(std::memchr(p, '\n', std::size_t(block.data() + read - p)))); ++p)
            ++lines;
    std::printf("floor (read the bytes, count %lld lines): %.2f s, %.0f MB peak\n", static_cast<long long>(lines),
        seconds(timer), peakMegabytes());
    return 0;
}

int load(const QString& path)
{
    platform::TGridWorkbook workbook;
    platform::TDataGrid& grid = *workbook.Grid();
    grid.CsvOptions().SaveFixedCells = false;
    QElapsedTimer timer;
    const double cpuBefore = cpuSeconds();
    timer.start();
    grid.LoadFromCSV(path, -1, -1);
    const double loaded = seconds(timer);
    const double loadedCpu = cpuSeconds() - cpuBefore;
    timer.restart();
    {
        // As the viewer shapes it: on the book's data, shown once done.
        const platform::GridBook::Change change(workbook.Book());
        tabrix::ShapeOpenedSheet(grid.Sheet(), grid.Settings(), tabrix::HeaderRow::FileFirstLine);
    }
    const double shaped = seconds(timer);
    timer.restart();
    workbook.SetActiveSheet(workbook.AddSheet(QStringLiteral("Sheet2")));
    workbook.SetActiveSheet(0);
    const double switched = seconds(timer);
    timer.restart();
    grid.BeginPreview();
    const int pages = grid.PrintPageCount();
    grid.SetPreviewPage(pages / 2);
    grid.SetPreviewPage(pages);
    grid.EndPreview();
    const double laidOut = seconds(timer);
    std::printf("file: %.1f MB, %d rows, %d columns\n", double(QFile(path).size()) / 1048576.0, grid.RowCount(),
        grid.ColCount());
    std::printf("load (LoadFromCSV): %.2f s, %.2f s processor\n", loaded, loadedCpu);
    std::printf("header row, row numbers, column sizing: %.2f s\n", shaped);
    std::printf("another sheet and back: %.2f s\n", switched);
    std::printf("print preview laid out (%d pages) and paged: %.2f s\n", pages, laidOut);
    std::printf("load peak memory: %.0f MB\n", peakMegabytes());
    return 0;
}

// Runs this program again for one step, so that each step has a fresh heap.
int fresh(const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(QCoreApplication::applicationFilePath(), arguments);
    process.waitForFinished(-1);
    return process.exitCode();
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const QString command = args.value(0);
    if (command == u"generate" && args.size() == 3)
        return generate(args[1], args[2].toLongLong()) ? 0 : 1;
    if (command == u"stray" && args.size() == 3)
        return generateStray(args[1], args[2].toInt()) ? 0 : 1;
    if (command == u"floor" && args.size() == 2)
        return floor(args[1]);
    if (command == u"load" && args.size() == 2)
        return load(args[1]);

    qint64 megabytes = qEnvironmentVariableIntValue("TABRIX_BENCH_MB");
    if (!command.isEmpty())
        megabytes = command.toLongLong();
    if (megabytes <= 0)
        megabytes = 100;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.dde"));
    if (!generate(path, megabytes))
        return 1;
    fresh({QStringLiteral("floor"), path});
    fresh({QStringLiteral("load"), path});
    const QString stray = dir.filePath(QStringLiteral("stray.csv"));
    if (!generateStray(stray, 100000))
        return 1;
    std::printf("-- a stray quote in a file of 100,000 lines:\n");
    std::fflush(stdout);
    return fresh({QStringLiteral("load"), stray});
}
