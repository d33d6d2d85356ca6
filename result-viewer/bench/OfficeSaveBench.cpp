// Saves a generated sheet of 10,000 rows by 20 columns (or the sizes given as
// the first two arguments) through the office and prints the times: with an
// office started for the save on a new profile and again on the profile it
// left (the start included), then into an office already running on the pipe. The saved workbook is read back
// with the suite's reader to count its cells.
#include "workbook/UXlsFile.h"
#include "export/ExcelExport.h"
#include "export/OfficeAutomation.h"
#include "export/OfficeProcess.h"
#include "grid/TDataGrid.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>

namespace {

double seconds(const QElapsedTimer& timer) { return double(timer.nsecsElapsed()) / 1e9; }

qint64 savedCells(const QString& path)
{
    xls::TXLSFile file;
    file.Connect();
    file.OpenFile(path);
    file.SetActiveSheet(1);
    file.SelectSheet(1);
    qint64 cells = 0;
    for (int r = 1; r <= file.MaxRow(); ++r)
        for (int c = 1; c <= file.MaxCol(); ++c)
            cells += file.GetCellValue(r, c).isValid() ? 1 : 0;
    return cells;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rows = argc > 1 ? QByteArray(argv[1]).toInt() : 10000;
    const int cols = argc > 2 ? QByteArray(argv[2]).toInt() : 20;

    platform::TDataGrid grid;
    grid.SetColCount(cols + 1);
    grid.SetRowCount(rows + 1);
    grid.CsvOptions().SaveFixedCells = false;
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c)
            grid.SetCells(c, r, c % 2 ? QString::number(r * 0.25 + c) : QStringLiteral("S%1-%2").arg(r).arg(c));

    QTemporaryDir dir;
    tabrix::OfficeSettings settings;
    settings.pipeName = QStringLiteral("tabrix_bench_%1").arg(QCoreApplication::applicationPid());
    settings.profileFolder = dir.filePath(QStringLiteral("profile"));
    const QString first = dir.filePath(QStringLiteral("started.xls"));
    const QString second = dir.filePath(QStringLiteral("running.xls"));

    QElapsedTimer timer;
    timer.start();
    tabrix::ExportToExcel(
        grid.Sheet(), grid.CsvOptions(), first, settings); // a fresh profile: the office's slowest start
    const double withStart = seconds(timer);
    timer.restart();
    tabrix::ExportToExcel(grid.Sheet(), grid.CsvOptions(), first, settings); // the profile made by the first start
    const double withRestart = seconds(timer);

    auto office = tabrix::OfficeProcess::start(settings);
    if (!office)
        return 1;
    QDeadlineTimer deadline(90000);
    while (!tabrix::OfficeAutomation::connect(settings.pipeName) && !deadline.hasExpired())
        QThread::msleep(200);
    timer.restart();
    tabrix::ExportToExcel(grid.Sheet(), grid.CsvOptions(), second, settings);
    const double running = seconds(timer);
    if (auto automation = tabrix::OfficeAutomation::connect(settings.pipeName))
        automation->Quit();
    office->waitForExit(20000);

    std::printf("sheet %d x %d: save with office start %.2f s (new profile), %.2f s (profile kept), "
                "into a running office %.2f s; cells read back %lld and %lld\n",
        rows, cols, withStart, withRestart, running, static_cast<long long>(savedCells(first)),
        static_cast<long long>(savedCells(second)));
    return 0;
}
