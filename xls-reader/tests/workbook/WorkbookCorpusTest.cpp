// Real workbooks that no one here wrote, opened through the file object:
// every cell value of the first worksheet against the reference export;
// refused files with their messages.
#include "CellDump.h"
#include "CorpusFiles.h"
#include "workbook/UExcelRecords.h"
#include "workbook/UXlsFile.h"
#include "core/Exception.h"
#include "testing/TestPaths.h"

#include <QFile>
#include <QMap>
#include <QTextStream>
#include <gtest/gtest.h>

namespace {

using xls_test::corpusDir;

// Cells are keyed by (row, column) from 0 and hold "kind<TAB>value".
struct Reference {
    QString sheetName;
    QMap<QPair<int, int>, QString> cells; // kind and value, as xls-bench --dump writes them
};

// A file that can't be opened gives an empty name and no cells, which compareWithReference then
// fails on as no such sheet.
Reference readReference(const QString& path)
{
    Reference reference;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return reference;
    QTextStream in(&file);
    in.setEncoding(QStringConverter::Utf8);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (line.startsWith("# sheet\t")) {
            // Drops the eight characters of "# sheet" and its tab.
            reference.sheetName = line.mid(8);
            continue;
        }
        const QStringList f = line.split('\t');
        if (f.size() < 4)
            continue;
        // An error cell reads as its error text.
        const QString kind = f[2] == "e" ? QStringLiteral("s") : f[2];
        // Fields after the third are joined back with tabs, so the value keeps any tab that was
        // split off.
        reference.cells[{f[0].toInt(), f[1].toInt()}] = kind + '\t' + f.mid(3).join('\t');
    }
    return reference;
}

// Sheet number (from 1) of the sheet named in the reference.
int sheetNamed(xls::TXLSFile& file, const QString& name)
{
    for (int i = 1; i <= file.SheetCount(); ++i) {
        file.SetActiveSheet(i);
        // The reference holds escaped names, so our name is escaped before comparing. The loop
        // leaves the last sheet tried active, and 0 means no match.
        if (xls_bench::EscapeReferenceText(file.ActiveSheetName()) == name)
            return i;
    }
    return 0;
}

void compareWithReference(xls::TXLSFile& file, const Reference& reference)
{
    const int sheetNo = sheetNamed(file, reference.sheetName);
    ASSERT_GT(sheetNo, 0) << "no sheet named " << reference.sheetName.toStdString();
    file.SetActiveSheet(sheetNo);
    file.SelectSheet(sheetNo);
    QMap<QPair<int, int>, QString> ours;
    const int rows = file.MaxRow();
    const int cols = file.MaxCol(); // visits every row: asked once
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c) {
            const QString cell = xls_bench::ReferenceKindAndValue(file.GetCellValue(r, c));
            if (!cell.isEmpty())
                ours[{r - 1, c - 1}] = cell;
        }
    // Mismatches in both directions are counted, and only the first five are reported in detail.
    int mismatches = 0;
    for (auto it = reference.cells.begin(); it != reference.cells.end(); ++it) {
        const QString got = ours.value(it.key());
        // A formula whose cached result is "empty" reads as no value here and
        // as empty text in the reference.
        if (got == it.value() || (got.isEmpty() && it.value() == "s\t"))
            continue;
        if (++mismatches <= 5)
            ADD_FAILURE() << "cell " << it.key().first << "," << it.key().second << ": expected "
                          << it.value().toStdString() << ", got " << got.toStdString();
    }
    // A value read here that the reference lacks is also a mismatch.
    for (auto it = ours.begin(); it != ours.end(); ++it)
        if (!reference.cells.contains(it.key()) && ++mismatches <= 5)
            ADD_FAILURE() << "cell " << it.key().first << "," << it.key().second
                          << " not in the reference: " << it.value().toStdString();
    EXPECT_EQ(mismatches, 0);
}

// The record layers' messages and those the workbook and sheet loaders add.
bool isReaderMessage(const QString& message)
{
    // Built once: the record layers' prefixes plus messages from the workbook and sheet loaders.
    static const QStringList prefixes = xls_test::recordLayerMessagePrefixes()
        + QStringList{"Sheet name already exists", "Invalid String record", "Formula at Row"};
    return xls_test::startsWithAnyOf(message, prefixes);
}

} // namespace

TEST(WorkbookCorpusValues, EveryFileAsExpected)
{
    const QString dir = corpusDir();
    if (dir.isEmpty())
        GTEST_SKIP() << xls_test::corpusMissing();
    int compared = 0;
    // Expectation is "open", "refuse" or "damaged". Refused files must match the message exactly,
    // damaged ones need only a reader message, and an "open" file that throws fails.
    for (const xls_test::CorpusExpectation& entry : xls_test::readCorpusExpectations(dir)) {
        const QString& name = entry.name;
        const QString& expectation = entry.expectation;
        SCOPED_TRACE(name.toStdString());
        xls::TXLSFile file;
        file.Connect();
        const QString path = dir + "/files/" + name;
        try {
            file.OpenFile(path);
        } catch (const platform::Exception& e) {
            // The expectations hold the messages of the bytes alone; opened
            // as a file, the file's message names it.
            QString expected = entry.message;
            // Puts the opened path into the empty file name the stored message carries.
            expected.replace(QStringLiteral("The file \"\""), QStringLiteral("The file \"%1\"").arg(path));
            if (expectation == "refuse")
                EXPECT_EQ(e.message(), expected);
            else if (expectation == "damaged")
                EXPECT_TRUE(isReaderMessage(e.message())) << e.message().toStdString();
            else
                ADD_FAILURE() << "refused: " << e.message().toStdString();
            continue;
        }
        // "damaged" files that open are accepted but not compared.
        EXPECT_NE(expectation, "refuse") << "opened a file that must be refused";
        // chopped(4) drops the extension: "a.xls" gives "a.values.tsv".
        const QString referencePath = dir + "/reference/" + QString(name).chopped(4) + ".values.tsv";
        if (expectation == "open" && QFile::exists(referencePath)) {
            compareWithReference(file, readReference(referencePath));
            ++compared;
        }
    }
    // Fails when too few files had a reference to compare with.
    EXPECT_GT(compared, 50);
}

