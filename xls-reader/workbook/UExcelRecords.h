#pragma once

// The loaded workbook: the globals and the sheet sections of a workbook
// stream, in stream order.

#include "workbook/UXlsSheet.h"
#include "workbook/UXlsSheetList.h"
#include "workbook/UXlsWorkbookGlobals.h"

#include <memory>
#include <vector>

namespace xls {

class TOle2File;

class TWorkbook {
public:
    TWorkbook();
    ~TWorkbook();
    TWorkbook(const TWorkbook&) = delete;
    TWorkbook& operator=(const TWorkbook&) = delete;

    // Loads the stream selected in DataStream, from its start.
    void LoadFromStream(TOle2File& DataStream);
    // Sheet sections of at most Bytes bytes are kept as their bytes once
    // read, and read again when asked for (0: none is); for the loads after.
    void SetSmallSectionBytes(qint64 Bytes) { FSmallSectionBytes = Bytes; }

    TWorkbookGlobals& Globals() { return *FGlobals; }
    const TWorkbookGlobals& Globals() const { return *FGlobals; }
    TSheetList& Sheets() { return FSheets; }
    const TSheetList& Sheets() const { return FSheets; }

    // The selected sheet (from 0).
    int ActiveSheet() const { return FGlobals->ActiveSheet(); }
    // Selects sheet Index: only that section keeps its WINDOW2 selection.
    void SetActiveSheet(int Index);
    bool IsXltTemplate() const { return FGlobals->IsXltTemplate(); }

    // True when section Index is a worksheet.
    bool IsWorksheet(int Index) const;
    TWorkSheet* GetWorkSheets(int Index) const { return static_cast<TWorkSheet*>(FSheets[Index]); }

private:
    // Declared first, freed last: the sheets refer to the globals.
    std::unique_ptr<TWorkbookGlobals> FGlobals;
    TSheetList FSheets;
    qint64 FSmallSectionBytes = TSheetList::DefaultSmallSectionBytes;
};

} // namespace xls
