// Loads a generated delimited file of about 100 MB (or the size in MB given
// as the first argument) into the grid and prints the times, next to the
// floor of reading the same file into QStringLists split by lines and commas.
#include "core/TextCodec.h"
#include "grid/GridCsvReader.h"
#include "grid/TDataGrid.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

namespace {

QString generate(const QString& path, qint64 megabytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    const qint64 target = megabytes * 1024 * 1024;
    QByteArray chunk;
    qint64 written = 0;
    int line = 0;
    file.write("Date,Time,Sample ID,Method,Type,Result,Unit,Peak Area,Recovery %,Operator,Remarks\r\n");
    while (written < target) {
        chunk.clear();
        for (int i = 0; i < 10000; ++i, ++line) {
            chunk += QByteArray("0") + QByteArray::number(line % 9 + 1) + "/01/2026,08:";
            chunk += QByteArray::number(10 + line % 50) + ":00,S2601-" + QByteArray::number(line) + ",Hg-Water-01,Sample,";
            chunk += QByteArray::number((line % 2500) / 100.0, 'f', 4) + ",\xB5g L-\xB9," + QByteArray::number(line * 7 % 100000) + ".5,,";
            chunk += (line % 17 == 0) ? "\"M\xFCller, A.\",\"Diluted 1:10, see \"\"note\"\"\"\r\n" : "J. Lindqvist,\r\n";
        }
        file.write(chunk);
        written += chunk.size();
    }
    return path;
}

double seconds(const QElapsedTimer& timer) { return timer.nsecsElapsed() / 1e9; }

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const qint64 megabytes = argc > 1 ? QByteArray(argv[1]).toLongLong() : 100;
    QTemporaryDir dir;
    const QString path = generate(dir.filePath(QStringLiteral("bench.dde")), megabytes);
    const qint64 size = QFile(path).size();

    // The floor: the bytes decoded, cut into lines, each line cut at commas.
    QElapsedTimer timer;
    timer.start();
    qsizetype cells = 0;
    {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        const QStringList lines = platform::decodeText(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        QList<QStringList> rows;
        rows.reserve(lines.size());
        for (const QString& line : lines) {
            rows << line.split(u',');
            cells += rows.back().size();
        }
    }
    const double floor = seconds(timer);

    platform::TDataGrid grid;
    grid.CsvOptions().SaveFixedCells = false;
    timer.restart();
    grid.LoadFromCSV(path, -1, -1);
    const double load = seconds(timer);
    timer.restart();
    grid.BeginUpdate();
    grid.MoveRow(1, 0);
    grid.RemoveRows(1, 1);
    grid.AutoNumberCol(0);
    grid.AutoSizeColumns(true, 0);
    grid.EndUpdate();
    const double after = seconds(timer);

    std::printf("file: %.1f MB, %d rows, %d columns\n", size / 1048576.0, grid.RowCount(), grid.ColCount());
    std::printf("QStringList split floor: %.2f s (%lld cells)\n", floor, static_cast<long long>(cells));
    std::printf("LoadFromCSV into the grid: %.2f s\n", load);
    std::printf("header row, row numbers and column sizing as the viewer does: %.2f s\n", after);
    return 0;
}
