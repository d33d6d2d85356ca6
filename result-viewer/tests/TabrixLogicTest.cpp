/*
 * Checks the viewer's pure rules with no window or workbook: which kind and reader a file name
 * maps to, the open dialog's filters and which one takes a file's first line as header, sheet
 * names, the text of open failures, column header cells, the parsing of the command line and of
 * handed-over text, and how print options reach the print settings. Each test feeds fixed inputs
 * and compares exact strings or enum values.
 */
#include "FileKinds.h"
#include "PrintOptions.h"
#include "SaveRules.h"
#include "SheetLoaders.h"
#include "TabrixLogic.h"

#include <gtest/gtest.h>

using namespace tabrix;
using platform::TPrintBorders;
using platform::TPrintPosition;

// The extension is matched whatever its letter case, and only the last one counts: ".xls.bak" is
// not a workbook, and a dot in a directory name gives no kind.
TEST(TabrixLogic, FileKindsByTheirNamesIgnoringCase)
{
    const struct {
        const char* file;
        const char* filter; // "" for the kind the open dialog does not offer
        SheetLoader loader;
    } cases[] = {
        {"/r/T1.dde", "DDE Files", LoadDelimitedText},
        {"/r/T1.DdE", "DDE Files", LoadDelimitedText},
        {"/r/a.CSV", "CSV Files", LoadDelimitedText},
        {"/r/a.xls", "Excel Files", ImportWorkbook},
        {"/r/a.XLS", "Excel Files", ImportWorkbook},
        {"/r/a.mrg", "", LoadDelimitedText},
        {"/r/a.xls.bak", "All Files", LoadDelimitedText},
        {"/r.dde/noextension", "All Files", LoadDelimitedText},
    };
    for (const auto& c : cases) {
        const FileKind& kind = FileKindOfExtension(QString::fromUtf8(c.file));
        EXPECT_EQ(kind.filterName, QString::fromUtf8(c.filter)) << c.file;
        EXPECT_EQ(kind.loader, c.loader) << c.file;
    }
}

TEST(TabrixLogic, TheKindsGiveTheDialogFiltersTheFileListAndTheHeaderRule)
{
    // The dialog offers the kinds in this order with "All Files (*)" last; ".mrg" has no filter of
    // its own yet still appears among the file list patterns.
    EXPECT_EQ(
        OpenFilters(), (QStringList{"DDE Files (*.dde)", "CSV Files (*.csv)", "Excel Files (*.xls)", "All Files (*)"}));
    EXPECT_EQ(FileKinds().front().filter(), u"DDE Files (*.dde)"); // the filter at start
    EXPECT_EQ(FileListPatterns(), (QStringList{"*.dde", "*.csv", "*.xls", "*.mrg"}));
    EXPECT_EQ(SaveAsFilter(), u"Excel Files (*.xls)");
    // Every offered filter maps back to a kind, while a filter that is not offered, even one whose
    // pattern names a known extension but has an empty label, gives null.
    for (const QString& filter : OpenFilters()) {
        const FileKind* kind = KindOfOpenFilter(filter);
        ASSERT_TRUE(kind) << filter.toStdString();
        // Only the result files' own filter takes their first line as header.
        EXPECT_EQ(kind->header == HeaderRow::FileFirstLine, filter == u"DDE Files (*.dde)") << filter.toStdString();
    }
    EXPECT_FALSE(KindOfOpenFilter(QStringLiteral("Text Files (*.txt)")));
    EXPECT_FALSE(KindOfOpenFilter(QStringLiteral(" (*.mrg)")));
}

TEST(TabrixLogic, SheetNames)
{
    // The sheet name is the last path component, for a double-slash path with spaces too.
    EXPECT_EQ(SheetNameOfFile(QStringLiteral("/r/DDE/T260101_260131.dde")), u"T260101_260131.dde");
    EXPECT_EQ(SheetNameOfFile(QStringLiteral("//srv/share/a b.csv")), u"a b.csv");
    // The name is "Sheet" followed by the argument plus one: 1 gives Sheet2, 9 gives Sheet10.
    EXPECT_EQ(NewSheetName(1), u"Sheet2");
    EXPECT_EQ(NewSheetName(9), u"Sheet10");
}

