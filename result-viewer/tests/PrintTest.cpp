/*
 * Tests printing of the viewer's grid. Each test fills the window's grid, prints through a printer
 * set to write a PDF, and reads that PDF back from pdftotext's bounding-box output to check which
 * words appear and where they lie. The fixture's scripted print dialog records the page count it
 * is offered, can cap the last page, and returns the chosen answer, so tests steer it through
 * answer_ and chosenTo_. Preview tests render the preview's paint box into a PDF of the box's own
 * size at 72 dots per inch, so one box pixel is one point, and read it back the same way.
 */
#include "UnitTabrix.h"
#include "asprev.h"

#include "grid/TDataGrid.h"
#include "grid/TGridWorkbook.h"
#include "ui/DialogService.h"
#include "testing/TestWaits.h"

#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QPdfWriter>
#include <QSet>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <algorithm>
#include <memory>

using namespace tabrix;

namespace {

// A word that pdftotext found, with its box in points.
struct Word {
    // Corners as pdftotext gives them: x, y is the top-left corner and xMax, yMax the bottom-right
    // one, with y growing down the page, so a word near the top has a small y.
    QString text;
    double x = 0;
    double y = 0;
    double xMax = 0;
    double yMax = 0;
};

// One page: its size in points and its words in the order pdftotext lists them.
struct PrintedPage {
    double width = 0;
    double height = 0;
    QList<Word> words;
    // Words are joined with single spaces, so a check such as "File Name: Sheet 1" matches across
    // word boundaries, and line breaks also become spaces.
    QString text() const
    {
        QStringList all;
        for (const Word& w : words)
            all << w.text;
        return all.join(u' ');
    }
    // Returns the first matching word in listed order, or nullptr when none matches; the pointer
    // is into words and lasts only as long as the page does.
    const Word* find(const QRegularExpression& pattern) const
    {
        for (const Word& w : words)
            if (pattern.match(w.text).hasMatch())
                return &w;
        return nullptr;
    }
};

// Text after the last closing page tag has no opening page tag, so its chunk is skipped. If
// pdftotext fails or the file is missing, the list is empty, and callers using value(0) get an
// empty page whose checks fail instead of crashing.
QList<PrintedPage> readPdf(const QString& path)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    EXPECT_TRUE(process.waitForFinished(testing_support::kEventWaitCeilingMs));
    const QString html = QString::fromUtf8(process.readAllStandardOutput());
    QList<PrintedPage> pages;
    static const QRegularExpression page(QStringLiteral("<page width=\"([\\d.]+)\" height=\"([\\d.]+)\">"));
    static const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    for (const QString& chunk : html.split(QStringLiteral("</page>"))) {
        const auto p = page.match(chunk);
        if (!p.hasMatch())
            continue;
        // The page's width and height in points come from the first two captures.
        PrintedPage printed{p.captured(1).toDouble(), p.captured(2).toDouble(), {}};
        for (auto it = word.globalMatch(chunk); it.hasNext();) {
            const auto w = it.next();
            QString text = w.captured(5);
            // Cell text arrives HTML-escaped. The ampersand entity is undone last so that an
            // escaped entity such as "&amp;lt;" becomes "&lt;" and not "<". A cell "<LOD>" arrives
            // as "&lt;LOD&gt;" and comes back as "<LOD>".
            text.replace(QStringLiteral("&lt;"), QStringLiteral("<"))
                .replace(QStringLiteral("&gt;"), QStringLiteral(">"));
            text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
            printed.words << Word{text, w.captured(1).toDouble(), w.captured(2).toDouble(), w.captured(3).toDouble(),
                w.captured(4).toDouble()};
        }
        pages << printed;
    }
    return pages;
}

