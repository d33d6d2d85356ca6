// The viewer's behaviour without its window: the data of a workbook of
// sheets, with no widget, worked by the ResultViewer as the window's
// handlers do.

#include "ResultViewer.h"

#include "core/Exception.h"
#include "grid/GridBook.h"
#include "testing/TestPaths.h"
#include "ui/DialogService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tabrix;

namespace {

class ResultViewerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        workbook_.SetDefaultColCount(11);
        workbook_.SetDefaultRowCount(37);
        workbook_.Current().setColCount(11);
        workbook_.Current().setRowCount(37);
        viewer_.Start({QStringLiteral("Tabrix")}, dir_.path());
        viewer_.SetUpGrid();
    }
    QString write(const QString& name, const QByteArray& bytes)
    {
        QFile file(dir_.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }
    platform::GridSheet& shown() { return workbook_.Current(); }
    static QString sample(const char* name)
    {
        return testing_support::sourcePath(QStringLiteral("result-viewer/samples/") + QString::fromLatin1(name));
    }

    QTemporaryDir dir_;
    platform::ScopedScriptedDialogs dialogs_;
    platform::GridBook workbook_;
    ResultViewer viewer_{workbook_};
};

} // namespace

// The header row follows the filter last picked in the open dialog, whatever
// the kind of the file; the file's kind chooses only how it is read.
TEST_F(ResultViewerTest, TheOpenFilterDecidesTheHeaderRowAndTheFileItsReader)
{
    const struct {
        const char* filter;
        const char* file;
        const char* header; // cell (1, 0)
        const char* first;  // cell (1, 1)
    } cases[] = {
        {"DDE Files (*.dde)", "a.csv", "Sample", "S1"},
        {"CSV Files (*.csv)", "b.dde", "<p align=\"center\">A</p>", "Sample"},
        {"All Files (*)", "c.mrg", "<p align=\"center\">A</p>", "Sample"},
        {"Excel Files (*.xls)", "d", "<p align=\"center\">A</p>", "Sample"},
        {"Text Files (*.txt)", "e.dde", "<p align=\"center\">A</p>", "Sample"}, // unknown: the filter stays
    };
    int sheet = 0;
    for (const auto& c : cases) {
        const QString path = write(QString::fromLatin1(c.file), "Sample,Result\r\nS1,1.5\r\n");
        viewer_.setOpenFilter(QString::fromLatin1(c.filter));
        viewer_.OpenResultFile(path);
        // Every file after the first goes into a sheet of its own.
        EXPECT_EQ(workbook_.ActiveSheet(), sheet) << c.file;
        EXPECT_EQ(workbook_.SheetName(sheet), QString::fromLatin1(c.file));
        EXPECT_EQ(workbook_.SheetCount(), sheet + 1);
        EXPECT_EQ(shown().cell(1, 0), QString::fromUtf8(c.header)) << c.file;
        EXPECT_EQ(shown().cell(1, 1), QString::fromUtf8(c.first)) << c.file;
        EXPECT_EQ(shown().cell(0, 1), u"1") << c.file;
        ++sheet;
    }

    // The same text named as a workbook goes to the workbook import, which
    // refuses it; the sheet keeps its name.
    viewer_.InsertWorksheet();
    EXPECT_EQ(workbook_.SheetName(workbook_.ActiveSheet()), QStringLiteral("Sheet%1").arg(sheet + 1));
    const QString book = write(QStringLiteral("text.xls"), "Sample,Result\r\nS1,1.5\r\nlong enough to be read\r\n");
    try {
        viewer_.OpenResultFile(book);
        ADD_FAILURE() << "a text named .xls was read as text";
    } catch (const platform::Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("The file \"%1\" is invalid").arg(book));
    }
    EXPECT_EQ(workbook_.SheetName(workbook_.ActiveSheet()), QStringLiteral("Sheet%1").arg(sheet + 1));
}

