/*
 * Builds the calibration report as painted pages. fillReport, or PrintReport, which also opens the
 * preview, stores the grid's cells ten to a row in SomeList, together with the captions. generate
 * resets the row cursor, opens a painter on the printer and runs a PageWriter. The writer lays
 * bands out in millimetres scaled to the printer's dots: a page header, the general details, a
 * column header, one detail band for each row that QReportNeedData yields, then the chart and the
 * footer. The preview, printing and saveAsPdf all go through generate, so each one starts again at
 * the first row.
 */
#include "RptCalibration.h"

#include "CalibrationChartView.h"
#include "ReportPreview.h"
#include "core/DateTimeFormat.h"
#include "core/Exception.h"

#include <QChart>
#include <QDateTime>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGraphicsScene>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QWidget>

#include <cmath>

namespace quorbit {

// Null whenever no report is open.
TRptCalibrationFrm* RptCalibrationFrm = nullptr;

namespace {

// Band geometry in millimetres.
constexpr double kMarginLeft = 12;
constexpr double kMarginRight = 12;
constexpr double kMarginTop = 10;
constexpr double kMarginBottom = 10;
constexpr double kPageHeaderHeight = 12;
constexpr double kHeadingHeight = 8;
constexpr double kDetailsRowHeight = 6;
constexpr double kColumnHeaderHeight = 7;
constexpr double kDetailHeight = 5.5;
// The summary band holds the chart, and it is kept whole. If it does not fit below the last detail
// row, it goes to a new page.
constexpr double kSummaryHeight = 110;
constexpr double kPageFooterHeight = 8;
constexpr double kCaptionWidth = 48;

// The point table: its font size, the least size it shrinks to when its
// texts are too wide for the page, and the room between two columns.
constexpr double kTablePoints = 8;
constexpr double kTableLeastPoints = 5;
constexpr double kColumnGap = 2;

// Every text in the report uses this family, so the measured column widths match what is drawn.
QFont reportFont(double points, bool bold = false, bool italic = false, bool underline = false)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(points);
    font.setBold(bold);
    font.setItalic(italic);
    font.setUnderline(underline);
    // A touch of letter spacing turns ligatures off, so that the PDF's text
    // reads back as typed ("fi", not one ligature glyph).
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.02);
    return font;
}

// The paper is chosen once, when the report is built. It is the default printer's default paper,
// or A4 when there is no default printer or its size is invalid.
QPageSize currentPrinterPaper()
{
    const QPrinterInfo printer = QPrinterInfo::defaultPrinter();
    if (!printer.isNull()) {
        const QPageSize size = printer.defaultPageSize();
        if (size.isValid())
            return size;
    }
    return QPageSize(QPageSize::A4);
}

} // namespace

// textWidths and columnHeaderBand index these titles by column from 0 up to kGridColumns, in the
// grid's column order.
QStringList reportColumnTitles()
{
    return {QStringLiteral("Channel"), QStringLiteral("Conc/Mass"), QStringLiteral("Pk Height"),
        QStringLiteral("Pk Area"), QStringLiteral("Include"), QStringLiteral("Res %"), QStringLiteral("Res Conc."),
        QStringLiteral(u"Temp(\u00B0C)"), QStringLiteral(u"Volume(\u00B5l)"), QStringLiteral("Date/Time")};
}

// Lays the bands out on pages: page header and column header on every page,
// the footer at the bottom of every page, a new page when a band no longer fits.
class TRptCalibrationFrm::PageWriter {
public:
    // scale_ is printer dots per millimetre; at 1200 dpi that is 1200 / 25.4 ≈ 47.24.
    // layOutColumns runs last because it needs scale_, the page size and the painter's device.
    PageWriter(TRptCalibrationFrm& report, QPrinter& printer, QPainter& painter)
        : report_(report)
        , printer_(printer)
        , painter_(painter)
    {
        // The full rect covers the whole sheet, margins included, in device dots.
        const QRectF page = printer.pageLayout().fullRectPixels(printer.resolution());
        scale_ = printer.resolution() / 25.4;
        pageWidth_ = page.width() / scale_;
        pageHeight_ = page.height() / scale_;
        // The page is drawn from the paper's corner, whatever margins the printer keeps.
        const QRectF paint = printer.pageLayout().paintRectPixels(printer.resolution());
        // The painter's origin sits at the corner of the paint rect. Shifting by its offset puts
        // millimetre 0 at the paper's edge.
        painter_.translate(-paint.left(), -paint.top());
        // The time is taken once, so every page footer shows the same time.
        printed_ = QDateTime::currentDateTime();
        layOutColumns();
    }