// Each test gets a fresh temporary folder as the window's program path and a printer that writes
// printed.pdf into that folder.
class Printing : public ::testing::Test {
protected:
    void SetUp() override
    {
        TabrixStart start;
        start.arguments = {"Tabrix"};
        start.exePath = dir_.path() + u'/';
        window_ = std::make_unique<TfrmTabrix>(start);
        window_->show();
        pdf_ = dir_.filePath(QStringLiteral("printed.pdf"));
        window_->printer().setOutputFormat(QPrinter::PdfFormat);
        window_->printer().setOutputFileName(pdf_);
        // Records the offered page count in lastPage_, changes the last page only when chosenTo_
        // is positive, leaves the first page as given, and returns answer_; false is the cancel
        // path.
        window_->printDialog = [this](QPrinter&, int& fromPage, int& toPage, int maxPage) {
            lastPage_ = maxPage;
            if (chosenTo_ > 0)
                toPage = chosenTo_;
            (void)fromPage;
            return answer_;
        };
    }

    // Adds one column and one row for the fixed header row 0 and number column 0. Each data cell
    // reads "r<row>c<col>", padded with x to textLength but never cut; fill(3, 5, 6) puts "r5c3xx"
    // in row 5, column 3.
    void fill(int cols, int rows, int textLength)
    {
        platform::TDataGrid& grid = *window_->WorkBookGrid8;
        grid.BeginUpdate();
        grid.SetColCount(cols + 1);
        grid.SetRowCount(rows + 1);
        for (int c = 1; c <= cols; ++c) {
            grid.SetCells(c, 0, QStringLiteral("Head%1").arg(c));
            for (int r = 1; r <= rows; ++r)
                grid.SetCells(c, r, QStringLiteral("r%1c%2").arg(r).arg(c).leftJustified(textLength, u'x'));
        }
        grid.AutoNumberCol(0);
        grid.EndUpdate();
    }

    QTemporaryDir dir_;
    platform::ScopedScriptedDialogs dialogs_;
    std::unique_ptr<TfrmTabrix> window_;
    QString pdf_;
    bool answer_ = true;
    int chosenTo_ = 0;
    int lastPage_ = 0;
};

} // namespace

TEST_F(Printing, DateTopRightTimeTopLeftAndPageNumbersAtTheBottom)
{
    fill(3, 5, 6);
    window_->PrintOptions.PrintDate = true;
    window_->PrintOptions.PrintTime = true;
    window_->PrintOptions.PrintPageNum = true;
    window_->PrintClick();
    const QList<PrintedPage> pages = readPdf(pdf_);
    ASSERT_EQ(pages.size(), 1);
    const PrintedPage& page = pages.front();
    // The date is two digits, any separator, two digits, any separator, and a four-digit year, so
    // the check does not depend on the locale's separator.
    const Word* date = page.find(QRegularExpression(QStringLiteral("^\\d\\d\\D\\d\\d\\D\\d{4}$")));
    // The hour may have one digit, and a suffix may follow the seconds.
    const Word* time = page.find(QRegularExpression(QStringLiteral("^\\d{1,2}\\D\\d\\d\\D\\d\\d(\\D|$)")));
    const Word* number = page.find(QRegularExpression(QStringLiteral("^1/1$")));
    ASSERT_TRUE(date && time && number) << page.text().toStdString();
    // Top and bottom are judged by the page's outer eighths; the page number must lie within a
    // tenth of the width from the centre.
    EXPECT_GT(date->x, page.width / 2);
    EXPECT_LT(date->y, page.height / 8);
    EXPECT_LT(time->x, page.width / 4);
    EXPECT_LT(time->y, page.height / 8);
    EXPECT_GT(number->y, page.height * 7 / 8);
    EXPECT_NEAR(number->x, page.width / 2, page.width / 10);
    EXPECT_TRUE(page.text().contains(QStringLiteral("File Name: Sheet 1")));
    EXPECT_TRUE(page.text().contains(QStringLiteral("r5c3xx")));
}

