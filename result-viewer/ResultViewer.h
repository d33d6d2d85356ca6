#pragma once

#include "FileKinds.h"

#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <memory>

namespace platform {
class GridBook;
class GridSheet;
} // namespace platform

namespace xls {
class TGridExcelIO;
}

namespace tabrix {

// The message for a file that needs more memory than the machine gives, and
// for a load that fails in a library for no reason it names (its own text
// goes to the log).
extern const QString kNotEnoughMemoryToLoad;
extern const QString kFileNotRead;

// The result viewer's behaviour behind its main window: the command line,
// which sheet a file goes into, how each kind of file is read, how its sheet
// is shaped and named, the open dialog's filter, the sheets, the grid font
// and Save As. It works on the data of the workbook of grid sheets (the
// book the window's workbook shows, or one of its own in a test), and shows
// nothing itself: beeps go through the dialog service,
// failures are raised as platform::Exception for the window's guarded
// handlers to report.
class ResultViewer {
public:
    explicit ResultViewer(platform::GridBook& book);
    ~ResultViewer();
    ResultViewer(const ResultViewer&) = delete;
    ResultViewer& operator=(const ResultViewer&) = delete;

    platform::GridBook& book() const { return book_; }
    // The active sheet.
    platform::GridSheet& sheet() const;

    // The command line (arguments[0] is the program) and the program's
    // folder, as the program starts. Takes the file to open and the results
    // folder, and beeps once per "open".
    void Start(const QStringList& arguments, const QString& programFolder);
    // "exit" was on the command line: the program is to end once it runs.
    bool exitRequested() const { return exitRequested_; }
    // The grid's settings and the letter headers of the empty sheet, before
    // anything opens. The file to open is left to the window, which opens
    // it once it is on the screen.
    void SetUpGrid();

    // Opens one file into the active sheet, or into a new sheet when the
    // active one holds data. A file that arrives while another loads, or
    // while files wait in the queue, joins the queue.
    void OpenResultFile(const QString& FileName);
    bool loading() const { return loading_; }
    // Puts a file in the queue, to be opened by OpenPendingFiles (the file of
    // the command line, which waits until the window is on the screen).
    void QueueFile(const QString& fileName) { pendingFiles_ << fileName; }
    bool hasPendingFiles() const { return !pendingFiles_.isEmpty(); }
    // Opens the queued files in order, those that join meanwhile too; a
    // failure drops the rest. During a load it does nothing: the files open
    // once it is over.
    void OpenPendingFiles();
    // Opens each path of a text handed over by a later start, up to the
    // first that fails.
    void OpenHandedOverFiles(const QString& text);

    // Letter headers and row numbers for the active sheet when it is empty.
    void SetColumnHeaders();
    // Adds a sheet named "Sheet" and the next number and shows it.
    void InsertWorksheet();
    // Removes the active sheet unless it is the only one.
    void CloseSheet();

    // The open dialog's filter, which decides the header row of every file
    // opened, from wherever it comes; the first kind's at start.
    QString openFilter() const { return openKind_->filter(); }
    // The user picked a filter in the open dialog (one of OpenFilters()).
    void setOpenFilter(const QString& filter);

    // The grid's font for every sheet; the sheets that hold data have their
    // columns sized to it again.
    void SetFontName(const QString& name);

    // Save As: the active sheet through the office (SaveRules.h); a notice
    // on the way is shown through the dialog service.
    void SaveAs(const QString& fileName);

    // Told when a file begins to load (its path), as it goes (the part read
    // and the total) and when it ends, whichever way.
    std::function<void(const QString& fileName)> onLoadBegin;
    std::function<void(qint64 done, qint64 total)> onLoadProgress;
    std::function<void()> onLoadEnd;

    QString exePath;        // the program's folder, with a trailing '/'
    QString fileToOpen;     // from the command line; empty when none
    QString openInitialDir; // the results folder, where the open dialog starts; empty when none
    QString fileListFolder; // what the side panel's file list shows

private:
    bool sheetHoldsData(bool orEqual) const;
    void openNow(const QString& fileName);
    // The words the user is shown for a failed load (the trace and the log
    // keep the rest).
    static QString failureMessage(const std::exception_ptr& failure, const QString& fileName);
    // After a failed load: a sheet that holds part of the file takes its
    // name; a sheet added for the file that holds nothing is removed.
    void settleFailedSheet(const QString& fileName, bool newSheet);
    void load(const FileKind& kind, const QString& fileName);

    platform::GridBook& book_;
    std::unique_ptr<xls::TGridExcelIO> import_;
    const FileKind* openKind_;
    bool exitRequested_ = false;
    bool loading_ = false;
    QStringList pendingFiles_;
};

} // namespace tabrix
