#pragma once

#include <QString>

class QPrinter;
class QWidget;

namespace tabrix {

// The standard dialogs of the viewer's window. Each returns false when the
// user cancels.

// The file-open dialog with the viewer's filters, starting in `initialDir`
// with `filter`; gives the file and the filter picked.
bool showOpenDialog(QWidget* parent, const QString& initialDir, QString& fileName, QString& filter);

// The save dialog for Save As; it asks before an existing file is replaced.
bool showSaveDialog(QWidget* parent, QString& fileName);

// The print dialog for the page range, within 1..maxPage.
bool showPrintDialog(QWidget* parent, QPrinter& printer, int& fromPage, int& toPage, int maxPage);

} // namespace tabrix
