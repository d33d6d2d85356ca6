/*
 * Renders a calibration report to PDF and reads it back with the pdftotext tool to check what was
 * printed. Each test builds a TRptCalibrationFrm from the test settings, may copy a chart into it,
 * and calls fillReport with the points and the fit texts. It then either saves a PDF or drives the
 * report's data callbacks directly. PDF checks read either the laid-out text, for headings and
 * label-value pairs, or each word's box in points, for column spacing and label sizes. pdftotext
 * from poppler-utils must be on the path, or the PDF checks fail.
 */
#include "RptCalibration.h"
#include "TestLibraries.h"
#include "core/Exception.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace quorbit;
using quorbit::test::gridOf;
using quorbit::test::usSettings;

namespace {

// The text of a PDF as pdftotext reads it, laid out as on the page.
QString pdfText(const QString& path)
{
    // The tool is looked up on the path at each call; when it is missing, the returned text names
    // the package, so a failing expectation prints the reason instead of an empty string.
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (tool.isEmpty())
        return QStringLiteral("<pdftotext is missing: install poppler-utils>");
    QProcess process;
    // The last argument, "-", makes pdftotext write to standard output instead of a file.
    process.start(
        tool, {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")});
    // Waits at most 60000 ms, one minute; a timeout or a nonzero exit returns the tool's error
    // output in the same bracketed form.
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QStringLiteral("<pdftotext failed: %1>").arg(QString::fromUtf8(process.readAllStandardError()));
    return QString::fromUtf8(process.readAllStandardOutput());
}

// A word of a PDF page and its box, in points, as pdftotext reads them.
struct PdfWord {
    QString text;
    double xMin, yMin, xMax, yMax;
};

// Reads every word with its box using pdftotext -bbox, which writes an HTML page with one word
// element per word. A missing tool, a timeout or a failed run all give an empty list, which the
// caller asserts against.
QList<PdfWord> pdfWords(const QString& path)
{
    QList<PdfWord> words;
    QProcess process;
    process.start(QStandardPaths::findExecutable(QStringLiteral("pdftotext")),
        {QStringLiteral("-bbox"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return words;
    const QString html = QString::fromUtf8(process.readAllStandardOutput());
    // Static, so the pattern is built once; captures one to four are the box corners and the fifth
    // is the word text, which holds no '<'.
    static const QRegularExpression word(
        QStringLiteral(R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        QString text = m.captured(5);
        // Only the ampersand entity is turned back into its character.
        text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        words.append({text, m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
            m.captured(4).toDouble()});
    }
    return words;
}

// Words of a line, so that the test does not depend on column spacing.
QString squeezed(const QString& text) { return text.simplified(); }

// Point 3 is the only excluded one and the only one with nonzero residuals, so the tests can find
// an ignored row printed among the included ones.
PointGrid fivePoints()
{
    return gridOf({{"1", "1.5", "15", "100", "yes", "0.00000", "0.00000", "25.1", "1.0", "01/02/2024 10:00"},
        {"2", "3", "30", "200", "yes", "0.00000", "0.00000", "25.2", "1.0", "01/02/2024 10:05"},
        {"3", "4.5", "45", "300", "no", "1.5", "0.1", "25.3", "1.0", "01/02/2024 10:10"},
        {"4", "6", "60", "400", "yes", "0.00000", "0.00000", "25.4", "1.0", "01/02/2024 10:15"},
        {"5", "7.5", "75", "500", "yes", "0.00000", "0.00000", "25.5", "1.0", "01/02/2024 10:20"}});
}

CalibrationChart lineChart()
{
    CalibrationChart chart;
    chart.lineFollowsTrend = false;
    chart.points = {{1.5, 15}, {3, 30}, {6, 60}, {7.5, 75}};
    chart.line = {{0, 0}, {7.5, 75}};
    chart.reslope = {{0, 0}, {7.5, 82.5}};
    chart.bottomAxisTitle = QStringLiteral("Mass");
    return chart;
}

// Runs one report generation the way the report callbacks would: QReportBeforePrint starts it, and
// QReportNeedData is called until it sets more to false. The detail labels of each call are joined
// with '|' into one string.
QStringList detailRows(TRptCalibrationFrm& report)
{
    QStringList rows;
    report.QReportBeforePrint();
    bool more = false;
    for (report.QReportNeedData(more); more; report.QReportNeedData(more))
        rows << QStringList(report.detailLabels.begin(), report.detailLabels.end()).join('|');
    return rows;
}

} // namespace

TEST(QuorbitReport, PdfHoldsTitleDetailsAndRows)
{
    QTemporaryDir folder;
    TRptCalibrationFrm report(nullptr, usSettings());
    report.copyChart(lineChart());
    // The second argument appears in the title as the instrument number. The padded number texts
    // are printed as given, and squeezing drops the padding.
    report.fillReport(fivePoints(), 0, "Least Squares", "Height", "   10.00000", "    0.00000", "    1.00000",
        "      10.00", QStringLiteral(u"\u00B5g m-\u00B3"));
    const QString path = folder.filePath("Report.pdf");
    report.saveAsPdf(path);
    const QString text = pdfText(path);
    // Label-value pairs are checked in the squeezed text, since layout mode pads them with spaces;
    // headings are checked in the raw text.
    const QString words = squeezed(text);

    EXPECT_TRUE(text.contains("Calibration Report For Instrument 0")) << text.toStdString();
    EXPECT_TRUE(text.contains("General Details"));
    EXPECT_TRUE(text.contains("Definition of Standards"));
    EXPECT_TRUE(words.contains("Fit Type : Least Squares")) << words.toStdString();
    EXPECT_TRUE(words.contains("Measurement Mode: Height"));
    EXPECT_TRUE(words.contains("Slope : 10.00000"));
    EXPECT_TRUE(words.contains("Y Intercept : 0.00000"));
    EXPECT_TRUE(words.contains("Correlation Coefficient : 1.00000"));
    // Least Squares prints the correlation caption, so no curvature line appears.
    EXPECT_FALSE(words.contains("Curvature :"));
    EXPECT_TRUE(words.contains("Reslope %: 10.00"));
    EXPECT_TRUE(words.contains(QStringLiteral(u"Unit : \u00B5g m-\u00B3")));
    EXPECT_TRUE(words.contains(QStringLiteral(
        u"Channel Conc/Mass Pk Height Pk Area Include Res % Res Conc. Temp(\u00B0C) Volume(\u00B5l) Date/Time")))
        << words.toStdString();
    // the detail rows in grid order, the ignored point among them
    EXPECT_TRUE(words.contains("1 1.5 15 100 yes 0.00000 0.00000 25.1 1.0 01/02/2024 10:00"));
    EXPECT_TRUE(words.contains("3 4.5 45 300 no 1.5 0.1 25.3 1.0 01/02/2024 10:10"));
    EXPECT_TRUE(words.contains("5 7.5 75 500 yes 0.00000 0.00000 25.5 1.0 01/02/2024 10:20"));
    EXPECT_LT(words.indexOf("01/02/2024 10:00"), words.indexOf("01/02/2024 10:20"));
    // the chart copy and the footer
    EXPECT_TRUE(text.contains("Method Calibration"));
    EXPECT_TRUE(text.contains("Mass"));
    // The whole report fits on one page.
    EXPECT_TRUE(text.contains("Page 1"));
    EXPECT_FALSE(text.contains("Page 2"));
}

TEST(QuorbitReport, ColumnsHoldTheirWholeTextsApart)
{
    // wide texts in every column; the column titles and cells must come out
    // whole, each column clear of the next
    PointGrid grid = fivePoints();
    // Replaces one row with texts wider than any in fivePoints, including negative values and a
    // time with seconds.
    grid.fillRow(2,
        {"12", "1154374.37500", "151299.6250", "-1154374.375", "yes", "-100.00000", "-1154374.37500", "25.25",
            "1000.000", "01/02/2024 10:05:59"});
    QTemporaryDir folder;
    TRptCalibrationFrm report(nullptr, usSettings());
    report.copyChart(lineChart());
    report.fillReport(
        grid, 0, "Least Squares", "Height", "   10.00000", "    0.00000", "    1.00000", "      10.00", "pg");
    const QString path = folder.filePath("Columns.pdf");
    report.saveAsPdf(path);
    const QList<PdfWord> words = pdfWords(path);
    ASSERT_FALSE(words.isEmpty()) << "pdftotext -bbox read nothing (poppler-utils installed?)";

    // The words of one printed row, by their shared baseline, left to right.
    auto rowOf = [&](const QString& firstWord) {
        QList<PdfWord> row;
        // The first word with the given text picks the line, so that text should be unique to its
        // row. Words of one line share a bottom edge within a point.
        for (const PdfWord& w : words)
            if (w.text == firstWord) {
                for (const PdfWord& other : words)
                    if (std::abs(other.yMax - w.yMax) < 1)
                        row.append(other);
                break;
            }
        // Sorted by left edge, so the list reads left to right whatever order the words were read
        // in.
        std::sort(row.begin(), row.end(), [](const PdfWord& a, const PdfWord& b) { return a.xMin < b.xMin; });
        return row;
    };
    auto texts = [](const QList<PdfWord>& row) {
        QStringList list;
        for (const PdfWord& w : row)
            list << w.text;
        return list;
    };
    // Two-word titles split into two entries, so the ten column titles give 14 words; in the wide
    // row the date and time split the same way, giving 11.
    const QList<PdfWord> titles = rowOf("Channel");
    EXPECT_EQ(texts(titles),
        (QStringList{"Channel", "Conc/Mass", "Pk", "Height", "Pk", "Area", "Include", "Res", "%", "Res", "Conc.",
            QStringLiteral(u"Temp(\u00B0C)"), QStringLiteral(u"Volume(\u00B5l)"), "Date/Time"}));
    const QList<PdfWord> wide = rowOf("12");
    EXPECT_EQ(texts(wide),
        (QStringList{"12", "1154374.37500", "151299.6250", "-1154374.375", "yes", "-100.00000", "-1154374.37500",
            "25.25", "1000.000", "01/02/2024", "10:05:59"}));

    // Column by column: the start of each title, and a millimetre at least
    // between the end of a column's widest word and the next column.
    const QList<int> titleStarts{0, 1, 2, 4, 6, 7, 9, 11, 12, 13}; // word index of each column's title
    const QList<int> wideStarts{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    // Points per millimetre: 72 / 25.4 ≈ 2.835, so the right margin below is 595 − 28.35 ≈ 566.65
    // points on an A4 page.
    constexpr double kMillimetre = 72 / 25.4;
    // Checked first, so the index lists below stay in range.
    ASSERT_EQ(titles.size(), 14);
    ASSERT_EQ(wide.size(), 11);
    for (int column = 0; column + 1 < kGridColumns; ++column) {
        // A column ends at the word just before the next column's first word. For column 2, "Pk
        // Height", that is titles[3], "Height", and wide[2], "151299.6250". The next column starts
        // at the leftmost of "Pk" and "-1154374.375".
        const double titleEnd = titles[titleStarts[column + 1] - 1].xMax;
        const double cellEnd = wide[wideStarts[column + 1] - 1].xMax;
        const double nextStart = std::min(titles[titleStarts[column + 1]].xMin, wide[wideStarts[column + 1]].xMin);
        EXPECT_GE(nextStart - std::max(titleEnd, cellEnd), kMillimetre) << "after column " << column;
    }
    // the table stays on the page
    EXPECT_LT(std::max(titles.back().xMax, wide.back().xMax), 595 - 10 * kMillimetre);

    // the chart's point labels come out at the size of the chart's other texts
    const auto chartTitle
        = std::find_if(words.cbegin(), words.cend(), [](const PdfWord& w) { return w.text == "Method"; });
    ASSERT_NE(chartTitle, words.cend());
    // pdftotext's y grows down the page, so a yMin past the title's yMax lies below it. Any such
    // word with a point label's text is checked, so four is a lower bound.
    int labels = 0;
    for (const PdfWord& w : words)
        if (w.yMin > chartTitle->yMax && (w.text == "1.5" || w.text == "3" || w.text == "6" || w.text == "7.5")) {
            EXPECT_LT(w.yMax - w.yMin, 2 * (chartTitle->yMax - chartTitle->yMin)) << w.text.toStdString();
            ++labels;
        }
    EXPECT_GE(labels, 4);
}

TEST(QuorbitReport, QuadraticPrintsCurvature)
{
    QTemporaryDir folder;
    TRptCalibrationFrm report(nullptr, usSettings());
    // No chart is copied here, and the report is still saved.
    report.fillReport(fivePoints(), 0, "Quadratic", "Area", "   10.00000", "    0.00000", "    0.25000", "", "pg");
    // fillReport sets the seventh label's caption from the fit type, before any PDF is made.
    EXPECT_EQ(report.QRLabel7, "Curvature :");
    const QString path = folder.filePath("Quadratic.pdf");
    report.saveAsPdf(path);
    const QString words = squeezed(pdfText(path));
    EXPECT_TRUE(words.contains("Curvature : 0.25000")) << words.toStdString();
    EXPECT_FALSE(words.contains("Correlation Coefficient :"));
}

TEST(QuorbitReport, RowsRestartOnEveryGeneration)
{
    TRptCalibrationFrm report(nullptr, usSettings());
    report.fillReport(fivePoints(), 0, "Equal Weight Slope Average", "Height", "", "", "", "", "");
    EXPECT_EQ(report.QRLabel7, "Correlation Coefficient :");
    EXPECT_EQ(report.SomeList.size(), 50);
    const QStringList first = detailRows(report);
    ASSERT_EQ(first.size(), 5);
    EXPECT_EQ(first[2], "3|4.5|45|300|no|1.5|0.1|25.3|1.0|01/02/2024 10:10");
    // A complete generation ends with progress at 100.
    EXPECT_EQ(report.progressPercent, 100);
    // A second generation yields the same rows, so QReportBeforePrint starts the rows over.
    EXPECT_EQ(detailRows(report), first);
}

TEST(QuorbitReport, WithoutARunOneEmptyRow)
{
    QTemporaryDir folder;
    TRptCalibrationFrm report(nullptr, usSettings());
    report.fillReport(PointGrid(), 0, "", "", "", "", "", "", "");
    // An empty grid still yields one detail row: ten empty labels joined give nine separators.
    EXPECT_EQ(detailRows(report), QStringList{"|||||||||"});
    const QString path = folder.filePath("Empty.pdf");
    report.saveAsPdf(path);
    EXPECT_TRUE(pdfText(path).contains("Calibration Report For Instrument 0"));
}

TEST(QuorbitReport, UnwritablePdfIsReported)
{
    TRptCalibrationFrm report(nullptr, usSettings());
    report.fillReport(fivePoints(), 0, "Least Squares", "Height", "", "", "", "", "");
    // saveAsPdf reports a write failure by throwing platform::Exception.
    EXPECT_THROW(report.saveAsPdf("/nonexistent-folder/Report.pdf"), platform::Exception);
}

TEST(QuorbitReport, PreviewCentresOnTheMainWindow)
{
    QWidget main;
    main.setGeometry(100, 80, 631, 530);
    TRptCalibrationFrm report(&main, usSettings());
    const QRect frame = main.frameGeometry();
    EXPECT_EQ(report.previewGeometry().size(), QSize(500, 500));
    // The preview is 500 by 500, centred on the main window's frame. With a frame 631 wide, left =
    // frame.left() + (631 − 500) / 2 = frame.left() + 65 by integer division.
    EXPECT_EQ(report.previewGeometry().left(), frame.left() + (frame.width() - 500) / 2);
    EXPECT_EQ(report.previewGeometry().top(), frame.top() + (frame.height() - 500) / 2);
    EXPECT_EQ(report.pageSize().id(), QPageSize::A4); // no printer here: A4 stays
}
