/*
 * Turns each record id read from a workbook stream into its record object, and reads a record
 * together with the records that belong to it. CreateRecord looks the id up in kFactory through a
 * direct index. ReadNextRecord reads one body, builds its object, moves to the next header and
 * hands that header to AttachFollowingRecords. AttachFollowingRecords calls ReadNextRecord again
 * for a nested ARRAY, TABLE or HLINKTOOLTIP, so each call leaves RecordHeader at the first record
 * that is not attached. TRecordFactory passes the same reading on to the layers below.
 */
#include "workbook/URecordFactory.h"
#include "text/UXlsStringRecords.h"

#include "storage/UOle2Impl.h"
#include "cells/UXlsCellRecords.h"
#include "records/UXlsChart.h"
#include "cells/UXlsColInfo.h"
#include "records/UXlsCondFmt.h"
#include "drawing/UXlsEscher.h"
#include "formulas/UXlsFormula.h"
#include "records/UXlsHyperLink.h"
#include "drawing/UXlsNotes.h"
#include "records/UXlsOtherRecords.h"
#include "records/UXlsPageBreaks.h"
#include "cells/UXlsPalette.h"
#include "formulas/UXlsReferences.h"
#include "text/UXlsSST.h"
#include "text/UXlsStrings.h"
#include "cells/UXlsXF.h"
#include "base/XlsMessages.h"
#include "workbook/UXlsSheet.h"

#include <array>

// The record factory and the reading of one record with what belongs to it.
// They live here, above every layer that defines a record class; the layers
// under this one read records through the record source that the loaders
// of this layer hand them.

