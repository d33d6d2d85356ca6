#pragma once

#include <QPageSize>
#include <QRect>

class QPrinter;
class QString;

namespace quorbit {

// What the preview window needs of a report: its pages, drawn onto a printer
// (a real one, a PDF file or the preview) or saved as a PDF, their size, and
// where the preview opens.
class TReportPages {
public:
    virtual ~TReportPages() = default;

    virtual void generate(QPrinter* printer) = 0;
    // Raises platform::Exception when the file cannot be written.
    virtual void saveAsPdf(const QString& path) = 0;
    virtual QPageSize pageSize() const = 0;
    virtual QRect previewGeometry() const = 0;
};

} // namespace quorbit