    void run()
    {
        startPage();
        titleBand();
        columnHeaderBand();
        bool more = false;
        // QReportNeedData fills detailLabels before each band and answers false after the last
        // row. Room is checked first, so a row that would cross the body's bottom moves to a new
        // page.
        for (report_.QReportNeedData(more); more; report_.QReportNeedData(more)) {
            ensureRoom(kDetailHeight);
            detailBand();
        }
        ensureRoom(kSummaryHeight);
        report_.drawChart(painter_, rect(kMarginLeft, y_, printableWidth(), kSummaryHeight));
        y_ += kSummaryHeight;
        // Only the last page's footer is drawn here; earlier pages get theirs in newPage.
        pageFooter();
    }

private:
    double printableWidth() const { return pageWidth_ - kMarginLeft - kMarginRight; }
    // On A4 the body ends at 297 − 10 − 8 = 279 mm, where the footer begins.
    double bodyBottom() const { return pageHeight_ - kMarginBottom - kPageFooterHeight; }

    // Converts millimetres to device dots for every drawing call.
    QRectF rect(double left, double top, double width, double height) const
    {
        return QRectF(left * scale_, top * scale_, width * scale_, height * scale_);
    }

    void text(double left, double top, double width, double height, const QString& s, const QFont& font,
        int flags = Qt::AlignLeft | Qt::AlignVCenter)
    {
        painter_.setFont(font);
        painter_.drawText(rect(left, top, width, height), flags | Qt::TextSingleLine, s);
    }

    void startPage()
    {
        ++page_;
        y_ = kMarginTop;
        text(kMarginLeft, y_, printableWidth(), kPageHeaderHeight, report_.qrlTitle, reportFont(14, true, true));
        y_ += kPageHeaderHeight;
    }

    // The finished page gets its footer before the printer moves on, and the new page repeats the
    // page header and the column header.
    void newPage()
    {
        pageFooter();
        printer_.newPage();
        startPage();
        columnHeaderBand();
    }

    // For example, with y_ at 275 mm a 5.5 mm detail row would end at 280.5 mm, past 279 mm on A4,
    // so a new page starts.
    void ensureRoom(double height)
    {
        if (y_ + height > bodyBottom())
            newPage();
    }

    void titleBand()
    {
        text(kMarginLeft, y_, printableWidth(), kHeadingHeight, QStringLiteral("General Details"),
            reportFont(11, true, false, true));
        y_ += kHeadingHeight;
        // The fifth caption is QRLabel7, which fillReport sets to "Curvature :" or "Correlation
        // Coefficient :" according to the fit type.
        const std::array<std::pair<QString, QString>, 7> details{{
            {QStringLiteral("Fit Type :"), report_.qrlFitType},
            {QStringLiteral("Measurement Mode:"), report_.qrlMeasureMode},
            {QStringLiteral("Slope :"), report_.qrlSlope},
            {QStringLiteral("Y Intercept :"), report_.qrlYintercept},
            {report_.QRLabel7, report_.qrlCC},
            {QStringLiteral("Reslope %:"), report_.qrlReslope},
            {QStringLiteral("Unit :"), report_.qrlUnit},
        }};
        for (const auto& [caption, value] : details) {
            text(kMarginLeft + 4, y_, kCaptionWidth, kDetailsRowHeight, caption, reportFont(10));
            text(kMarginLeft + 4 + kCaptionWidth, y_, printableWidth() - kCaptionWidth - 4, kDetailsRowHeight, value,
                reportFont(10));
            y_ += kDetailsRowHeight;
        }
        y_ += 2;
        text(kMarginLeft, y_, printableWidth(), kHeadingHeight, QStringLiteral("Definition of Standards"),
            reportFont(11, true, false, true));
        y_ += kHeadingHeight;
    }

    QFont headerFont() const { return reportFont(tablePoints_, true, true); }
    QFont detailFont() const { return reportFont(tablePoints_); }

    // The widest text of each column, in millimetres, measured with the
    // printer's own font metrics: at its resolution a text is not as wide
    // as on the screen.
    std::array<double, kGridColumns> textWidths()
    {
        const QStringList titles = reportColumnTitles();
        // The metrics are taken on the printer device, so the widths come out in printer dots, and
        // they are divided by scale_ below.
        const QFontMetricsF header(headerFont(), painter_.device());
        const QFontMetricsF detail(detailFont(), painter_.device());
        std::array<double, kGridColumns> widths{};
        for (int column = 0; column < kGridColumns; ++column)
            widths[std::size_t(column)] = header.horizontalAdvance(titles[column]);
        const QStringList& cells = report_.SomeList;
        for (qsizetype i = 0; i < cells.size(); ++i) {
            // SomeList is flat, so cell i belongs to column i modulo kGridColumns.
            double& width = widths[std::size_t(i % kGridColumns)];
            width = std::max(width, detail.horizontalAdvance(cells[i]));
        }
        for (double& width : widths)
            width /= scale_;
        return widths;
    }