namespace xls {

// ---- Factory ----------------------------------------------------------------

namespace {

// Every creator in kFactory has this one signature, so a single function pointer type serves all
// record classes.
template <typename T> std::unique_ptr<TBaseRecord> make(quint16 id, TRecordData data, quint16 size)
{
    return std::make_unique<T>(id, std::move(data), size);
}

// One entry per id; several ids may share a class, as the four margins and the two centring
// records do. FILEPASS has no creator, so CreateRecord refuses the workbook instead of building a
// record.
constexpr TRecordFactoryEntry kFactory[] = {
    {xlr::FORMULA, make<TFormulaRecord>},
    {xlr::EOF_, make<TEOFRecord>},
    {xlr::PRECISION, make<TPrecisionRecord>},
    {xlr::REFMODE, make<TRefModeRecord>},
    {xlr::HEADER, make<TPageHeaderRecord>},
    {xlr::FOOTER, make<TPageFooterRecord>},
    {xlr::EXTERNSHEET, make<TExternSheetRecord>},
    {xlr::NAME, make<TNameRecord>},
    {xlr::VERTICALPAGEBREAKS, make<TVPageBreakRecord>},
    {xlr::HORIZONTALPAGEBREAKS, make<THPageBreakRecord>},
    {xlr::NOTE, make<TNoteRecord>},
    {xlr::DATEMODE, make<T1904Record>},
    {xlr::EXTERNNAME, make<TExternNameRecord>},
    {xlr::LEFTMARGIN, make<TMarginRecord>},
    {xlr::RIGHTMARGIN, make<TMarginRecord>},
    {xlr::TOPMARGIN, make<TMarginRecord>},
    {xlr::BOTTOMMARGIN, make<TMarginRecord>},
    {xlr::PRINTGRIDLINES, make<TPrintGridLinesRecord>},
    {xlr::FILEPASS, nullptr},
    {xlr::FONT, make<TFontRecord>},
    {xlr::CONTINUE, make<TContinueRecord>},
    {xlr::WINDOW1, make<TWindow1Record>},
    {xlr::PANE, make<TPaneRecord>},
    {xlr::PLS, make<TPlsRecord>},
    {xlr::DEFCOLWIDTH, make<TDefColWidthRecord>},
    {xlr::XCT, make<TIgnoreRecord>},
    {xlr::CRN, make<TIgnoreRecord>},
    {xlr::OBJ, make<TObjRecord>},
    {xlr::TEMPLATE, make<TTemplateRecord>},
    {xlr::COLINFO, make<TColInfoRecord>},
    {xlr::GUTS, make<TGutsRecord>},
    {xlr::WSBOOL, make<TWsBoolRecord>},
    {xlr::HCENTER, make<TPrintCenteredRecord>},
    {xlr::VCENTER, make<TPrintCenteredRecord>},
    {xlr::BOUNDSHEET, make<TBoundSheetRecord>},
    {xlr::PALETTE, make<TPaletteRecord>},
    {xlr::STANDARDWIDTH, make<TStandardWidthRecord>},
    {xlr::AUTOFILTERINFO, make<TAutoFilterInfoRecord>},
    {xlr::SCL, make<TSCLRecord>},
    {xlr::SETUP, make<TSetupRecord>},
    {xlr::MULRK, make<TMulRKRecord>},
    {xlr::MULBLANK, make<TMulBlankRecord>},
    {xlr::OBPROJ, make<TObProjRecord>},
    {xlr::RSTRING, make<TRStringRecord>},
    {xlr::DBCELL, make<TIgnoreRecord>},
    {xlr::BOOKBOOL, make<TBookBoolRecord>},
    {xlr::XF, make<TXFRecord>},
    {xlr::MERGEDCELLS, make<TCellMergingRecord>},
    {xlr::MSODRAWINGGROUP, make<TDrawingGroupRecord>},
    {xlr::MSODRAWING, make<TDrawingRecord>},
    {xlr::MSODRAWINGSELECTION, make<TIgnoreRecord>},
    {xlr::SST, make<TSSTRecord>},
    {xlr::LABELSST, make<TLabelSSTRecord>},
    {xlr::EXTSST, make<TIgnoreRecord>},
    {xlr::TABID, make<TIgnoreRecord>},
    {xlr::SUPBOOK, make<TSupBookRecord>},
    {xlr::CONDFMT, make<TCondFmtRecord>},
    {xlr::CF, make<TCFRecord>},
    {xlr::DVAL, make<TDValRecord>},
    {xlr::TXO, make<TTXORecord>},
    {xlr::HLINK, make<THLinkRecord>},
    {xlr::CODENAME, make<TCodeNameRecord>},
    {xlr::RECALCID, make<TIgnoreRecord>},
    {xlr::DIMENSIONS, make<TDimensionsRecord>},
    {xlr::BLANK, make<TBlankRecord>},
    {xlr::NUMBER, make<TNumberRecord>},
    {xlr::LABEL, make<TLabelRecord>},
    {xlr::BOOLERR, make<TBoolErrRecord>},
    {xlr::STRING, make<TStringRecord>},
    {xlr::ROW, make<TRowRecord>},
    {xlr::INDEX, make<TIgnoreRecord>},
    {xlr::ARRAY, make<TArrayRecord>},
    {xlr::EXTERNNAME2, make<TExternNameRecord>},
    {xlr::DEFAULTROWHEIGHT, make<TDefRowHeightRecord>},
    {xlr::TABLE, make<TTableRecord>},
    {xlr::WINDOW2, make<TWindow2Record>},
    {xlr::RK, make<TRKRecord>},
    {xlr::STYLE, make<TStyleRecord>},
    {xlr::FORMAT, make<TFormatRecord>},
    {xlr::SHRFMLA, make<TShrFmlaRecord>},
    {xlr::HLINKTOOLTIP, make<TScreenTipRecord>},
    {xlr::BOF, make<TBOFRecord>},
    {xlr::BEGIN, make<TBeginRecord>},
    {xlr::END, make<TEndRecord>},
    {xlr::AI, make<TChartAIRecord>},
    {xlr::FBI, make<TIgnoreRecord>},
};
// Pins the entry count, so adding or removing an id means changing this number as well.
static_assert(std::size(kFactory) == 86);

// Direct lookup by id: one slot per possible id.
const std::array<const TRecordFactoryEntry*, 0x10000>& factoryIndex()
{
    // Built once, on the first call, and kept on the heap: 65536 pointer slots, all null except
    // the ids in kFactory. If an id appeared twice, the later entry would own its slot.
    static const auto index = [] {
        auto table = std::make_unique<std::array<const TRecordFactoryEntry*, 0x10000>>();
        table->fill(nullptr);
        for (const TRecordFactoryEntry& entry : kFactory)
            (*table)[entry.Id] = &entry;
        return table;
    }();
    return *index;
}

// The nested record handed to a FORMULA or HLINK is of the class its id
// selects; anything else would be a factory fault.
template <typename T> std::unique_ptr<T> downcast(std::unique_ptr<TBaseRecord> record)
{
    // The cast is checked before release(), so when the class does not match, the original pointer
    // still owns the record and frees it as the error unwinds.
    T* typed = dynamic_cast<T*>(record.get());
    if (!typed)
        XlsRaise(msg::ErrInternal, TXlsErrorKind::Internal);
    record.release();
    return std::unique_ptr<T>(typed);
}

// FORMULA, SHRFMLA, ARRAY and TABLE are the only records after which a STRING record is accepted.
bool mayPrecedeString(const TBaseRecord* record)
{
    return dynamic_cast<const TFormulaRecord*>(record) || dynamic_cast<const TShrFmlaRecord*>(record)
        || dynamic_cast<const TArrayRecord*>(record) || dynamic_cast<const TTableRecord*>(record);
}

} // namespace

std::span<const TRecordFactoryEntry> RecordFactoryTable() { return kFactory; }

// An id missing from the table still gives a record: a plain TBaseRecord that keeps its body. Only
// a listed id with a null creator (FILEPASS) raises the password error.
std::unique_ptr<TBaseRecord> CreateRecord(quint16 aId, TRecordData aData, quint16 aDataSize)
{
    const TRecordFactoryEntry* entry = factoryIndex()[aId];
    if (!entry)
        return std::make_unique<TBaseRecord>(aId, std::move(aData), aDataSize);
    if (!entry->Create)
        XlsRaise(msg::ErrPasswordProtected, TXlsErrorKind::Protected);
    return entry->Create(aId, std::move(aData), aDataSize);
}

// The body is read before the header moves on, because RecordHeader.Size belongs to this record.
// Records are attached only when AdvanceRecordHeader reports that there is a following header.
std::unique_ptr<TBaseRecord> ReadNextRecord(TOle2File& DataStream, TRecordHeader& RecordHeader)
{
    std::unique_ptr<TBaseRecord> record
        = CreateRecord(RecordHeader.Id, ReadRecordData(DataStream, RecordHeader.Size), RecordHeader.Size);
    if (AdvanceRecordHeader(DataStream, RecordHeader))
        AttachFollowingRecords(DataStream, *record, RecordHeader);
    return record;
}

std::unique_ptr<TBaseRecord> TRecordFactory::ReadNextRecord(TOle2File& DataStream, TRecordHeader& RecordHeader) const
{
    return xls::ReadNextRecord(DataStream, RecordHeader);
}

// Lets the drawing layer build a chart section without depending on the chart classes.
std::unique_ptr<TEmbeddedChart> TRecordFactory::MakeEmbeddedChart() const
{
    return std::make_unique<TXlChart>(nullptr);
}

const TRecordFactory& RecordFactory()
{
    // One instance for the whole program. It holds no state, so every caller can share it.
    static const TRecordFactory factory;
    return factory;
}

void AttachFollowingRecords(TOle2File& DataStream, TBaseRecord& Record, TRecordHeader& RecordHeader)
{
    // The switch looks at the id of the record that follows Record, not at Record's own id.
    switch (RecordHeader.Id) {
    case xlr::CONTINUE:
        // Whatever follows the last continuation is left to the caller.
        LoadContinueRecords(DataStream, Record, RecordHeader);
        break;
    case xlr::TABLE:
        // A TABLE after anything other than a FORMULA stays unread here and comes back to the
        // caller as a record of its own. The nested ReadNextRecord moves RecordHeader past the
        // TABLE and past whatever it attaches in turn.
        if (auto* formula = dynamic_cast<TFormulaRecord*>(&Record))
            formula->SetTableRecord(downcast<TTableRecord>(ReadNextRecord(DataStream, RecordHeader)));
        break;
    case xlr::ARRAY:
        if (auto* formula = dynamic_cast<TFormulaRecord*>(&Record))
            formula->SetArrayRecord(downcast<TArrayRecord>(ReadNextRecord(DataStream, RecordHeader)));
        break;
    case xlr::HLINKTOOLTIP:
        if (auto* link = dynamic_cast<THLinkRecord*>(&Record))
            link->AddToolTip(downcast<TScreenTipRecord>(ReadNextRecord(DataStream, RecordHeader)));
        break;
    // The STRING itself is not read here. The check only rejects it after a record that cannot
    // have a text result, and the caller reads the STRING next.
    case xlr::STRING:
        // A formula's text result may only follow a formula record.
        if (!mayPrecedeString(&Record))
            XlsRaise(msg::ErrExcelInvalid);
        break;
    default: break;
    }
}

} // namespace xls
