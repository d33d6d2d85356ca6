#pragma once

#include "ReportPages.h"

#include <QDialog>

#include <memory>

class QPrintPreviewWidget;
class QPrinter;

namespace quorbit {

// The report's preview window: the pages zoomed to fit, and buttons to print
// them, save them as a PDF, zoom and close.
class TReportPreview : public QDialog {
    Q_OBJECT
public:
    explicit TReportPreview(TReportPages& report, QWidget* parent = nullptr);
    ~TReportPreview() override;

    // Saves the report as a PDF file at the path (the Save button asks for it).
    void savePdf(const QString& path);
    int pageCount() const;

private:
    void printClick();
    void saveClick();

    TReportPages& report_;
    std::unique_ptr<QPrinter> printer_;
    QPrintPreviewWidget* preview_;
};

} // namespace quorbit
