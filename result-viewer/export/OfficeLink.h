#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

namespace tabrix {

// One connection to an office through its automation pipe, as the office
// module provides it. The module holds the office's own runtime and is
// loaded only when a save needs it (OfficeModule.h), so the viewer starts
// without it and runs where no office is installed.
//
// Every call but abort() may block as long as the office takes to answer;
// abort() may be called from another thread meanwhile and ends the
// connection, so that a blocked call returns with a failure. Failures are
// thrown as std::runtime_error with the office's message in UTF-8 (a type
// that the module and the program share).
class OfficeLink {
public:
    virtual ~OfficeLink() = default;

    // Connects to the office listening on the pipe; false when nothing
    // answers there or it is no office.
    virtual bool connect(const QString& pipeName) = 0;
    // Ends the connection; calls blocked on it fail. Safe from any thread.
    virtual void abort() = 0;

    // A new spreadsheet document, hidden, which the calls below work on.
    virtual void newDocument() = 0;
    // Puts the values (doubles or texts, row by row) into the first sheet's
    // range at the address (for example "A1:J36") in one call.
    virtual void putRange(const QString& address, int rows, int cols, const std::vector<QVariant>& values) = 0;
    // Stores the document as an Excel 97-2003 workbook at the absolute path,
    // replacing a file there; a failure is thrown with the office's message.
    virtual void storeAs(const QString& path) = 0;
    // Closes the document, and with it its lock file beside the workbook.
    virtual void closeDocument() = 0;

    // The local files of the documents the office holds open.
    virtual QStringList openDocumentFiles() = 0;
    // Tells the office to end (the connection ends with it).
    virtual void quit() = 0;
};

} // namespace tabrix

// The module's one entry: a new, unconnected link.
extern "C" {
using TabrixCreateOfficeLink = tabrix::OfficeLink* (*)();
}
