#pragma once

// The workbook globals: formats, fonts, shared strings, names, the list of
// sheets, external references and the window and book options, filed from
// the first substream of the workbook stream.

#include "text/UXlsStringRecords.h"
#include "records/UXlsBaseRecordLists.h"
#include "cells/UXlsPalette.h"
#include "formulas/UFormulaContext.h"
#include "formulas/UXlsFormula.h"
#include "formulas/UXlsReferences.h"
#include "text/UXlsSST.h"
#include "workbook/UXlsSections.h"
#include "cells/UXlsXF.h"
#include "workbook/USheetNameList.h"
#include "drawing/UXlsEscher.h"

#include <QString>
#include <memory>
#include <vector>

namespace xls {

// The BOUNDSHEET records and the list of their names. A record is kept as
// its body, the bodies one after the other (one with continuations is kept
// whole): a workbook of very many sheets holds each in little more than
// its bytes.
class TBoundSheetList {
public:
    // Files a BOUNDSHEET record; a name already there fails with "Sheet
    // name already exists: %s" and the record is not filed.
    void Add(std::unique_ptr<TBoundSheetRecord> aRecord);
    void Clear();
    int Count() const { return int(FEntries.size()); }
    QString GetSheetName(int Index) const;
    const TSheetNameList& SheetNames() const { return FSheetNames; }

private:
    struct TEntry {
        quint32 Start; // in FBodies, or the index in FWhole
        quint32 Size;  // Whole: kept whole
    };
    static constexpr quint32 Whole = 0xFFFFFFFF;
    TSheetNameList FSheetNames;
    std::vector<TEntry> FEntries;
    std::vector<quint8> FBodies;
    TBoundSheetRecordList FWhole;
};

class TWorkbookGlobals : public TBaseSection, public TFormulaBook {
public:
    TWorkbookGlobals();
    ~TWorkbookGlobals() override;

    void Clear() override;
    // SST is not used: the globals fill their own table.
    void LoadFromStream(
        TOle2File& DataStream, TRecordHeader& RecordHeader, std::unique_ptr<TBOFRecord> First, TSST* SST) override;

    int SheetCount() const override { return FBoundSheets.Count(); }
    QString GetSheetName(int Index) const override { return FBoundSheets.GetSheetName(Index); }
    int NameCount() const override { return FNames.Count(); }
    QString NameText(int Index) const override;

    // The selected sheet tab (from 0); 0 without a WINDOW1 record.
    int ActiveSheet() const;
    // Selects tab Index in the WINDOW1 record, when there is one.
    void SetActiveSheet(int Index);

    // Palette entry Index (from 0): the PALETTE record's where it holds
    // one, else the standard one.
    quint32 GetColorPalette(int Index) const;
    bool Is1904() const;

    TSST& SST() { return *FSST; }
    TReferences& References() { return FReferences; }
    const TReferences& References() const { return FReferences; }
    TNameRecordList& Names() { return FNames; }
    const TNameRecordList& Names() const { return FNames; }
    TXFRecordList& XF() { return FXF; }
    TFontRecordList& Fonts() { return FFonts; }
    TFormatRecordList& Formats() { return FFormats; }
    const TBaseRecordList& MiscRecords() const { return FMiscRecords; }
    bool HasMacro() const { return FHasMacro; }
    bool IsXltTemplate() const { return FIsXltTemplate; }
    QString CodeName() const { return FCodeName; }
    int PaletteIndex() const { return FPaletteIndex; }
    // The workbook's drawing group (the picture store); never none.
    TDrawingGroup* DrawingGroup() const { return FDrawingGroup.get(); }

private:
    void FileRecord(std::unique_ptr<TBaseRecord> Record);

    std::unique_ptr<TSST> FSST;
    // Tables of earlier loads: sheets loaded before a second globals
    // substream still refer to their strings.
    std::vector<std::unique_ptr<TSST>> FRetiredSST;
    // Likewise the drawing groups, whose pictures those sheets show.
    std::unique_ptr<TDrawingGroup> FDrawingGroup;
    std::vector<std::unique_ptr<TDrawingGroup>> FRetiredDrawingGroups;
    TReferences FReferences;
    TBoundSheetList FBoundSheets;
    TBaseRecordList FMiscRecords;
    TNameRecordList FNames;
    TWindow1Record* FWindow1 = nullptr;
    T1904Record* F1904 = nullptr;
    TBaseRecord* FBookBool = nullptr;
    TBaseRecord* FPrecision = nullptr;
    TXFRecordList FXF;
    TFontRecordList FFonts;
    TFormatRecordList FFormats;
    TPaletteRecord* FPaletteCache = nullptr;
    qint32 FPaletteIndex = 0;
    bool FHasMacro = false;
    bool FIsXltTemplate = false;
    QString FCodeName;
};

} // namespace xls
