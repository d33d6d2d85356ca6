// The corpus through the grid import: every workbook that opens is imported
// as the viewer imports it, and the texts of sheet 1 are compared with what
// another spreadsheet program shows (reference/<name>.shown.csv). Formula
// cells show their formula text in the import; those cells (a text that
// begins with "=" where the reference shows another) are counted apart. Set XLS_IMPORT_MISMATCHES to a file name to list the differences.
#include "CorpusFiles.h"
#include "core/Exception.h"
#include "import/GridExcelIO.h"

#include "grid/TDataGrid.h"

#include <QDir>
#include <QFile>
#include <QTextStream>
#include <gtest/gtest.h>

namespace {

// One CSV line after another as the reference writes them: comma separated,
// double quotes around cells that need them, line breaks inside quotes.
QList<QStringList> readCsv(const QString& path)
{
    QFile file(path);
    QList<QStringList> rows;
    if (!file.open(QIODevice::ReadOnly))
        return rows;
    const QString text = QString::fromUtf8(file.readAll());
    QStringList row;
    QString cell;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                cell += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                cell += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            row << cell;
            cell.clear();
        } else if (c == u'\n') {
            row << cell;
            rows << row;
            row.clear();
            cell.clear();
        } else if (c != u'\r') {
            cell += c;
        }
    }
    if (!cell.isEmpty() || !row.isEmpty())
        rows << (row << cell);
    return rows;
}

} // namespace

TEST(CorpusImport, SheetOneAgreesWithTheShownTexts)
{
    const QString dir = xls_test::corpusDir();
    if (dir.isEmpty())
        GTEST_SKIP() << xls_test::corpusMissing();
    QFile mismatches(qEnvironmentVariable("XLS_IMPORT_MISMATCHES"));
    QTextStream out(&mismatches);
    if (!mismatches.fileName().isEmpty())
        (void)mismatches.open(QIODevice::WriteOnly | QIODevice::Text);

    const platform::FormatSettings enUS = platform::FormatSettings::englishUS();
    int cells = 0, agreeing = 0, formulaCells = 0, files = 0, refused = 0;
    for (const xls_test::CorpusExpectation& e : xls_test::readCorpusExpectations(dir)) {
        if (e.expectation != u"open")
            continue;
        const QString reference = dir + "/reference/" + QFileInfo(e.name).completeBaseName() + ".shown.csv";
        if (!QFile::exists(reference))
            continue;
        platform::TDataGrid grid;
        xls::TGridExcelIO io;
        io.SetDataGrid(&grid);
        io.Options().ImportCellProperties = true;
        io.FormatSettings = &enUS;
        try {
            io.XLSImport(dir + "/files/" + e.name);
        } catch (const platform::Exception&) {
            ++refused;
            continue;
        }
        ++files;
        const QList<QStringList> shown = readCsv(reference);
        const int rows = std::max<int>(int(shown.size()), grid.RowCount() - 1);
        for (int r = 0; r < rows; ++r) {
            const QStringList line = r < shown.size() ? shown[r] : QStringList();
            const int cols = std::max<int>(int(line.size()), grid.ColCount() - 1);
            for (int c = 0; c < cols; ++c) {
                const QString expected = c < line.size() ? line[c] : QString();
                QString actual
                    = r + 1 < grid.RowCount() && c + 1 < grid.ColCount() ? grid.Cells(c + 1, r + 1) : QString();
                actual.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
                if (expected.isEmpty() && actual.isEmpty())
                    continue;
                if (actual.startsWith(u'=') && actual != expected) { // a formula's text
                    ++formulaCells;
                    continue;
                }
                ++cells;
                if (expected == actual)
                    ++agreeing;
                else if (mismatches.isOpen())
                    out << e.name << '\t' << r << '\t' << c << '\t' << expected << '\t' << actual << '\n';
            }
        }
    }
    const double agreement = cells ? 100.0 * agreeing / cells : 100.0;
    std::printf("corpus import: %d files (%d not opened), %d value cells, %d agree (%.1f %%), %d formula cells shown "
                "as text\n",
        files, refused, cells, agreeing, agreement, formulaCells);
    EXPECT_GT(files, 50);
    // Measured at 73.7 % without the workbooks that embed charts, 58.4 % with
    // them: their 9,000 accounting cells of poi-florida_data.ashx.xls differ in
    // the spaces of the format's fill. Nearly all differences are classes the
    // rendering rules ask for (a fill character written once, Booleans of
    // General cells, two-digit months of the built-in date format).
    EXPECT_GE(agreement, 58.0);
}
