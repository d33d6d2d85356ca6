// Sheets kept as their bytes once read, and read again when first asked
// for: each is the sheet read whole at open, for every workbook of the
// corpus and of the fixtures.
#include "CellDump.h"
#include "CorpusFiles.h"
#include "DrawingFixtures.h"
#include "SeedWorkbooks.h"
#include "ShapedWorkbooks.h"
#include "WorkbookFixtures.h"
#include "workbook/UExcelRecords.h"
#include "workbook/UXlsFile.h"
#include "core/Exception.h"

#include <QBuffer>
#include <QFile>
#include <QTextStream>
#include <gtest/gtest.h>

using namespace xls;
using namespace xls_fixture;

namespace {

constexpr qint64 KeepEvery = qint64(1) << 40;

// Opens the compound file with sections up to Keep bytes kept as bytes; the message when refused.
std::unique_ptr<TXLSFile> openKeeping(const QByteArray& Bytes, qint64 Keep, QString& Refused)
{
    auto file = std::make_unique<TXLSFile>();
    file->Connect();
    file->Workbook()->SetSmallSectionBytes(Keep);
    QBuffer buffer;
    buffer.setData(Bytes);
    buffer.open(QIODevice::ReadOnly);
    try {
        file->OpenWorkbookStream(&buffer);
    } catch (const platform::Exception& e) {
        Refused = e.message();
        return nullptr;
    }
    return file;
}

QString sectionKind(TSheet* Section)
{
    QString text;
    QTextStream out(&text);
    if (TWorkSheet* sheet = Section->AsWorkSheet())
        out << "worksheet " << sheet->MiscRecords1().Count() << ' ' << sheet->MiscRecords2().Count() << ' '
            << sheet->HLinks().Count() << ' ' << sheet->Cells().CellList().SharedFormulas().Count();
    else if (auto* chart = dynamic_cast<TXlChart*>(Section))
        out << "chart " << chart->ChartRecords().Count() << ' ' << (chart->RemainingData() != nullptr);
    else if (auto* other = dynamic_cast<TXlUnsupportedSheet*>(Section))
        out << "other " << other->SheetRecords().Count();
    out << " bof " << Section->BOF()->BOFType() << " eof " << (Section->EOF_() != nullptr);
    if (Section->Window2())
        out << " selected " << Section->Window2()->Selected();
    return text;
}

// Every section of the workbook, asked in order; sheet SelectFirst (from
// 1, if any) is selected before any is asked. A failure ends the text.
QString dumpOf(TXLSFile& File, int SelectFirst)
{
    QString text;
    QTextStream out(&text);
    try {
        if (SelectFirst > 0)
            File.SelectSheet(SelectFirst);
        const TSheetList& sections = File.Workbook()->Sheets();
        out << "sheets " << File.SheetCount() << " sections " << sections.Count() << '\n';
        for (int s = 1; s <= sections.Count(); ++s) {
            File.SetActiveSheet(s);
            out << "# section " << s;
            if (s <= File.SheetCount())
                out << ' ' << File.ActiveSheetName();
            out << ' ' << sectionKind(sections[s - 1]) << '\n';
            xls_bench::DumpActiveSheetModel(File, out);
        }
    } catch (const platform::Exception& e) {
        out << "failed: " << e.message() << '\n';
    }
    out.flush();
    return text;
}

// The workbook read whole and read with every section kept as its bytes
// agree; the same message when it is refused.
void expectSameBothWays(const QByteArray& Bytes, int SelectFirst = 0)
{
    QString wholeRefused;
    QString keptRefused;
    auto whole = openKeeping(Bytes, 0, wholeRefused);
    auto kept = openKeeping(Bytes, KeepEvery, keptRefused);
    ASSERT_EQ(whole == nullptr, kept == nullptr) << wholeRefused.toStdString() << keptRefused.toStdString();
    if (!whole) {
        EXPECT_EQ(wholeRefused, keptRefused);
        return;
    }
    const TSheetList& sections = kept->Workbook()->Sheets();
    for (int i = 0; i < sections.Count(); ++i) {
        ASSERT_TRUE(sections.IsKept(i)) << i;
        ASSERT_FALSE(whole->Workbook()->Sheets().IsKept(i)) << i;
    }
    const QString wholeText = dumpOf(*whole, SelectFirst);
    const QString keptText = dumpOf(*kept, SelectFirst);
    EXPECT_EQ(sections.Rebuilt(), sections.Count());
    EXPECT_EQ(whole->Workbook()->Sheets().Rebuilt(), 0);
    if (wholeText == keptText)
        return;
    // The first line that differs, not two whole dumps.
    const QStringList a = wholeText.split('\n');
    const QStringList b = keptText.split('\n');
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i)
        if (a.value(i) != b.value(i)) {
            ADD_FAILURE() << "line " << i << ": read whole " << a.value(i).toStdString() << ", kept "
                          << b.value(i).toStdString();
            return;
        }
}

} // namespace

