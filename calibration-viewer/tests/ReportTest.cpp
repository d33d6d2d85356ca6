#include "RptCalibration.h"
#include "TestLibraries.h"
#include "core/Exception.h"

#include <QProcess>
#include <QStandardPaths>
#include <QWidget>

#include <gtest/gtest.h>

using namespace quorbit;
using quorbit::test::gridOf;
using quorbit::test::usSettings;

namespace {

// The text of a PDF as pdftotext reads it, laid out as on the page.
QString pdfText(const QString& path)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (tool.isEmpty())
        return QStringLiteral("<pdftotext is missing: install poppler-utils>");
    QProcess process;
    process.start(tool, {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), path,
                         QStringLiteral("-")});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QStringLiteral("<pdftotext failed: %1>").arg(QString::fromUtf8(process.readAllStandardError()));
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Words of a line, so that the test does not depend on column spacing.
QString squeezed(const QString& text) { return text.simplified(); }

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
    report.fillReport(fivePoints(), 0, "Least Squares", "Height", "   10.00000", "    0.00000", "    1.00000",
                      "      10.00", QStringLiteral(u"\u00B5g m-\u00B3"));
    const QString path = folder.filePath("Report.pdf");
    report.saveAsPdf(path);
    const QString text = pdfText(path);
    const QString words = squeezed(text);

    EXPECT_TRUE(text.contains("Calibration Report For Instrument 0")) << text.toStdString();
    EXPECT_TRUE(text.contains("General Details"));
    EXPECT_TRUE(text.contains("Definition of Standards"));
    EXPECT_TRUE(words.contains("Fit Type : Least Squares")) << words.toStdString();
    EXPECT_TRUE(words.contains("Measurement Mode: Height"));
    EXPECT_TRUE(words.contains("Slope : 10.00000"));
    EXPECT_TRUE(words.contains("Y Intercept : 0.00000"));
    EXPECT_TRUE(words.contains("Correlation Coefficient : 1.00000"));
    EXPECT_FALSE(words.contains("Curvature :"));
    EXPECT_TRUE(words.contains("Reslope %: 10.00"));
    EXPECT_TRUE(words.contains(QStringLiteral(u"Unit : \u00B5g m-\u00B3")));
    EXPECT_TRUE(words.contains(QStringLiteral(u"Channel Conc/Mass Pk Height Pk Area Include Res % Res Conc. Temp(\u00B0C) Volume(\u00B5l) Date/Time")))
        << words.toStdString();
    // the detail rows in grid order, the ignored point among them
    EXPECT_TRUE(words.contains("1 1.5 15 100 yes 0.00000 0.00000 25.1 1.0 01/02/2024 10:00"));
    EXPECT_TRUE(words.contains("3 4.5 45 300 no 1.5 0.1 25.3 1.0 01/02/2024 10:10"));
    EXPECT_TRUE(words.contains("5 7.5 75 500 yes 0.00000 0.00000 25.5 1.0 01/02/2024 10:20"));
    EXPECT_LT(words.indexOf("01/02/2024 10:00"), words.indexOf("01/02/2024 10:20"));
    // the chart copy and the footer
    EXPECT_TRUE(text.contains("Method Calibration"));
    EXPECT_TRUE(text.contains("Mass"));
    EXPECT_TRUE(text.contains("Page 1"));
    EXPECT_FALSE(text.contains("Page 2"));
}

TEST(QuorbitReport, QuadraticPrintsCurvature)
{
    QTemporaryDir folder;
    TRptCalibrationFrm report(nullptr, usSettings());
    report.fillReport(fivePoints(), 0, "Quadratic", "Area", "   10.00000", "    0.00000", "    0.25000", "", "pg");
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
    EXPECT_EQ(report.progressPercent, 100);
    EXPECT_EQ(detailRows(report), first);
}

TEST(QuorbitReport, WithoutARunOneEmptyRow)
{
    QTemporaryDir folder;
    TRptCalibrationFrm report(nullptr, usSettings());
    report.fillReport(PointGrid(), 0, "", "", "", "", "", "", "");
    EXPECT_EQ(detailRows(report), QStringList{"|||||||||"});
    const QString path = folder.filePath("Empty.pdf");
    report.saveAsPdf(path);
    EXPECT_TRUE(pdfText(path).contains("Calibration Report For Instrument 0"));
}

TEST(QuorbitReport, UnwritablePdfIsReported)
{
    TRptCalibrationFrm report(nullptr, usSettings());
    report.fillReport(fivePoints(), 0, "Least Squares", "Height", "", "", "", "", "");
    EXPECT_THROW(report.saveAsPdf("/nonexistent-folder/Report.pdf"), platform::Exception);
}

TEST(QuorbitReport, PreviewCentresOnTheMainWindow)
{
    QWidget main;
    main.setGeometry(100, 80, 631, 530);
    TRptCalibrationFrm report(&main, usSettings());
    const QRect frame = main.frameGeometry();
    EXPECT_EQ(report.previewGeometry().size(), QSize(500, 500));
    EXPECT_EQ(report.previewGeometry().left(), frame.left() + (frame.width() - 500) / 2);
    EXPECT_EQ(report.previewGeometry().top(), frame.top() + (frame.height() - 500) / 2);
    EXPECT_EQ(report.pageSize().id(), QPageSize::A4); // no printer here: A4 stays
}
