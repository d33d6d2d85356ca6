#include "TabrixDialogs.h"

#include "FileKinds.h"
#include "SaveRules.h"

#include "ui/DialogService.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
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

namespace {

// The toolkit's save dialog reads a typed name that holds a double quote as
// a list of quoted names ("a" "b"): a path through a folder whose name holds
// one would be saved elsewhere. Such a name is taken as typed here, with the
// checks the dialog makes on any other.
class SaveAsDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    // The path taken as typed; empty when the dialog chose by itself.
    QString typedPath;

    void accept() override
    {
        auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        const QString typed = edit ? edit->text() : QString();
        if (!typed.contains(u'"')) {
            QFileDialog::accept();
            return;
        }
        QString path = QDir::cleanPath(directory().absoluteFilePath(typed));
        if (!QFileInfo(path).fileName().contains(u'.'))
            path += u'.' + defaultSuffix();
        const QFileInfo target(path);
        if (target.isDir()) {
            setDirectory(path);
            edit->clear();
            return;
        }
        platform::DialogService& dialogs = platform::DialogService::current();
        if (!target.absoluteDir().exists()) {
            dialogs.warning(QStringLiteral("The folder \"%1\" does not exist.")
                                .arg(QDir::toNativeSeparators(target.absolutePath())));
            return;
        }
        if (target.exists()
            && !dialogs.question(
                QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(target.fileName())))
            return;
        typedPath = path;
        QDialog::accept();
    }
};

} // namespace

bool showSaveDialog(QWidget* parent, QString& fileName)
{
    SaveAsDialog dialog(parent, QStringLiteral("Save As"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(SaveAsFilter());
    dialog.setDefaultSuffix(kSaveAsSuffix);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    if (!dialog.typedPath.isEmpty()) {
        fileName = dialog.typedPath;
        return true;
    }
    if (dialog.selectedFiles().isEmpty())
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
