#pragma once

#include <QString>
#include <QStringList>
#include <memory>

namespace platform { struct FormatSettings; }

namespace tabrix {

struct TransferArray;
class OfficeWorkbook;

// A connection to a running office through its automation pipe. Failures the
// office reports are raised as the suite's exception with the office's message.
class OfficeAutomation {
public:
    // Connects to the office listening on the pipe; nullptr when none answers.
    static std::unique_ptr<OfficeAutomation> connect(const QString& pipeName);
    ~OfficeAutomation();

    OfficeAutomation(const OfficeAutomation&) = delete;
    OfficeAutomation& operator=(const OfficeAutomation&) = delete;

    // A new spreadsheet document, left open in the office.
    std::unique_ptr<OfficeWorkbook> AddWorkbook();
    // The local files of the documents the office holds open.
    QStringList OpenDocumentFiles();
    // Tells the office to end (the connection ends with it).
    void Quit();

private:
    struct Impl;
    explicit OfficeAutomation(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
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

private:
    friend class OfficeAutomation;
    struct Impl;
    explicit OfficeWorkbook(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

} // namespace tabrix
