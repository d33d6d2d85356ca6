#pragma once

#include "CalibrationDisplay.h"
#include "PointGrid.h"
#include "ReportPages.h"
#include "core/FormatSettings.h"

#include <QObject>
#include <QPageSize>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>

#include <array>

class QPainter;
class QPrinter;
class QWidget;

namespace quorbit {

// The calibration report of one run: the fit settings and results, the point
// table and a copy of the chart. It is never shown itself; `PrintReport`
// fills it and opens the preview window, from which the user prints or saves
// a PDF.
class TRptCalibrationFrm : public QObject, public TReportPages {
    Q_OBJECT
public:
    // `mainWindow` is the window the preview centres on (may be null).
    explicit TRptCalibrationFrm(
        QWidget* mainWindow = nullptr, platform::FormatSettings settings = platform::FormatSettings::system());
    ~TRptCalibrationFrm() override;

    // Copies the main chart's series and its bottom axis title.
    void copyChart(const CalibrationChart& chart);

    // Fills the report from the grid and the texts as shown on the screen,
    // then shows the preview; returns when the preview window is closed.
    void PrintReport(const PointGrid& calibrationGrid, int inst, const QString& pFT, const QString& pMM,
        const QString& pS, const QString& pI, const QString& pCC, const QString& pR, const QString& pU);
    // The filling part of PrintReport, without the preview.
    void fillReport(const PointGrid& calibrationGrid, int inst, const QString& pFT, const QString& pMM,
        const QString& pS, const QString& pI, const QString& pCC, const QString& pR, const QString& pU);

    // Generates the pages onto a printer (a real one, a PDF file or the preview).
    void generate(QPrinter* printer) override;
    // Generates the report into a PDF file; raises platform::Exception when
    // the file cannot be written.
    void saveAsPdf(const QString& path) override;

    // Each generation starts at the first row.
    void QReportBeforePrint();
    // The next detail row: sets the ten detail labels and answers whether
    // there was one.
    void QReportNeedData(bool& MoreData);

    QPageSize pageSize() const override { return pageSize_; }
    // Where the preview window opens: centred on the main window.
    QRect previewGeometry() const override { return previewGeometry_; }

    static constexpr int kPreviewWidth = 500;
    static constexpr int kPreviewHeight = 500;

    // The grid cells of the printed rows, ten a row, and the next row's index.
    QStringList SomeList;
    int CurrentIndex = 0;
    int progressPercent = 0;

    // The labels of the report's bands.
    QString qrlTitle = QStringLiteral("Calibration Report");
    QString qrlFitType, qrlMeasureMode, qrlSlope, qrlYintercept, qrlCC, qrlReslope, qrlUnit;
    QString QRLabel7 = QStringLiteral("Correlation Coefficient :");
    // qrlChannel, qrlConcentration, qrlPkHt, qrlPkArea, qrlInclude, qrlRes,
    // qrlResConc, qrlTemperature, qrlVolume, qrlDateTime, in this order.
    std::array<QString, kGridColumns> detailLabels;

private:
    class PageWriter;
    void drawChart(QPainter& painter, const QRectF& target) const;

    platform::FormatSettings settings_;
    QPageSize pageSize_;
    QRect previewGeometry_;
    CalibrationChart chart_;
};

// The report that exists while the print button's handler runs; set while
// one is open, so that a second click does nothing.
extern TRptCalibrationFrm* RptCalibrationFrm;

// Column titles of the report's point table.
QStringList reportColumnTitles();

} // namespace quorbit