    // Each column as wide as its widest text and a gap; the room left over
    // is shared out evenly. Texts too wide for the page shrink the table's
    // font, down to a least size.
    void layOutColumns()
    {
        std::array<double, kGridColumns> widths = textWidths();
        double total = kGridColumns * kColumnGap;
        for (double width : widths)
            total += width;
        // For example, with a 186 mm printable width, 20 mm of gaps and 200 mm of text, the total
        // of 220 mm is too wide. fits = 166 / 200 = 0.83, and 8 × 0.83 = 6.64 is floored to 6.6
        // points. The result is never below 5 points. The widths are then measured again at the
        // new size.
        if (total > printableWidth()) {
            const double textTotal = total - kGridColumns * kColumnGap;
            const double fits = (printableWidth() - kGridColumns * kColumnGap) / textTotal;
            tablePoints_ = std::max(kTableLeastPoints, std::floor(kTablePoints * fits * 10) / 10);
            widths = textWidths();
            total = kGridColumns * kColumnGap;
            for (double width : widths)
                total += width;
        }
        // The leftover width is shared evenly between the columns. It is negative when even the
        // least font size is too wide, and each column then shrinks by the same amount.
        const double spare = (printableWidth() - total) / kGridColumns;
        for (int column = 0; column < kGridColumns; ++column)
            columnWidths_[std::size_t(column)] = widths[std::size_t(column)] + kColumnGap + spare;
    }

    // Each cell's text box is its column width less the gap, so the gap stays blank to its right.
    // Drawing the row moves y_ down by its height.
    template <typename CellText> void columns(double height, const QFont& font, CellText cellText)
    {
        double left = kMarginLeft;
        for (int column = 0; column < kGridColumns; ++column) {
            const double width = columnWidths_[std::size_t(column)];
            text(left, y_, width - kColumnGap, height, cellText(column), font);
            left += width;
        }
        y_ += height;
    }

    void columnHeaderBand()
    {
        const QStringList titles = reportColumnTitles();
        columns(kColumnHeaderHeight, headerFont(), [&](int column) { return titles[column]; });
    }

    void detailBand()
    {
        columns(kDetailHeight, detailFont(), [&](int column) { return report_.detailLabels[std::size_t(column)]; });
    }

    void pageFooter()
    {
        // The footer sits at a fixed distance from the page's bottom edge, whatever y_ has
        // reached.
        const double top = pageHeight_ - kMarginBottom - kPageFooterHeight;
        const QString when = platform::formatDateTime(u"c", platform::dateTimeToSerial(printed_), report_.settings_);
        text(kMarginLeft, top, printableWidth() / 2, kPageFooterHeight, when, reportFont(8));
        text(kMarginLeft + printableWidth() / 2, top, printableWidth() / 2, kPageFooterHeight,
            QStringLiteral("Page %1").arg(page_), reportFont(8), Qt::AlignRight | Qt::AlignVCenter);
    }

    TRptCalibrationFrm& report_;
    QPrinter& printer_;
    QPainter& painter_;
    // Placeholders until the constructor reads the real values from the printer.
    double scale_ = 1;
    double pageWidth_ = 210;
    double pageHeight_ = 297;
    double y_ = 0;
    int page_ = 0;
    QDateTime printed_;
    double tablePoints_ = kTablePoints;
    std::array<double, kGridColumns> columnWidths_{};
};

// The preview is centred on the main window's frame. For example, a frame at (100, 50) of 1200 ×
// 800 puts the 500 × 500 preview at (450, 200). A frame narrower than 500 gives a negative offset:
// a width of 301 gives −99.
TRptCalibrationFrm::TRptCalibrationFrm(QWidget* mainWindow, platform::FormatSettings settings)
    : settings_(std::move(settings))
    , pageSize_(currentPrinterPaper())
{
    QRect geometry(0, 0, kPreviewWidth, kPreviewHeight);
    if (mainWindow) {
        const QRect main = mainWindow->frameGeometry();
        // Integer division rounds toward zero, as the centring always has.
        geometry.moveTo(
            main.left() + (main.width() - kPreviewWidth) / 2, main.top() + (main.height() - kPreviewHeight) / 2);
    }
    previewGeometry_ = geometry;
}

TRptCalibrationFrm::~TRptCalibrationFrm() = default;

// The report keeps its own copy, so it draws the chart as it was when copied.
void TRptCalibrationFrm::copyChart(const CalibrationChart& chart) { chart_ = chart; }

