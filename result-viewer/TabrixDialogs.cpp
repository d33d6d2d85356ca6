#include "TabrixDialogs.h"

#include "FileKinds.h"
#include "SaveRules.h"

#include <QFileDialog>
#include <QPrintDialog>
#include <QPrinter>

namespace tabrix {

bool showOpenDialog(QWidget* parent, const QString& initialDir, QString& fileName, QString& filter)
{
    QFileDialog dialog(parent, QStringLiteral("Open"), initialDir);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(OpenFilters());
    dialog.selectNameFilter(filter);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    fileName = dialog.selectedFiles().front();
    filter = dialog.selectedNameFilter();
    return true;
}

bool showSaveDialog(QWidget* parent, QString& fileName)
{
    QFileDialog dialog(parent, QStringLiteral("Save As"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(SaveAsFilter());
    dialog.setDefaultSuffix(kSaveAsSuffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    fileName = dialog.selectedFiles().front();
    return true;
}

bool showPrintDialog(QWidget* parent, QPrinter& printer, int& fromPage, int& toPage, int maxPage)
{
    QPrintDialog dialog(&printer, parent);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setMinMax(1, maxPage);
    dialog.setFromTo(fromPage, toPage);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    if (printer.printRange() == QPrinter::PageRange) {
        fromPage = printer.fromPage();
        toPage = printer.toPage();
    }
    return true;
}

} // namespace tabrix