TEST(TabrixLogic, OpenFailuresNameTheFile)
{
    // In these cases the file goes on a new line after the message, except where the message
    // already holds that path or the file is empty.
    const struct {
        const char* message;
        const char* file;
        const char* shown;
    } cases[] = {
        {"The file \"\" is invalid", "/r/plain.xls", "The file \"\" is invalid\n/r/plain.xls"},
        {"Error reading Excel records. File invalid", "/r/b.xls",
            "Error reading Excel records. File invalid\n/r/b.xls"},
        {"Cannot open file \"/r/b.xls\". No such file", "/r/b.xls", "Cannot open file \"/r/b.xls\". No such file"},
        {"File is empty", "", "File is empty"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(
            OpenFailureMessage(QString::fromUtf8(c.message), QString::fromUtf8(c.file)), QString::fromUtf8(c.shown))
            << c.message;
}

TEST(TabrixLogic, ColumnHeaderCellHoldsTheColumnsLetters)
{
    // Columns are counted from 1 in base-26 letters, so 26 is Z, 27 AA and 28 AB, each wrapped in
    // a centred paragraph.
    EXPECT_EQ(ColumnHeaderCell(3), u"<p align=\"center\">C</p>");
    EXPECT_EQ(ColumnHeaderCell(28), u"<p align=\"center\">AB</p>");
}

TEST(TabrixLogic, CommandLineWordsAndPaths)
{
    // "OPEN" and "open" each add one beep whatever their case, and the last path given is the one
    // to open.
    const CommandLine line = ParseCommandLine(
        {"Tabrix", "OPEN", "/a/first.dde", "open", "relative.dde", "//server/share/x.dde", "/a/last.dde"});
    EXPECT_EQ(line.beeps, 2);
    EXPECT_FALSE(line.exit);
    EXPECT_EQ(line.fileToOpen, u"/a/last.dde");
    // A trailing "Exit" word sets exit, in any letter case.
    EXPECT_TRUE(ParseCommandLine({"Tabrix", "/a/x.dde", "Exit"}).exit);
    EXPECT_EQ(ParseCommandLine({"Tabrix", "//server/share/x.dde"}).fileToOpen, u""); // UNC ignored at start
}

TEST(TabrixLogic, HandedOverTextSplitsIntoLinesOfPaths)
{
    // Lines split at CR, LF or CRLF; in the mixed text only the two paths with file names remain,
    // while "open" and "/c" give nothing.
    EXPECT_EQ(HandedOverPaths(QStringLiteral("/a/b.dde")), QStringList{"/a/b.dde"});
    EXPECT_EQ(HandedOverPaths(QStringLiteral("//srv/x.dde")), QStringList{"//srv/x.dde"});
    EXPECT_EQ(
        HandedOverPaths(QStringLiteral("/a/1.dde\r\nopen\n/b/2.csv\r/c\n")), (QStringList{"/a/1.dde", "/b/2.csv"}));
    // Empty text, or text holding only the word open, gives an empty list.
    EXPECT_EQ(HandedOverPaths(QString()), QStringList());
    EXPECT_EQ(HandedOverPaths(QStringLiteral("open")), QStringList());
    // Two paths handed over together arrive joined: one (unreadable) path.
    EXPECT_EQ(HandedOverPaths(QStringLiteral("/a/1.dde/b/2.dde")), QStringList{"/a/1.dde/b/2.dde"});
}

TEST(PrintOptionsTest, DefaultsAndHowTheyReachThePrintSettings)
{
    // SetDesignPrintSettings leaves a bare "File Name" title that ApplyPrintOptions completes with
    // the file, and default options print no date, time or page number, with single borders, no
    // fitting to the page and centred Tahoma.
    TPrintOptions options;
    platform::TPrintSettings settings;
    SetDesignPrintSettings(settings);
    EXPECT_EQ(settings.TitleLines, QStringList{"File Name"});
    ApplyPrintOptions(options, QStringLiteral("T1.dde"), settings);
    EXPECT_EQ(settings.TitleLines, QStringList{"File Name: T1.dde"});
    EXPECT_EQ(settings.Date, TPrintPosition::ppNone);
    EXPECT_EQ(settings.Time, TPrintPosition::ppNone);
    EXPECT_EQ(settings.PageNr, TPrintPosition::ppNone);
    EXPECT_EQ(settings.Borders, TPrintBorders::pbSingle);
    EXPECT_EQ(settings.FitToPage, platform::TFitToPage::fpNever);
    EXPECT_FALSE(settings.NoAutoSize);
    EXPECT_TRUE(settings.Centered);
    EXPECT_EQ(settings.FontName, u"Tahoma");

    // With every switch on, the date goes top right, the time top left and the page number bottom
    // centre, BorderIndex 1 picks horizontal borders and a false Autosize sets NoAutoSize.
    options.PrintDate = options.PrintTime = options.PrintPageNum = options.FitToPage = true;
    options.Autosize = options.PrintCentered = false;
    options.BorderIndex = 1;
    ApplyPrintOptions(options, QStringLiteral("x"), settings);
    EXPECT_EQ(settings.Date, TPrintPosition::ppTopRight);
    EXPECT_EQ(settings.Time, TPrintPosition::ppTopLeft);
    EXPECT_EQ(settings.PageNr, TPrintPosition::ppBottomCenter);
    EXPECT_EQ(settings.Borders, TPrintBorders::pbHorizontal);
    EXPECT_EQ(settings.FitToPage, platform::TFitToPage::fpAlways);
    EXPECT_TRUE(settings.NoAutoSize);
    EXPECT_FALSE(settings.Centered);

    options.BorderIndex = 7; // leaves the borders as they were
    ApplyPrintOptions(options, QStringLiteral("x"), settings);
    EXPECT_EQ(settings.Borders, TPrintBorders::pbHorizontal);
    options.BorderIndex = 2;
    options.PrintBorders = false; // no borders, whatever the radio group says
    ApplyPrintOptions(options, QStringLiteral("x"), settings);
    EXPECT_EQ(settings.Borders, TPrintBorders::pbNoborder);
}
