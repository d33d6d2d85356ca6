/*
 * Unit tests for the export helpers and the office settings: column-letter range addresses, the
 * text array taken from a grid, the Excel 97 size limit, number or text typing of cell values, INI
 * overrides and their refusals, and the command line an office is started with.
 */
#include "export/ExcelTransfer.h"
#include "export/OfficeProcess.h"
#include "export/OfficeSettings.h"

#include "core/Exception.h"
#include "core/FormatSettings.h"
#include "core/IniFile.h"
#include "grid/TDataGrid.h"

#include <gtest/gtest.h>

using namespace tabrix;

TEST(ExcelTransfer, RangeAddressEndsAtTheLastExportedColumnAndRow)
{
    // Columns are lettered without a zero digit: 26 is Z, 27 is AA, 702 = 26 × 26 + 26 is ZZ, 703
    // is AAA, and 256 = 9 × 26 + 22 is IV.
    const struct {
        int cols, rows;
        const char* address;
    } cases[] = {
        {10, 36, "A1:J36"},
        {1, 1, "A1:A1"},
        {26, 2, "A1:Z2"},
        {27, 2, "A1:AA2"},
        {52, 3, "A1:AZ3"},
        {53, 3, "A1:BA3"},
        {702, 4, "A1:ZZ4"},
        {703, 4, "A1:AAA4"},
        {256, 65536, "A1:IV65536"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RangeAddress(c.cols, c.rows), QString::fromLatin1(c.address)) << c.cols << " x " << c.rows;
}

TEST(ExcelTransfer, TheArrayLeavesOutTheFixedRowAndColumnAndDropsCarriageReturns)
{
    platform::TDataGrid grid;
    grid.SetColCount(4);
    grid.SetRowCount(3);
    // With fixed cells off, row 0 and column 0 are left out, so the 4 × 3 grid gives a 2 × 3 array
    // and grid cell (1, 1) lands at array row 0, column 0.
    grid.CsvOptions().SaveFixedCells = false;
    grid.SetCells(1, 0, QStringLiteral("<p align=\"center\">A</p>"));
    grid.SetCells(0, 1, QStringLiteral("1"));
    grid.SetCells(1, 1, QStringLiteral("first"));
    grid.SetCells(3, 2, QStringLiteral("two\r\nlines"));

    // SetCells takes column then row, while at takes row then column: grid cell (3, 2) is at(1,
    // 2), and its "\r\n" comes out as "\n".
    const TransferArray array = TransferArrayFromGrid(grid.Sheet(), grid.CsvOptions());
    ASSERT_EQ(array.rows, 2);
    ASSERT_EQ(array.cols, 3);
    EXPECT_EQ(array.at(0, 0), u"first");
    EXPECT_EQ(array.at(1, 2), u"two\nlines");
    // Grid cell (1, 2) was never set, so its slot holds an empty string.
    EXPECT_EQ(array.at(1, 0), u"");

    // A grid that saves its fixed cells exports them too.
    grid.CsvOptions().SaveFixedCells = true;
    const TransferArray all = TransferArrayFromGrid(grid.Sheet(), grid.CsvOptions());
    EXPECT_EQ(all.rows, 3);
    EXPECT_EQ(all.cols, 4);
    // With fixed cells kept, at(1, 0) is the row-number cell "1" of grid column 0.
    EXPECT_EQ(all.at(1, 0), u"1");
}

TEST(ExcelTransfer, OnlyWhatAnExcel97SheetHoldsIsAccepted)
{
    // Returns an empty string when the array fits, else the exception's message, so each size can
    // be checked against its wording.
    auto fits = [](int rows, int cols) {
        TransferArray array;
        array.rows = rows;
        array.cols = cols;
        try {
            CheckFitsExcel97(array);
            return QString();
        } catch (const platform::Exception& e) {
            return e.message();
        }
    };
    EXPECT_EQ(fits(65536, 256), QString());
    EXPECT_EQ(fits(0, 0), QString());
    // 65537 rows or 702 columns go past the 65536 × 256 limit; the message states the sheet's own
    // size.
    EXPECT_TRUE(fits(65537, 2).contains(u"at most 65536 rows and 256 columns"));
    EXPECT_TRUE(fits(3, 702).startsWith(u"The sheet has 3 rows and 702 columns"));
}

TEST(ExcelTransfer, NumbersGoInAsNumbersAndEverythingElseAsText)
{
    const platform::FormatSettings us = platform::FormatSettings::englishUS();
    const platform::FormatSettings de = platform::FormatSettings::fromLocale(QLocale(QStringLiteral("de_DE")));
    EXPECT_EQ(TypedCellValue(QStringLiteral("1.5"), us), QVariant(1.5));
    EXPECT_EQ(TypedCellValue(QStringLiteral("-2e3"), us), QVariant(-2000.0));
    // The decimal separator comes from the format settings: "1,5" is 1.5 for German but stays text
    // for US, and a formula or a number with a unit stays text.
    EXPECT_EQ(TypedCellValue(QStringLiteral("1,5"), de), QVariant(1.5));
    EXPECT_EQ(TypedCellValue(QStringLiteral("1,5"), us), QVariant(QStringLiteral("1,5")));
    EXPECT_EQ(TypedCellValue(QStringLiteral("=SUM(A1:A2)"), us), QVariant(QStringLiteral("=SUM(A1:A2)")));
    EXPECT_EQ(TypedCellValue(QStringLiteral("12 mg"), us), QVariant(QStringLiteral("12 mg")));
    EXPECT_EQ(TypedCellValue(QString(), us), QVariant(QString()));
}

TEST(OfficeSettings, KeysOfTheSectionOverrideTheDefaults)
{
    const OfficeSettings defaults;
    EXPECT_EQ(defaults.program, u"soffice");
    EXPECT_TRUE(defaults.pipeName.startsWith(u"suite_office_"));

    // Only the keys present override, so quitTimeoutMs keeps its default; the loop below expects a
    // throw for pipe names holding ';' or ',' and for timeouts that do not parse or are negative.
    const OfficeSettings set = OfficeSettings::load(platform::IniFile::parseText(
        u"[Office]\nProgram=/opt/office/soffice\nPipeName=my_pipe\nProfileFolder=/tmp/p\nStartTimeoutMs=5000\n"));
    EXPECT_EQ(set.program, u"/opt/office/soffice");
    EXPECT_EQ(set.pipeName, u"my_pipe");
    EXPECT_EQ(set.profileFolder, u"/tmp/p");
    EXPECT_EQ(set.startTimeoutMs, 5000);
    EXPECT_EQ(set.quitTimeoutMs, defaults.quitTimeoutMs);

    // A pipe name cannot add parts to the connection string.
    for (const char16_t* bad : {u"[Office]\nPipeName=x;urp;Other\n", u"[Office]\nPipeName=a,host=b\n",
             u"[Office]\nStartTimeoutMs=soon\n", u"[Office]\nQuitTimeoutMs=-1\n"})
        EXPECT_THROW(OfficeSettings::load(platform::IniFile::parseText(bad)), platform::Exception)
            << QString::fromUtf16(bad).toStdString();
}

TEST(OfficeSettings, TheOfficeStartsHeadlessOnThePipeWithItsOwnProfile)
{
    OfficeSettings settings;
    settings.pipeName = QStringLiteral("p1");
    settings.profileFolder = QStringLiteral("/tmp/a profile");
    const QStringList arguments = OfficeProcess::arguments(settings);
    for (const char* flag : {"--headless", "--invisible", "--norestore", "--nologo", "--nofirststartwizard"})
        EXPECT_TRUE(arguments.contains(QString::fromLatin1(flag))) << flag;
    // The space in the profile folder is percent-encoded in the file URL.
    EXPECT_TRUE(arguments.contains(u"-env:UserInstallation=file:///tmp/a%20profile"));
    EXPECT_TRUE(arguments.contains(u"--accept=pipe,name=p1;urp;StarOffice.ComponentContext"));
}