// Printed with no preview before it, the page is laid out as the preview
// lays it out: the red title and the "File Name:" line below it, apart.
TEST_F(Printing, TheTitleAndTheFileNameLineAreApartWithoutAPreviewFirst)
{
    fill(3, 5, 6);
    window_->PrintOptions.myowntitle = QStringLiteral("Norbrook Water Lab");
    window_->PrintClick();
    const PrintedPage page = readPdf(pdf_).value(0);
    const Word* title = page.find(QRegularExpression(QStringLiteral("^Norbrook$")));
    const Word* fileName = page.find(QRegularExpression(QStringLiteral("^Name:$")));
    const Word* head = page.find(QRegularExpression(QStringLiteral("^Head1$")));
    ASSERT_TRUE(title && fileName && head) << page.text().toStdString();
    // With y growing downward, yMax of one word at or above the next word's y means the two do not
    // overlap.
    EXPECT_LE(title->yMax, fileName->y);
    EXPECT_LE(fileName->yMax, head->y);
}

// A cell of three lines prints whole, on paper and in the preview: its
// lines lie one below the other, between the rows above and below.
TEST_F(Printing, RowsWithCellsOfSeveralLinesPrintEveryLine)
{
    const QString path = dir_.filePath(QStringLiteral("lines.dde"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The quoted second cell holds three lines joined by bare LF inside a file whose lines end
        // in CRLF.
        file.write("Name,Value\r\n\"alpha\nbeta\ngamma\",x\r\nlater,2\r\n");
    }
    window_->OpenResultFile(path);
    // An ASSERT inside the lambda ends only the lambda, so a missing word stops the order check
    // for that page alone.
    auto check = [](const PrintedPage& page) {
        QList<const Word*> words;
        for (const char* text : {"Name", "alpha", "beta", "gamma", "later"}) {
            words << page.find(QRegularExpression(QStringLiteral("^%1$").arg(QLatin1StringView(text))));
            ASSERT_TRUE(words.back()) << text << ": " << page.text().toStdString();
        }
        for (int i = 0; i + 1 < words.size(); ++i)
            EXPECT_LE(words[i]->yMax, words[i + 1]->y) << words[i]->text.toStdString();
    };
    window_->PrintClick();
    {
        SCOPED_TRACE("printed");
        check(readPdf(pdf_).value(0));
    }

    // Prepares the grid for the preview in the same steps as
    // ThePreviewShowsTheWholePageAsItPrints: print options, the printer's page layout, then page
    // 1.
    window_->ApplyPrintOptions();
    window_->WorkBookGrid8->SetPrinterPageLayout(window_->printer().pageLayout());
    window_->WorkBookGrid8->SetPreviewPage(1);
    std::unique_ptr<TPagePreview> preview(TPagePreview::CreatePreview(window_.get(), *window_->WorkBookGrid8));
    preview->resize(1200, 1600); // large enough for pdftotext to tell the lines apart
    preview->show();
    const QString previewPdf = dir_.filePath(QStringLiteral("preview.pdf"));
    {
        // The scope ends the painter and writer, which finishes the PDF before pdftotext reads it.
        QPdfWriter writer(previewPdf);
        writer.setResolution(72);
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setPageSize(QPageSize(QSizeF(preview->PaintBox->size()), QPageSize::Point));
        QPainter painter(&writer);
        preview->PaintBox->render(&painter);
    }
    SCOPED_TRACE("preview");
    check(readPdf(previewPdf).value(0));
}

TEST_F(Printing, OnlyWhatIsTickedIsPrinted)
{
    fill(2, 3, 4);
    window_->PrintOptions.PrintDate = true;
    window_->PrintClick();
    const PrintedPage page = readPdf(pdf_).value(0);
    EXPECT_TRUE(page.find(QRegularExpression(QStringLiteral("^\\d\\d\\D\\d\\d\\D\\d{4}$"))));
    EXPECT_FALSE(page.find(QRegularExpression(QStringLiteral("^\\d{1,2}\\D\\d\\d\\D\\d\\d(\\D|$)"))));
    EXPECT_FALSE(page.find(QRegularExpression(QStringLiteral("^1/1$"))));
}

TEST_F(Printing, TheTitleFrameIsOnlyOnThePagesOfTheFirstColumnBand)
{
    // Long texts in twelve columns and 120 rows need at least two column bands of at least two
    // pages each, hence at least four pages.
    fill(12, 120, 24); // wider and longer than one page
    window_->PrintOptions.myowntitle = QStringLiteral("Norbrook Water Lab");
    window_->PrintOptions.PrintPageNum = true;
    window_->PrintClick();
    const QList<PrintedPage> pages = readPdf(pdf_);
    ASSERT_GE(pages.size(), 4);
    EXPECT_EQ(lastPage_, int(pages.size()));
    int framed = 0;
    for (const PrintedPage& page : pages) {
        // The trailing space keeps Head10 to Head12 from counting as Head1, so only pages holding
        // the first column count as the first band.
        const bool firstBand = page.text().contains(QStringLiteral("Head1 "));
        EXPECT_EQ(page.text().contains(QStringLiteral("Norbrook Water Lab")), firstBand)
            << page.text().left(200).toStdString();
        framed += firstBand;
    }
    EXPECT_GT(framed, 0);
    // Fewer framed pages than pages shows that the later bands carry no title.
    EXPECT_LT(framed, pages.size());
}

TEST_F(Printing, FitToPagePutsEveryColumnOnOnePageWidth)
{
    fill(12, 10, 24);
    window_->PrintOptions.FitToPage = true;
    window_->PrintClick();
    const QList<PrintedPage> pages = readPdf(pdf_);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_TRUE(pages.front().text().contains(QStringLiteral("Head1")));
    EXPECT_TRUE(pages.front().text().contains(QStringLiteral("Head12")));
}

TEST_F(Printing, CancelInThePrintDialogPrintsNothing)
{
    fill(2, 3, 4);
    answer_ = false;
    window_->PrintClick();
    EXPECT_FALSE(QFile::exists(pdf_));
}

TEST_F(Printing, TheChosenPageRangeIsPrinted)
{
    fill(3, 150, 6);
    // Caps the last page at 1; the page number still shows the total, as "1/N".
    chosenTo_ = 1;
    window_->PrintOptions.PrintPageNum = true;
    window_->PrintClick();
    const QList<PrintedPage> pages = readPdf(pdf_);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_TRUE(pages.front().find(QRegularExpression(QStringLiteral("^1/\\d+$"))));
}

TEST_F(Printing, PreviewPagesWithPrevAndNext)
{
    fill(3, 150, 6);
    window_->ApplyPrintOptions();
    window_->WorkBookGrid8->SetPreviewPage(1);
    std::unique_ptr<TPagePreview> preview(TPagePreview::CreatePreview(window_.get(), *window_->WorkBookGrid8));
    EXPECT_EQ(preview->windowTitle(), u"Print preview");
    preview->show();
    // Grabbing forces the paint box to paint the page before its values are checked.
    preview->PaintBox->grab(); // paints the page
    EXPECT_EQ(window_->WorkBookGrid8->PrintSettings().HeaderSize, 150);
    // Going back from page 1 stays on page 1.
    preview->PrevClick();
    EXPECT_EQ(preview->PageLabel->text(), u"Page : 1");
    EXPECT_EQ(window_->WorkBookGrid8->PreviewPage(), 1);
    preview->NextClick();
    EXPECT_EQ(preview->PageLabel->text(), u"Page : 2");
    preview->PrevButton->click();
    EXPECT_EQ(preview->PageLabel->text(), u"Page : 1");
    const int last = window_->WorkBookGrid8->PrintPageCount();
    // Two clicks more than there are pages: the label must stop at the last page.
    for (int i = 0; i < last + 2; ++i)
        preview->NextClick();
    EXPECT_EQ(preview->PageLabel->text(), QStringLiteral("Page : %1").arg(last));
}

TEST_F(Printing, LandscapeChosenInThePrintDialogPrintsEveryRowAndEveryPageNumber)
{
    fill(3, 150, 6);
    window_->PrintOptions.PrintPageNum = true;
    // Replaces the fixture's dialog, so lastPage_ and chosenTo_ play no part here.
    window_->printDialog = [](QPrinter& printer, int&, int&, int) {
        printer.setPageOrientation(QPageLayout::Landscape);
        return true;
    };
    window_->PrintClick();
    const QList<PrintedPage> pages = readPdf(pdf_);
    ASSERT_GT(pages.size(), 1);
    QSet<QString> printed;
    for (int i = 0; i < pages.size(); ++i) {
        const PrintedPage& page = pages[i];
        EXPECT_GT(page.width, page.height);
        const Word* number = page.find(QRegularExpression(QStringLiteral("^%1/%2$").arg(i + 1).arg(pages.size())));
        ASSERT_TRUE(number) << "page " << i + 1 << ": " << page.text().toStdString();
        EXPECT_LT(number->yMax, page.height);
        for (const Word& w : page.words)
            printed.insert(w.text);
    }
    // With textLength 6, "r150c1" is already six characters and gets no x, while "r1c1" becomes
    // "r1c1xx".
    for (int r = 1; r <= 150; ++r)
        EXPECT_TRUE(printed.contains(QStringLiteral("r%1c1").arg(r).leftJustified(6, u'x'))) << "row " << r;
}

TEST_F(Printing, DataCellsThatLookLikeMarkupPrintTheirText)
{
    fill(2, 2, 4);
    window_->WorkBookGrid8->SetCells(1, 1, QStringLiteral("<LOD>"));
    window_->WorkBookGrid8->SetCells(2, 1, QStringLiteral("<5 and >2"));
    window_->PrintClick();
    const QString text = readPdf(pdf_).value(0).text();
    EXPECT_TRUE(text.contains(QStringLiteral("<LOD>"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("<5 and >2"))) << text.toStdString();
}

// The preview box drawn into a PDF of its own size: what a user sees of it.
TEST_F(Printing, ThePreviewShowsTheWholePageAsItPrints)
{
    fill(4, 150, 9);
    window_->PrintOptions.PrintPageNum = true;
    window_->ApplyPrintOptions();
    window_->WorkBookGrid8->SetPrinterPageLayout(window_->printer().pageLayout());
    window_->WorkBookGrid8->SetPreviewPage(1);
    std::unique_ptr<TPagePreview> preview(TPagePreview::CreatePreview(window_.get(), *window_->WorkBookGrid8));
    preview->show();
    const QSize box = preview->PaintBox->size();
    const int pageCount = window_->WorkBookGrid8->PrintPageCount();
    const QString path = dir_.filePath(QStringLiteral("preview.pdf"));
    {
        QPdfWriter writer(path);
        writer.setResolution(72);
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setPageSize(QPageSize(QSizeF(box), QPageSize::Point));
        QPainter painter(&writer);
        preview->PaintBox->render(&painter);
    }
    const PrintedPage page = readPdf(path).value(0);
    const Word* number = page.find(QRegularExpression(QStringLiteral("^1/%1$").arg(pageCount)));
    ASSERT_TRUE(number) << page.text().toStdString();
    EXPECT_LT(number->yMax, page.height);
    // Every text of a row ends before the text of the next column begins.
    int rows = 0;
    for (const Word& w : page.words) {
        // With textLength 9, every first-column text carries at least one x, so the pattern
        // matches each row's first cell.
        static const QRegularExpression firstColumn(QStringLiteral("^r\\d+c1x+$"));
        if (!firstColumn.match(w.text).hasMatch())
            continue;
        // Swapping c1x for c2x names the second-column cell of the same row.
        const QString next = QString(w.text).replace(QStringLiteral("c1x"), QStringLiteral("c2x"));
        const auto it
            = std::find_if(page.words.begin(), page.words.end(), [&](const Word& o) { return o.text == next; });
        ASSERT_NE(it, page.words.end()) << next.toStdString();
        EXPECT_LT(w.xMax, it->x) << w.text.toStdString();
        ++rows;
    }
    EXPECT_GT(rows, 20);
}