TEST(KeptSheets, CorpusWorkbooksReadTheSameFromTheirBytes)
{
    const QString dir = xls_test::corpusDir();
    if (dir.isEmpty())
        GTEST_SKIP() << xls_test::corpusMissing();
    int compared = 0;
    for (const xls_test::CorpusExpectation& entry : xls_test::readCorpusExpectations(dir)) {
        SCOPED_TRACE(entry.name.toStdString());
        QFile file(dir + "/files/" + entry.name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        expectSameBothWays(file.readAll(), 2);
        ++compared;
    }
    EXPECT_GT(compared, 100);
}

// Sheets that refer to the shared strings and the picture store, both of
// which are sorted once the workbook is loaded; a chart sheet and one of
// another kind; a selection made before any sheet is asked for.
TEST(KeptSheets, FixtureWorkbooksReadTheSameFromTheirBytes)
{
    using namespace xls_drawing;
    const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + "a picture longer than the other";
    const QByteArray jpeg("\xFF\xD8\xFF\xE0jpeg", 8);
    const auto pictureAt = [](quint32 blip, quint16 row) {
        const QByteArray shape = pictureShape(1025, blip, anchorBody(1, 0, row, 0, 3, 0, quint16(row + 2), 0));
        return msoDrawing(sheetDrawingStart(quint32(shape.size())) + shape) + objRecord(8, 1);
    };
    const QByteArray stream
        = globals({"Strings", "Pictures", "Chart", "Macros", "Last"}, {"the longest of the strings", "bb", "a"},
              msoDrawingGroup(drawingGroup({bse(6, png), bse(5, jpeg)})))
        + sheet(labelSstRecord(0, 0, 0) + labelSstRecord(0, 1, 1) + labelSstRecord(1, 0, 2)
            + mergedCellsRecord({{{2, 3, 0, 1}}}) + colInfoRecord(2, 4, 5000))
        + sheet(pictureAt(1, 1) + numberRecord(0, 0, 1.5)) + sheet(numberRecord(0, 0, 2.0), 0x0020)
        + sheet(labelSstRecord(0, 0, 1), 0x0040) + sheet(rowRecord(7, 400) + pictureAt(2, 3) + labelSstRecord(7, 2, 0));
    for (int select = 0; select <= 5; ++select) {
        SCOPED_TRACE(select);
        expectSameBothWays(xls_test::compoundFileWith(stream), select);
    }

    for (const xls_test::SeedFile& seed : xls_test::seedFiles()) {
        SCOPED_TRACE(seed.name.toStdString());
        expectSameBothWays(seed.name.endsWith(".xls") ? seed.bytes : xls_test::compoundFileWith(seed.bytes), 1);
    }
    const QByteArray shapes[] = {xls_test::manySheetsStream(40), xls_test::blankCellsStream(300, 12),
        xls_test::pageBreaksStream(200, true), xls_test::mergedRangesStream(300)};
    for (const QByteArray& shaped : shapes)
        expectSameBothWays(xls_test::compoundFileWith(shaped), 1);
}

// The default keeps small sheets only: a large sheet stays whole, and a
// kept one is read once however often it is asked for.
TEST(KeptSheets, OnlySmallSheetsAreKeptAndEachIsReadOnce)
{
    QStringList names{"Small", "Large", "Other small"};
    QByteArray large;
    for (quint16 r = 0; r < 400; ++r)
        large += numberRecord(r, 0, r);
    auto file = openStream(globals(names) + sheet(numberRecord(0, 0, 1)) + sheet(large) + sheet(numberRecord(0, 0, 3)));
    const TSheetList& sections = file->Workbook()->Sheets();
    ASSERT_EQ(sections.Count(), 3);
    EXPECT_TRUE(sections.IsKept(0));
    EXPECT_FALSE(sections.IsKept(1));
    EXPECT_TRUE(sections.IsKept(2));
    file->SetActiveSheet(3);
    EXPECT_EQ(file->GetCellValue(1, 1), QVariant(3.0));
    EXPECT_EQ(file->GetCellValue(1, 1), QVariant(3.0));
    TSheet* asked = sections[2];
    EXPECT_EQ(sections[2], asked);
    EXPECT_EQ(file->Workbook()->GetWorkSheets(2), asked);
    EXPECT_EQ(sections.Rebuilt(), 1);
    EXPECT_TRUE(sections.IsKept(0));
    file->SetActiveSheet(2);
    EXPECT_EQ(file->GetCellValue(400, 1), QVariant(399.0));
    EXPECT_EQ(sections.Rebuilt(), 1);
}