namespace {

// An open failure throws out of this helper; sheet 1 is made active.
std::unique_ptr<xls::TXLSFile> openCorpusFile(const char* name)
{
    auto file = std::make_unique<xls::TXLSFile>();
    file->Connect();
    file->OpenFile(corpusDir() + "/files/" + name);
    file->SetActiveSheet(1);
    return file;
}

} // namespace

// Sizes, merged ranges, sheet names, date system and formats of real files.
TEST(WorkbookCorpusModel, SheetsSizesMergedRangesAndFormats)
{
    if (corpusDir().isEmpty())
        GTEST_SKIP() << xls_test::corpusMissing();

    auto names = openCorpusFile("libxls-utf8-sheet-names.xls");
    ASSERT_EQ(names->SheetCount(), 2);
    EXPECT_EQ(names->ActiveSheetName(), QString::fromUtf8("µ"));
    EXPECT_TRUE(names->Options1904Dates());

    auto merged = openCorpusFile("calamine-merge_cells.xls");
    bool foundMerged = false;
    // The search stops at the first merged range found.
    for (int r = 1; r <= merged->MaxRow() && !foundMerged; ++r)
        for (int c = 1; c <= merged->MaxCol() && !foundMerged; ++c) {
            const xls::TXlsCellRange b = merged->GetCellMergedBounds(r, c);
            if (b.Right > b.Left || b.Bottom > b.Top) {
                foundMerged = true;
                // every cell of the range reports the same bounds
                const xls::TXlsCellRange inner = merged->GetCellMergedBounds(b.Bottom, b.Right);
                EXPECT_EQ(inner.Left, b.Left);
                EXPECT_EQ(inner.Top, b.Top);
            }
        }
    EXPECT_TRUE(foundMerged);

    auto widths = openCorpusFile("edr-ColumnWidthsTest.xls");
    bool differs = false;
    // Passes if any of columns 1 to 5 has a width other than the default.
    for (int c = 1; c <= 5; ++c)
        differs |= widths->GetColumnWidth(c) != widths->DefaultColWidth();
    EXPECT_TRUE(differs);

    auto dates = openCorpusFile("calamine-date_1904.xls");
    EXPECT_TRUE(dates->Options1904Dates());
    const int xf = dates->GetCellFormat(1, 1);
    ASSERT_GE(xf, 0);
    EXPECT_FALSE(dates->GetFormatList(xf).Format.isEmpty());
    EXPECT_EQ(dates->GetFormatList(xf).Font.Name, "Arial");

    auto charts = openCorpusFile("sheetjs-BlankSheetTypes.xls");
    EXPECT_EQ(charts->SheetCount(), 4);
    EXPECT_EQ(charts->DefaultFormatId(), 15);
}

// The text form of the reference exports, which xls-bench --dump writes.
TEST(ReferenceForm, NumbersTextAndKinds)
{
    // Integral values keep ".0" and exponents have a sign and at least two digits. 1e-4 is written
    // in full but 1e-5 with an exponent; 1e16 takes an exponent, while 1234567890123456 is written
    // in full.
    const std::pair<double, const char*> numbers[] = {
        {1.0, "1.0"},
        {-0.0, "-0.0"},
        {0.1, "0.1"},
        {1e-4, "0.0001"},
        {1e-5, "1e-05"},
        {1e16, "1e+16"},
        {1.5e16, "1.5e+16"},
        {1234567890123456.0, "1234567890123456.0"},
        {-2.5e-7, "-2.5e-07"},
        {39940.45905092593, "39940.45905092593"},
        {1e300, "1e+300"},
    };
    for (const auto& [value, text] : numbers)
        EXPECT_EQ(xls_bench::FormatReferenceNumber(value), QString(text));
    // Backslash, tab, CR and LF each become a backslash and a letter.
    EXPECT_EQ(xls_bench::EscapeReferenceText("a\\b\tc\rd\ne"), "a\\\\b\\tc\\rd\\ne");
    EXPECT_EQ(xls_bench::ReferenceKindAndValue(true), "b\tTRUE");
    EXPECT_EQ(xls_bench::ReferenceKindAndValue(QString("#N/A")), "s\t#N/A");
    // No value gives the empty string, which compareWithReference treats as no cell.
    EXPECT_EQ(xls_bench::ReferenceKindAndValue(QVariant()), "");
}