// Files that arrive while one loads wait for it and open after it, in order;
// every load, failed ones too, is announced and ended.
TEST_F(ResultViewerTest, FilesArrivingDuringALoadOpenAfterIt)
{
    const QString first = write(QStringLiteral("first.dde"), "A,B\r\n1,2\r\n");
    const QString second = write(QStringLiteral("second.dde"), "C,D\r\n3,4\r\n");
    const QString empty = write(QStringLiteral("empty.dde"), "\xEF\xBB\xBF");
    QStringList events;
    viewer_.onLoadBegin = [&](const QString& fileName) {
        events << QStringLiteral("begin ") + QFileInfo(fileName).fileName();
        if (fileName == first) {
            viewer_.OpenResultFile(empty);
            viewer_.OpenResultFile(second);
        }
    };
    viewer_.onLoadEnd = [&] { events << QStringLiteral("end"); };
    viewer_.OpenResultFile(first);
    EXPECT_EQ(events, (QStringList{"begin first.dde", "end"}));
    EXPECT_EQ(workbook_.SheetCount(), 1);
    ASSERT_TRUE(viewer_.hasPendingFiles());

    events.clear();
    EXPECT_THROW(viewer_.OpenPendingFiles(), platform::Exception);
    // The failure ended its load and dropped the files after it.
    EXPECT_EQ(events, (QStringList{"begin empty.dde", "end"}));
    EXPECT_FALSE(viewer_.loading());
    EXPECT_FALSE(viewer_.hasPendingFiles());
    // The sheet added for the failed file went with it.
    EXPECT_EQ(workbook_.SheetCount(), 1);
    EXPECT_EQ(workbook_.ActiveSheet(), 0);

    viewer_.OpenResultFile(second);
    EXPECT_EQ(workbook_.SheetName(1), u"second.dde");
    EXPECT_EQ(shown().cell(1, 0), u"C");
}

TEST_F(ResultViewerTest, ADdeFileOpensIntoTheEmptySheetWithItsFirstLineAsHeader)
{
    viewer_.OpenResultFile(sample("T260101_260131.dde"));
    const platform::GridSheet& sheet = shown();
    EXPECT_EQ(workbook_.SheetCount(), 1);
    EXPECT_EQ(workbook_.SheetName(0), u"T260101_260131.dde");
    EXPECT_EQ(sheet.cell(0, 0), u"");
    EXPECT_EQ(sheet.cell(1, 0), u"Date");
    EXPECT_EQ(sheet.cell(7, 0), u"Unit");
    EXPECT_EQ(sheet.cell(7, 1), u"µg L-¹");
    EXPECT_EQ(sheet.cell(0, 1), u"1");
    EXPECT_EQ(sheet.rowCount(), 321); // the header row and 320 results
    EXPECT_EQ(sheet.cell(0, 320), u"320");
    EXPECT_EQ(sheet.cell(11, 40), u"Bubble in the line\r\nsample repeated at 14:05");
    EXPECT_GT(sheet.colWidth(1), 40); // sized to the dates
    EXPECT_TRUE(dialogs_->shown().empty());
}

TEST_F(ResultViewerTest, ASecondFileGoesIntoANewSheetNamedSheet2)
{
    viewer_.OpenResultFile(sample("T260101_260131.dde"));
    viewer_.OpenResultFile(sample("T260201_260207.dde"));
    EXPECT_EQ(workbook_.SheetCount(), 2);
    EXPECT_EQ(workbook_.ActiveSheet(), 1);
    EXPECT_EQ(workbook_.SheetName(1), u"T260201_260207.dde");
    EXPECT_EQ(shown().cell(6, 1), u"11,1067"); // semicolons detected
    viewer_.InsertWorksheet();
    EXPECT_EQ(workbook_.SheetName(2), u"Sheet3");
}

TEST_F(ResultViewerTest, CloseRemovesTheActiveSheetUnlessItIsTheLast)
{
    viewer_.CloseSheet();
    EXPECT_EQ(workbook_.SheetCount(), 1);
    viewer_.InsertWorksheet();
    viewer_.InsertWorksheet();
    EXPECT_EQ(workbook_.ActiveSheet(), 2);
    viewer_.CloseSheet();
    EXPECT_EQ(workbook_.SheetCount(), 2);
    EXPECT_EQ(workbook_.ActiveSheet(), 0);
}
