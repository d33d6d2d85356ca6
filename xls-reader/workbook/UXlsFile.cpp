/*
 * Exposes a loaded workbook through the 1-based spreadsheet interface. Each reader converts its
 * row and column arguments to 0-based before asking the active worksheet, and converts results
 * back where they are positions. Connect must come before any read, because Loaded raises an error
 * when there is no workbook. OpenFile opens the file and passes it to OpenWorkbookStream, which
 * loads the "Workbook" stream and then records the selected sheet, 1-based, in FActiveSheet. When
 * the active section is missing or is not a worksheet, the readers return fixed defaults.
 */
#include "workbook/UXlsFile.h"
#include "drawing/UXlsPictures.h"

#include "workbook/UExcelRecords.h"
#include "storage/UOle2Impl.h"
#include "base/XlsBytes.h"
#include "base/XlsMessages.h"
#include "drawing/UXlsEscher.h"
#include "drawing/UXlsNotes.h"

#include <QFile>
#include <algorithm>
#include <cmath>
#include <new>

namespace xls {

namespace {

// A file opened for reading whose size is taken once: the container reader
// asks for it at every sector, and asking the file system each time costs
// more than reading the sector.
class TReadOnlyFile : public QFile {
public:
    using QFile::QFile;
    bool open(OpenMode mode) override
    {
        const bool opened = QFile::open(mode);
        // A failed open caches 0, so size() never asks the file system again.
        FSize = opened ? QFile::size() : 0;
        return opened;
    }
    qint64 size() const override { return FSize; }

private:
    qint64 FSize = 0;
};

} // namespace

TXLSFile::TXLSFile(QObject* aAdapter, bool aAllowOverwritingFiles)
    : FAdapter(aAdapter)
    , AllowOverwritingFiles(aAllowOverwritingFiles)
{
}

TXLSFile::~TXLSFile() = default;

void TXLSFile::Connect() { FWorkbook = std::make_unique<TWorkbook>(); }

void TXLSFile::Disconnect() { FWorkbook.reset(); }

TWorkbook& TXLSFile::Loaded() const
{
    if (!FWorkbook)
        XlsRaise(msg::ErrInternal, TXlsErrorKind::Internal); // used before Connect
    return *FWorkbook;
}

void TXLSFile::OpenFile(const QString& FileName)
{
    // Read only; other programs may keep the file open meanwhile. The file
    // is closed when this returns, loaded or not.
    TReadOnlyFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        XlsRaise(QStringLiteral("Cannot open file \"%1\". %2").arg(FileName, file.errorString()),
            TXlsErrorKind::Invalid, {.File = FileName});
    try {
        OpenWorkbookStream(&file, FileName);
    } catch (EExcelException& e) {
        // Attaches the file name to errors raised deeper down that do not carry one, then rethrows
        // the same exception.
        e.SetFileIfUnknown(FileName);
        throw;
    }
}

void TXLSFile::OpenWorkbookStream(QIODevice* Stream, const QString& FileName)
{
    TWorkbook& workbook = Loaded();
    try {
        TOle2File container(Stream, FileName);
        container.SelectStream(QStringLiteral("Workbook"));
        workbook.LoadFromStream(container);
        // Every other stream's chain is checked as a save would walk it: a
        // broken one fails the open even though the workbook itself read.
        container.PrepareForWrite(QStringLiteral("Workbook"));
    } catch (const std::bad_alloc&) {
        // More than this machine can hold (or a file made to ask for it):
        // what was loaded is freed and the file is refused like a damaged one.
        FWorkbook.reset();
        // The old model is freed before the new, empty one is allocated, so the two are never held
        // at once.
        FWorkbook = std::make_unique<TWorkbook>();
        XlsRaise(msg::ErrExcelInvalid);
    }
    // Converts the workbook's 0-based selection to the 1-based index that the readers use: sheet 0
    // becomes 1.
    FActiveSheet = workbook.ActiveSheet() + 1;
}

// ---- Sheets ----------------------------------------------------------------

int TXLSFile::SheetCount() const { return Loaded().Globals().SheetCount(); }

QString TXLSFile::ActiveSheetName() const
{
    const TWorkbookGlobals& globals = Loaded().Globals();
    // The valid range is 1 to SheetCount, because FActiveSheet can be set freely through
    // SetActiveSheet.
    if (FActiveSheet < 1 || FActiveSheet > globals.SheetCount())
        XlsRaise(msg::ErrArgumentOutOfRange, TXlsErrorKind::OutOfRange);
    return globals.GetSheetName(FActiveSheet - 1);
}

// This changes only the workbook's own selection; the readers here follow FActiveSheet, which is
// set through SetActiveSheet.
void TXLSFile::SelectSheet(int SheetNo) { Loaded().SetActiveSheet(SheetNo - 1); }

TSheet* TXLSFile::ActiveSection() const
{
    const TWorkbook& workbook = Loaded();
    const int index = FActiveSheet - 1;
    // The stream may hold fewer sheets than the workbook lists: such a
    // sheet reads as one that is no worksheet.
    return index >= 0 && index < workbook.Sheets().Count() ? workbook.Sheets()[index] : nullptr;
}

TWorkSheet* TXLSFile::ActiveWorkSheet() const
{
    TSheet* section = ActiveSection();
    return section ? section->AsWorkSheet() : nullptr;
}

// ---- Cells ----------------------------------------------------------------

QVariant TXLSFile::GetCellValue(int aRow, int aCol) { return GetCellData(aRow, aCol - FirstColumn - 1); }

QVariant TXLSFile::GetCellData(int aRow, int aColOffset)
{
    TWorkSheet* sheet = ActiveWorkSheet();
    if (!sheet)
        return QVariant();
    // GetCellValue subtracts FirstColumn and this adds it back, so both paths reach the 0-based
    // column aCol - 1.
    return sheet->Cells().CellList().GetValue(aRow - 1, aColOffset + FirstColumn).Value;
}

QString TXLSFile::GetCellFormula(int aRow, int aCol)
{
    TWorkSheet* sheet = ActiveWorkSheet();
    return sheet ? sheet->Cells().CellList().GetFormula(aRow - 1, aCol - 1) : QString();
}

void TXLSFile::GetRowValuesX(int aRow, int aFirstCol, int aLastCol, std::vector<TXlsCellValue>& Values)
{
    TWorkSheet* sheet = ActiveWorkSheet();
    if (sheet)
        sheet->Cells().CellList().GetRowValues(aRow - 1, aFirstCol - 1, aLastCol - 1, Values);
    else
        Values.assign(std::size_t(std::max(0, aLastCol - aFirstCol + 1)), TXlsCellValue{});
}

int TXLSFile::GetCellFormat(int aRow, int aCol)
{
    TWorkSheet* sheet = ActiveWorkSheet();
    return sheet ? sheet->Cells().CellList().GetValue(aRow - 1, aCol - 1).XF : -1;
}

TXlsCellRange TXLSFile::GetCellMergedBounds(int aRow, int aCol)
{
    TWorkSheet* sheet = ActiveWorkSheet();
    if (!sheet)
        return TXlsCellRange{};
    TXlsCellRange bounds = sheet->CellMergedBounds(aRow - 1, aCol - 1);
    // Converts back to 1-based. With no worksheet, the default range is returned unshifted.
    return TXlsCellRange{bounds.Left + 1, bounds.Top + 1, bounds.Right + 1, bounds.Bottom + 1};
}

bool TXLSFile::RowHasMergedCells(int aRow)
{
    TWorkSheet* sheet = ActiveWorkSheet();
    return sheet && sheet->RowHasMergedCells(aRow - 1);
}

int TXLSFile::MaxRow() const
{
    const TWorkSheet* sheet = ActiveWorkSheet();
    return sheet ? sheet->Cells().RowList().Count() : 0;
}

int TXLSFile::MaxCol() const
{
    const TWorkSheet* sheet = ActiveWorkSheet();
    if (!sheet)
        return 0;
    const TCellList& cells = sheet->Cells().CellList();
    int result = 0;
    cells.ForEachRow([&result](int, const TCellRowList& row) {
        if (row.Count() > 0)
            result = std::max(result, row[row.Count() - 1].Col + 1);
    });
    return result;
}

bool TXLSFile::IsEmptyRow(int aRow) const
{
    const TWorkSheet* sheet = ActiveWorkSheet();
    if (!sheet)
        return true;
    const int row = aRow - 1;
    // A row counts as filled only when it lies within the cell list and the row list holds a
    // record for it.
    return !(row >= 0 && row < sheet->Cells().CellList().Count() && sheet->Cells().RowList().HasRow(row));
}

// ---- Sizes and formats of rows and columns ----------------------------------------------------------------

int TXLSFile::GetColumnWidth(int aCol)
{
    TWorkSheet* sheet = ActiveWorkSheet();
    return sheet ? sheet->GetColWidth(aCol - 1) : 0;
}

int TXLSFile::GetColumnWidthHiddenIsZero(int aCol)
{
    TWorkSheet* sheet = ActiveWorkSheet();
    return sheet ? sheet->GetColWidth(aCol - 1, true) : 0;
}

int TXLSFile::GetRowHeight(int aRow)
{
    TWorkSheet* sheet = ActiveWorkSheet();
    return sheet ? sheet->GetRowHeight(aRow - 1) : 0;
}

int TXLSFile::DefaultColWidth() const
{
    const TWorkSheet* sheet = ActiveWorkSheet();
    // Fallback values when there is no worksheet: width 10, height 255, zoom 100.
    return sheet ? sheet->DefColWidth() : 10;
}

int TXLSFile::DefaultRowHeight() const
{
    const TWorkSheet* sheet = ActiveWorkSheet();
    return sheet ? sheet->DefRowHeight() : 255;
}

int TXLSFile::GetColumnFormat(int aColumn)
{
    TWorkSheet* sheet = ActiveWorkSheet();
    return sheet ? sheet->GetColFormat(aColumn - 1) : -1;
}

int TXLSFile::GetRowFormat(int aRow)
{
    TWorkSheet* sheet = ActiveWorkSheet();
    return sheet ? sheet->GetRowFormat(aRow - 1) : 0;
}

int TXLSFile::GetRowOutlineLevel(int aRow)
{
    TWorkSheet* sheet = ActiveWorkSheet();
    return sheet ? sheet->GetRowOutlineLevel(aRow - 1) : 0;
}

int TXLSFile::SheetZoom() const
{
    const TSheet* section = ActiveSection();
    return section ? section->SheetZoom() : 100;
}

quint8 TXLSFile::PrintOptions() const
{
    const TWorkSheet* sheet = ActiveWorkSheet();
    // Only the low byte of the sheet's print options is returned.
    return sheet ? quint8(sheet->PrintOptions() & 0xFF) : 0;
}

// ---- Workbook-wide ----------------------------------------------------------------

quint32 TXLSFile::GetColorPalette(TColorPaletteRange Index) const
{
    return Loaded().Globals().GetColorPalette(Index - 1);
}

TXlFormat TXLSFile::GetFormatList(int index)
{
    TWorkbookGlobals& globals = Loaded().Globals();
    TXFRecordList& xf = globals.XF();
    if (xf.Count() == 0)
        return TXlFormat{}; // a workbook without formats
    // An index outside the list falls back to XF 0. With no formats at all, a default TXlFormat is
    // returned.
    if (index < 0 || index >= xf.Count())
        index = 0;
    return xf.GetItems(index)->XlFormat(
        globals.Fonts(), globals.Formats(), FFormatSettings ? *FFormatSettings : DefaultFormatSettings());
}

bool TXLSFile::Options1904Dates() const { return Loaded().Globals().Is1904(); }

// ---- Comments and pictures ----------------------------------------------------------------

namespace {

const TNoteRecord* noteAt(const TWorkSheet* Sheet, int Row, int aPos)
{
    // Row is 1-based and aPos 0-based; out-of-range positions give null instead of raising.
    const TNoteRecordList* notes = Sheet ? Sheet->Notes().Row(Row - 1) : nullptr;
    if (!notes || aPos < 0 || aPos >= notes->Count())
        return nullptr;
    return notes->GetItems(aPos);
}

} // namespace

int TXLSFile::GetCommentsCount(int Row)
{
    const TWorkSheet* sheet = ActiveWorkSheet();
    const TNoteRecordList* notes = sheet ? sheet->Notes().Row(Row - 1) : nullptr;
    return notes ? notes->Count() : 0;
}

QString TXLSFile::GetCommentText(int Row, int aPos)
{
    const TNoteRecord* note = noteAt(ActiveWorkSheet(), Row, aPos);
    return note ? note->GetText() : QString();
}

int TXLSFile::GetCommentColumn(int Row, int aPos)
{
    const TNoteRecord* note = noteAt(ActiveWorkSheet(), Row, aPos);
    // The column is 1-based; 1 is returned when there is no such note.
    return note ? note->Column() + 1 : 1;
}

int TXLSFile::GetPicturesCount(int Row)
{
    const TWorkSheet* sheet = ActiveWorkSheet();
    // Pictures are counted over the whole sheet, so only a Row below 1 gets the count and every
    // real row gets 0.
    return sheet && Row < 1 ? sheet->Drawing().DrawingCount() : 0;
}

void TXLSFile::GetPicture(int Row, int aPos, QByteArray* Pic, TXlsImgTypes& PicType, TClientAnchor& Anchor)
{
    Q_UNUSED(Row); // pictures are counted over the whole sheet
    const TWorkSheet* sheet = ActiveWorkSheet();
    if (!sheet) {
        Anchor = {};
        return;
    }
    // Pic may be null, in which case only the anchor is filled. The anchor's columns and rows are
    // then made 1-based.
    if (Pic)
        sheet->Drawing().GetDrawingFromStream(aPos, *Pic, PicType);
    Anchor = sheet->Drawing().GetAnchor(aPos);
    ++Anchor.Col1;
    ++Anchor.Col2;
    ++Anchor.Row1;
    ++Anchor.Row2;
}

// ---- Routines ----------------------------------------------------------------

void GetAnchorPixelSize(TExcelFile& File, const TClientAnchor& Anchor, int& Width, int& Height)
{
    // A width of 2560 column units is 70 pixels; a row height is divided by 15.
    const long double columnUnitsPerPixel = 256.0L / 7.0L;
    const auto columnWidth = [&File, columnUnitsPerPixel](int c) {
        return static_cast<long double>(File.GetColumnWidthHiddenIsZero(c)) / columnUnitsPerPixel;
    };
    const auto rowHeight = [&File](int r) {
        // An empty row uses the default height, and hidden columns count as width 0.
        return static_cast<long double>(File.IsEmptyRow(r) ? File.DefaultRowHeight() : File.GetRowHeight(r)) / 15.0L;
    };

    long double w = 0;
    for (int c = Anchor.Col1; c < Anchor.Col2; ++c)
        w += columnWidth(c);
    // Dx is measured in 1024ths of a column's width and Dy in 255ths of a row's height. For
    // example, Col1=1 and Col2=2, each 70 px wide, with Dx1=512 and Dx2=256: 70 - 35 + 17.5 =
    // 52.5, which rounds to 52.
    w += -columnWidth(Anchor.Col1) * Anchor.Dx1 / 1024.0L + columnWidth(Anchor.Col2) * Anchor.Dx2 / 1024.0L;

    long double h = 0;
    for (int r = Anchor.Row1; r < Anchor.Row2; ++r)
        h += rowHeight(r);
    h += -rowHeight(Anchor.Row1) * Anchor.Dy1 / 255.0L + rowHeight(Anchor.Row2) * Anchor.Dy2 / 255.0L;

    // Halves go to the even neighbour (the default rounding mode).
    Width = int(std::nearbyintl(w));
    Height = int(std::nearbyintl(h));
}

} // namespace xls