void TRptCalibrationFrm::fillReport(const PointGrid& calibrationGrid, int inst, const QString& pFT, const QString& pMM,
    const QString& pS, const QString& pI, const QString& pCC, const QString& pR, const QString& pU)
{
    // Cleared first so that filling again does not append. It takes every column of each row from
    // kFirstPointRow through lastChannelRow.
    SomeList.clear();
    const int last = calibrationGrid.lastChannelRow();
    for (int row = kFirstPointRow; row <= last; ++row)
        for (int column = 0; column < kGridColumns; ++column)
            SomeList << calibrationGrid.cell(row, column);

    qrlTitle = qrlTitle + QStringLiteral(" For Instrument ") + QString::number(inst);
    qrlFitType = pFT;
    // The comparison ignores case, so "Quadratic" and "QUADRATIC" both get the curvature caption.
    QRLabel7 = pFT.toLower() == QLatin1String("quadratic") ? QStringLiteral("Curvature :")
                                                           : QStringLiteral("Correlation Coefficient :");
    qrlMeasureMode = pMM;
    qrlSlope = pS;
    qrlYintercept = pI;
    qrlCC = pCC;
    qrlReslope = pR;
    qrlUnit = pU;
}

void TRptCalibrationFrm::PrintReport(const PointGrid& calibrationGrid, int inst, const QString& pFT, const QString& pMM,
    const QString& pS, const QString& pI, const QString& pCC, const QString& pR, const QString& pU)
{
    fillReport(calibrationGrid, inst, pFT, pMM, pS, pI, pCC, pR, pU);
    // The preview keeps a reference to this report. It is modal, and exec returns when it closes.
    TReportPreview preview(*this);
    preview.exec();
}

void TRptCalibrationFrm::QReportBeforePrint() { CurrentIndex = 0; }

// With three rows, count is 30. Calls at CurrentIndex 0, 10 and 20 give rows 0–9, 10–19 and 20–29,
// with progress 33, 66 and 100. The call at 30 answers false. Indexes past the end give empty
// labels. With an empty list, the first call answers false, and the division is never reached.
void TRptCalibrationFrm::QReportNeedData(bool& MoreData)
{
    const int count = int(SomeList.size());
    MoreData = CurrentIndex < count;
    if (MoreData) {
        for (int column = 0; column < kGridColumns; ++column) {
            const int index = CurrentIndex + column;
            detailLabels[std::size_t(column)] = index < count ? SomeList[index] : QString();
        }
        progressPercent = (CurrentIndex + kGridColumns) * 100 / count;
    } else {
        progressPercent = 100;
    }
    // The cursor advances even after the last row; QReportBeforePrint rewinds it.
    CurrentIndex += kGridColumns;
}

void TRptCalibrationFrm::generate(QPrinter* printer)
{
    // The rewind comes first, so every repaint, print or save lists all the rows from the start.
    QReportBeforePrint();
    QPainter painter;
    // When begin fails the exception names the output file if the printer writes to one, or else
    // just says printing failed.
    if (!painter.begin(printer)) {
        const QString file = printer->outputFileName();
        throw platform::Exception(file.isEmpty() ? QStringLiteral("Cannot print the report")
                                                 : QStringLiteral("Cannot create file \"%1\"").arg(file));
    }
    // The writer measures its fonts on the painter's device, so the painter must be begun before
    // it is built.
    PageWriter(*this, *printer, painter).run();
    painter.end();
}

void TRptCalibrationFrm::saveAsPdf(const QString& path)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    // The PDF uses the report's page size in portrait, as the preview does.
    printer.setPageSize(pageSize_);
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setDocName(QStringLiteral("Calibration Report"));
    generate(&printer);
}

void TRptCalibrationFrm::drawChart(QPainter& painter, const QRectF& target) const
{
    // The chart lays itself out at screen size and is scaled onto the page,
    // so its fonts and markers keep their proportions.
    constexpr qreal kScreenDotsPerMm = 96 / 25.4;
    // The target is converted from dots to millimetres, then to screen pixels at 96 dpi. For
    // example, 186 mm at 1200 dpi is 8787 dots; 8787 / 1200 × 25.4 = 186 mm, and 186 × 96 / 25.4 ≈
    // 703 pixels.
    const QSizeF size(target.width() / painter.device()->logicalDpiX() * 25.4 * kScreenDotsPerMm,
        target.height() / painter.device()->logicalDpiY() * 25.4 * kScreenDotsPerMm);
    CalibrationChartView view(QStringLiteral("Method Calibration"));
    view.show(chart_);
    QGraphicsScene scene;
    // The scene takes the released chart as an item, and a scene deletes its items when it is
    // destroyed at the end of this call.
    QChart* chart = view.releaseChart();
    scene.addItem(chart);
    chart->setGeometry(QRectF(QPointF(0, 0), size));
    chart->setBackgroundRoundness(0);
    scene.setSceneRect(QRectF(QPointF(0, 0), size));
    // The scene rect is stretched onto the target. The size was derived from the target, so the
    // two have the same proportions.
    scene.render(&painter, target, scene.sceneRect(), Qt::IgnoreAspectRatio);
}

} // namespace quorbit
