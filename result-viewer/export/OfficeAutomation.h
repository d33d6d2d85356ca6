#pragma once

#include "OfficeSettings.h"

#include "core/Exception.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace platform {
struct FormatSettings;
}

namespace tabrix {

struct TransferArray;
class OfficeLink;
class OfficeWorkbook;

// A call the office did not answer within its bound; the connection has
// been dropped.
class OfficeDidNotAnswer : public platform::Exception {
public:
    OfficeDidNotAnswer();
};

// A failure the office reported, with the office's own text.
class OfficeFailure : public platform::Exception {
public:
    using platform::Exception::Exception;
};

// A connection to a running office through its automation pipe. Every call
// is bounded: past the bound the connection is dropped and
// OfficeDidNotAnswer is thrown. Failures the office reports are raised as
// OfficeFailure with the office's message.
class OfficeAutomation {
public:
    // Connects to the office listening on the pipe; nullptr when none
    // answers there (or the office module cannot be loaded).
    static std::unique_ptr<OfficeAutomation> connect(const QString& pipeName, int timeoutMs = kOfficeCallTimeoutMs);
    ~OfficeAutomation();

    OfficeAutomation(const OfficeAutomation&) = delete;
    OfficeAutomation& operator=(const OfficeAutomation&) = delete;

    // A new spreadsheet document, left open in the office.
    std::unique_ptr<OfficeWorkbook> AddWorkbook();
    // The local files of the documents the office holds open.
    QStringList OpenDocumentFiles();
    // Tells the office to end (the connection ends with it).
    void Quit();
    // Drops the connection; the office goes on.
    void Disconnect();

private:
    OfficeAutomation(std::shared_ptr<OfficeLink> link, int timeoutMs);
    std::shared_ptr<OfficeLink> link_;
    int timeoutMs_;
};

// A spreadsheet document open in the office.
class OfficeWorkbook {
public:
    ~OfficeWorkbook();
    OfficeWorkbook(const OfficeWorkbook&) = delete;
    OfficeWorkbook& operator=(const OfficeWorkbook&) = delete;

    // Puts the array into the first sheet's range (an address such as
    // "A1:J36" of exactly the array's size) in one call; each text goes in
    // as a spreadsheet takes typed input (see TypedCellValue).
    void PutRange(const QString& address, const TransferArray& array, const platform::FormatSettings& settings);
    // Stores the document as an Excel 97-2003 workbook at the path, replacing
    // a file there; a failure names the file.
    void SaveAs(const QString& fileName);
    // Closes the document in the office (its lock file beside the workbook
    // goes with it).
    void Close();

private:
    friend class OfficeAutomation;
    OfficeWorkbook(std::shared_ptr<OfficeLink> link, int timeoutMs);
    std::shared_ptr<OfficeLink> link_;
    int timeoutMs_;
};

} // namespace tabrix
