/*
 * Shows a report's pages in a print preview window, with a toolbar to print them, save them as a
 * PDF, zoom and close. The preview widget draws through the dialog's own high-resolution printer,
 * which is set to the report's page size in portrait. Whenever the widget needs its pages it emits
 * paintRequested, and the report generates onto the printer it is handed. The Print and Save
 * buttons hand their work to the same report through generate and saveAsPdf. The dialog keeps the
 * report only by reference, so the report must outlive it.
 */
#include "ReportPreview.h"

#include "ui/DefaultHandler.h"

#include <QFileDialog>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QToolBar>
#include <QVBoxLayout>

namespace quorbit {

TReportPreview::TReportPreview(TReportPages& report, QWidget* parent)
    : QDialog(parent)
    , report_(report)
    , printer_(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    setObjectName(QStringLiteral("ReportPreview"));
    setWindowTitle(QStringLiteral("Calibration Report"));
    // A normal window, not one that stays on top.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
        | Qt::WindowCloseButtonHint);
    // The window's place comes from the report, which centres it on the main window.
    setGeometry(report.previewGeometry());

    // The preview's paper matches the report's page size, so the previewed pages break where
    // printed and saved pages do.
    printer_->setPageSize(report.pageSize());
    printer_->setPageOrientation(QPageLayout::Portrait);
    printer_->setDocName(QStringLiteral("Calibration Report"));

    preview_ = new QPrintPreviewWidget(printer_.get(), this);
    preview_->setObjectName(QStringLiteral("PreviewPages"));
    preview_->setZoomMode(QPrintPreviewWidget::FitInView);
    // The preview widget emits this on first show and whenever it re-renders. The report then
    // draws every page again onto the printer it is given.
    connect(preview_, &QPrintPreviewWidget::paintRequested, this,
        [this](QPrinter* printer) { platform::runGuarded([&] { report_.generate(printer); }); });

    auto* tools = new QToolBar(this);
    tools->setObjectName(QStringLiteral("PreviewTools"));
    tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The dialog is the context object, so the actions' lambdas are disconnected when the dialog
    // goes away.
    tools->addAction(QStringLiteral("&Print..."), this, [this] { printClick(); });
    tools->addAction(QStringLiteral("&Save PDF..."), this, [this] { saveClick(); });
    tools->addSeparator();
    tools->addAction(QStringLiteral("Zoom &In"), preview_, [this] { preview_->zoomIn(); });
    tools->addAction(QStringLiteral("Zoom &Out"), preview_, [this] { preview_->zoomOut(); });
    tools->addAction(QStringLiteral("&Fit"), preview_, [this] { preview_->fitInView(); });
    tools->addSeparator();
    tools->addAction(QStringLiteral("&Close"), this, [this] { accept(); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(tools);
    layout->addWidget(preview_, 1);
}

TReportPreview::~TReportPreview() = default;

int TReportPreview::pageCount() const { return preview_->pageCount(); }

// Exceptions from the report pass through to the caller; the Save button calls this inside
// runGuarded.
void TReportPreview::savePdf(const QString& path) { report_.saveAsPdf(path); }

void TReportPreview::printClick()
{
    platform::runGuarded([this] {
        // A fresh printer, not printer_, so that what the user picks in the print dialog leaves
        // the preview's printer unchanged.
        QPrinter printer(QPrinter::HighResolution);
        printer.setPageSize(report_.pageSize());
        printer.setDocName(QStringLiteral("Calibration Report"));
        QPrintDialog dialog(&printer, this);
        // Cancelling the dialog prints nothing.
        if (dialog.exec() == QDialog::Accepted)
            report_.generate(&printer);
    });
}

void TReportPreview::saveClick()
{
    platform::runGuarded([this] {
        QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Save Report"),
            QStringLiteral("Calibration Report.pdf"), QStringLiteral("PDF files (*.pdf)"));
        // An empty path means the save dialog was cancelled.
        if (path.isEmpty())
            return;
        // A typed name gets ".pdf" only when it lacks one in any case: "run7" becomes "run7.pdf",
        // while "Run7.PDF" is kept as typed.
        if (!path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
            path += QStringLiteral(".pdf");
        savePdf(path);
    });
}

} // namespace quorbit
