// The transfer of one sheet into grid data, by what it carries.
#include "import/SheetTransfer.h"

#include "import/GridExcelIO.h"

#include "cells/UXlNumberFormat.h"
#include "cells/UXlPreparedFormat.h"
#include "workbook/UXlsFile.h"

#include "core/Exception.h"
#include "grid/SheetSizing.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <unordered_map>

namespace xls {

namespace {

constexpr double ColumnUnitsPerPixel = 256.0 / 7.0; // 36.571428571...
constexpr double TwipsPerPixel = 15.0;

quint32 toPaletteValue(const QColor& Color)
{
    return quint32(Color.red()) | (quint32(Color.green()) << 8) | (quint32(Color.blue()) << 16);
}

// What a cell format gives the grid, worked out once per format index.
struct TCellLook {
    TXlFormat Format;
    QColor FontColor;
    quint32 FontPaletteValue = 0; // FontColor as a palette entry holds it
    QColor Background;
    int FontSize = 0;
    platform::TFontStyles FontStyle = 0;
    int Rotation = 0;
    // The number format prepared for writing numbers straight into the
    // row's texts; null for General and for formats left to FormatCellValue.
    std::unique_ptr<TPreparedNumberFormat> Numbers;
};

} // namespace

// The looks of the cell formats, each worked out once.
class TCellLooks {
public:
    TCellLooks(TExcelFile& Workbook, double z, const platform::FormatSettings& Settings)
        : FWorkbook(Workbook)
        , FZoom(z)
        , FSettings(Settings)
    {
    }

    const TCellLook& Get(int Index)
    {
        if (Index >= 0 && size_t(Index) < FLooks.size() && FLooks[size_t(Index)])
            return *FLooks[size_t(Index)];
        return Add(Index);
    }

private:
    [[gnu::noinline]] const TCellLook& Add(int Index)
    {
        if (Index < 0)
            Index = 0;
        if (size_t(Index) >= FLooks.size())
            FLooks.resize(size_t(Index) + 1);
        std::unique_ptr<TCellLook>& slot = FLooks[size_t(Index)];
        if (!slot)
            slot = std::make_unique<TCellLook>(Make(Index));
        return *slot;
    }

    TCellLook Make(int Index)
    {
        TCellLook look;
        look.Format = FWorkbook.GetFormatList(Index);
        const TXlFont& font = look.Format.Font;
        look.FontColor = IsPaletteIndex(font.ColorIndex) ? PaletteQColor(FWorkbook.GetColorPalette(font.ColorIndex))
                                                         : QColor(Qt::black);
        look.FontPaletteValue = toPaletteValue(look.FontColor);
        look.FontSize = int(font.Size20 / 20.0 * FZoom);
        if (font.Style.Contains(TXlFontStyle::flsBold))
            look.FontStyle |= platform::fsBold;
        if (font.Style.Contains(TXlFontStyle::flsItalic))
            look.FontStyle |= platform::fsItalic;
        if (font.Style.Contains(TXlFontStyle::flsStrikeOut))
            look.FontStyle |= platform::fsStrikeOut;
        if (font.Underline != TXlUnderline::fu_None)
            look.FontStyle |= platform::fsUnderline;
        look.Background = TGridExcelIO::CellBackgroundColor(FWorkbook, look.Format);
        const int rotation = look.Format.Rotation;
        if (rotation >= 1 && rotation <= 90)
            look.Rotation = rotation;
        else if (rotation >= 91 && rotation <= 180)
            look.Rotation = 90 - rotation;
        look.Numbers = TPreparedNumberFormat::Prepare(look.Format.Format, FSettings);
        return look;
    }

    TExcelFile& FWorkbook;
    double FZoom;
    const platform::FormatSettings& FSettings;
    std::vector<std::unique_ptr<TCellLook>> FLooks;
};

namespace {

// ValueType: the QMetaType id of the cell's value.
platform::TAlignment cellAlignment(THXlAlignment Alignment, int ValueType)
{
    switch (Alignment) {
    case THXlAlignment::fha_left: return platform::TAlignment::taLeftJustify;
    case THXlAlignment::fha_center: return platform::TAlignment::taCenter;
    case THXlAlignment::fha_right: return platform::TAlignment::taRightJustify;
    default: break;
    }
    if (ValueType == QMetaType::Bool)
        return platform::TAlignment::taCenter;
    if (ValueType == QMetaType::QString)
        return platform::TAlignment::taLeftJustify;
    return platform::TAlignment::taRightJustify;
}

// Appends the text with every line break as CR LF.
void appendWithCrLf(std::u16string& Out, const QString& Text)
{
    const auto* chars = reinterpret_cast<const char16_t*>(Text.utf16());
    const qsizetype size = Text.size();
    const auto isBreak = [](char16_t c) { return c == u'\r' || c == u'\n'; };
    const qsizetype first = std::find_if(chars, chars + size, isBreak) - chars;
    Out.append(chars, std::size_t(first));
    for (qsizetype i = first; i < size; ++i) {
        const char16_t c = chars[i];
        if (isBreak(c)) {
            Out += u"\r\n";
            if (c == u'\r' && i + 1 < size && chars[i + 1] == u'\n')
                ++i;
        } else {
            Out += c;
        }
    }
}

// What a grid row means for its cells' properties.
struct TCellRow {
    bool Fixed = false; // the cell at hand is a fixed one (it starts without the sheet's cell defaults)
    bool RowColored = false;
    bool RowFontColored = false;
};

// The properties the import sets on a cell: only those that differ from
// what the cell shows without them, or all of them when the grid was not
// cleared.
struct TCellChanges {
    bool Properties;
    bool SetAll;
    bool ReadOnly;
    QString DefaultFontName;
    int DefaultFontSize;
    platform::TAlignment DefaultAlignment;

    // True when anything was set.
    bool Apply(platform::TCellProperties& Cell, const TCellLook& Look, platform::TAlignment Alignment, quint32 Color,
        const TCellRow& Row) const
    {
        bool changed = false;
        if (ReadOnly) {
            Cell.readOnly = Look.Format.Locked;
            changed = true;
        }
        if (!Properties)
            return changed;
        if (SetAll || Look.FontSize != DefaultFontSize) {
            Cell.fontSize = Look.FontSize;
            changed = true;
        }
        if (SetAll || Look.Format.Font.Name != DefaultFontName) {
            Cell.fontName = Look.Format.Font.Name;
            changed = true;
        }
        if (Look.FontStyle != 0) {
            Cell.fontStyle = Look.FontStyle;
            changed = true;
        }
        if (SetAll || Row.RowColored || Look.Background != QColor(Qt::white)) {
            Cell.color = Look.Background;
            changed = true;
        }
        if (Look.Rotation != 0) {
            Cell.rotation = Look.Rotation;
            changed = true;
        }
        if (SetAll || Alignment != DefaultAlignment) {
            Cell.alignment = Alignment;
            changed = true;
        }
        const QColor shown = PaletteQColor(Color);
        if (SetAll || Row.RowFontColored || shown != QColor(Qt::black)) {
            Cell.fontColor = shown;
            changed = true;
        }
        return changed;
    }
};

// The property sets of the cells that start without properties of their
// own: worked out once per distinct format, alignment, colour and row kind,
// held in the sheet while it fills and given to each cell by handle.
class TCellPropertySets {
public:
    TCellPropertySets(
        platform::GridSheet& Sheet, const TCellChanges& Changes, const platform::TCellProperties& Defaults)
        : FSheet(Sheet)
        , FChanges(Changes)
        , FDefaults(Defaults)
    {
    }
    ~TCellPropertySets()
    {
        for (const auto& [key, handle] : FHeld)
            FSheet.releaseProperties(handle);
    }
    TCellPropertySets(const TCellPropertySets&) = delete;
    TCellPropertySets& operator=(const TCellPropertySets&) = delete;

    platform::CellPropertyStore::Handle Get(
        int FormatIndex, const TCellLook& Look, platform::TAlignment Alignment, quint32 Color, const TCellRow& Row)
    {
        const std::uint64_t key = (std::uint64_t(std::uint32_t(FormatIndex)) << 32)
            | (std::uint64_t(Color & 0xFFFFFF) << 8) | (std::uint64_t(Alignment) << 4) | (Row.Fixed ? 4 : 0)
            | (Row.RowColored ? 2 : 0) | (Row.RowFontColored ? 1 : 0);
        // The last sets looked up, by key: the columns of a sheet mostly
        // keep to a few formats each.
        TRecent& recent = FRecent[std::size_t(((key ^ (key >> 29)) * 0x9E3779B97F4A7C15ull) >> 58)];
        if (recent.Key == key)
            return recent.Handle;
        auto it = FHeld.find(key);
        if (it == FHeld.end()) {
            platform::TCellProperties cell = Row.Fixed ? platform::TCellProperties{} : FDefaults;
            platform::CellPropertyStore::Handle handle = platform::CellPropertyStore::None;
            if (FChanges.Apply(cell, Look, Alignment, Color, Row))
                handle = FSheet.holdProperties(cell);
            it = FHeld.emplace(key, handle).first;
        }
        recent = {key, it->second};
        return it->second;
    }

    // The properties of cell (Col, Row): set on the cell itself when it has
    // some already (a picture keeps them) or when every property is set;
    // otherwise the handle of the set held for its look (None: the cell
    // keeps none).
    platform::CellPropertyStore::Handle ForCell(int Col, int Row, int FormatIndex, const TCellLook& Look,
        platform::TAlignment Alignment, quint32 Color, TCellRow& RowKind)
    {
        RowKind.Fixed = Row < FSheet.fixedRows() || Col < FSheet.fixedCols();
        if (FChanges.SetAll || FSheet.hasProperties(Col, Row)) {
            platform::TCellProperties own = FSheet.properties(Col, Row);
            if (FChanges.Apply(own, Look, Alignment, Color, RowKind))
                FSheet.setProperties(Col, Row, own);
            return platform::CellPropertyStore::None;
        }
        return Get(FormatIndex, Look, Alignment, Color, RowKind);
    }

private:
    platform::GridSheet& FSheet;
    const TCellChanges& FChanges;
    const platform::TCellProperties& FDefaults;
    std::unordered_map<std::uint64_t, platform::CellPropertyStore::Handle> FHeld;
    struct TRecent {
        std::uint64_t Key = ~std::uint64_t(0);
        platform::CellPropertyStore::Handle Handle = platform::CellPropertyStore::None;
    };
    std::array<TRecent, 64> FRecent{};
};

// A cell's value as the grid shows it, with cell properties imported: a
// formula's text in place of its value where formulas are wanted (a cell of
// an array formula or a data table keeps its cached value), and the
// alignment its format gives, or its value's type before the formula.
platform::TAlignment shownValue(
    TExcelFile& Workbook, const TASGIOOptions& Options, TXlsCellValue& Cell, int Row, int Col, const TXlFormat& Format)
{
    QVariant& value = Cell.Value; // in place: the next row's values replace it
    const platform::TAlignment alignment = cellAlignment(Format.HAlignment, value.typeId());
    if (Options.ImportFormulas && Cell.IsFormula) {
        try {
            const QString formula = Workbook.GetCellFormula(Row, Col);
            if (formula.startsWith(u'='))
                value = formula;
        } catch (const platform::Exception&) {
            // A formula whose text cannot be written shows its cached value.
        }
    }
    return alignment;
}

// The texts of a row's cells, each value rendered through its number
// format, which may name the colour it shows in. A number or a text under
// General (most cells of a data sheet), and a number under a prepared
// format, are written straight into the row's texts.
class TRowTexts {
public:
    TRowTexts(bool Shown, bool Dates1904, const platform::FormatSettings* Settings)
        : FShown(Shown)
        , FDates1904(Dates1904)
        , FSettings(Settings)
    {
    }

    void Clear()
    {
        FChars.clear();
        FEnds.clear();
    }

    // Adds the value's text when texts are shown; Color takes the colour
    // its format names, whether they are or not.
    void Append(const QVariant& Value, const TCellLook& Look, quint32& Color)
    {
        const int type = Value.typeId();
        const bool general = Look.Format.Format.isEmpty();
        const bool generalNumber = general && type == QMetaType::Double;
        const QString* generalText
            = general && type == QMetaType::QString ? static_cast<const QString*>(Value.constData()) : nullptr;
        bool preparedNumber = false;
        if (Look.Numbers && type == QMetaType::Double) {
            std::u16string& target = FShown ? FChars : FUnshown;
            preparedNumber
                = Look.Numbers->AppendNumber(*static_cast<const double*>(Value.constData()), FDates1904, target, Color);
            FUnshown.clear();
        }
        if (!generalNumber && !generalText && !preparedNumber)
            FormatCellValue(Value, Look.Format.Format, FDates1904, FText, FSettings, Color, FFormats);
        if (!FShown)
            return;
        if (generalNumber)
            AppendGeneralNumber(*static_cast<const double*>(Value.constData()), FSettings, FChars);
        else if (!preparedNumber) // a prepared number is written already
            appendWithCrLf(FChars, generalText ? *generalText : FText);
        FEnds.push_back(std::uint32_t(FChars.size()));
    }

    // The row's texts into the sheet, from FirstCol on.
    void SetRow(platform::GridSheet& Sheet, int Row, int FirstCol) const
    {
        if (!FEnds.empty())
            Sheet.setRowCells(Row, FirstCol, FChars, FEnds);
    }

private:
    const bool FShown;
    const bool FDates1904;
    const platform::FormatSettings* FSettings;
    TNumberFormatCache FFormats; // each format parsed once per sheet
    std::u16string FChars;
    std::vector<std::uint32_t> FEnds;
    QString FText;
    std::u16string FUnshown; // a prepared number's text when only its colour is wanted
};

// What cells without properties of their own show (Defaults, set on the
// sheet), and what the cells then store of their own.
TCellChanges cellChanges(TCellLooks& Looks, TExcelFile& Workbook, platform::GridSheet& Sheet,
    const platform::GridSettings& Settings, const TASGIOOptions& Options, platform::TCellProperties& Defaults)
{
    // The look of the workbook's default format (font, numbers to the right)
    // becomes what cells without properties of their own show; only the
    // properties that differ from it are stored per cell, so a large sheet
    // costs no entry per cell. When the grid is not cleared first, every
    // property is set, as a cell may hold an older one.
    const bool properties = Options.ImportCellProperties;
    const bool setAll = !Options.ImportClearCells;
    if (properties && !setAll) {
        const TCellLook& common = Looks.Get(Workbook.DefaultFormatId());
        Defaults.fontName = common.Format.Font.Name;
        Defaults.fontSize = common.FontSize;
        Defaults.alignment = platform::TAlignment::taRightJustify;
        Sheet.setCellDefaults(Defaults);
    }
    return TCellChanges{properties, setAll, Options.ImportLockedCellsAsReadonly,
        Defaults.fontName.isEmpty() ? Settings.font.family() : Defaults.fontName,
        Defaults.fontSize > 0 ? Defaults.fontSize : Settings.font.pointSize(),
        Defaults.alignment.value_or(platform::TAlignment::taLeftJustify)};
}

} // namespace

TSheetTransfer::~TSheetTransfer() = default;

int TSheetTransfer::GridRow(int r) const { return FIO.GridStartRow + r - FIO.XlsStartRow; }

int TSheetTransfer::GridCol(int c) const { return FIO.GridStartCol + c - FIO.XlsStartCol; }

TSheetTransfer::TSheetTransfer(
    const TGridExcelIO& IO, TExcelFile& Workbook, platform::GridSheet& Sheet, platform::GridSettings& Settings)
    : FIO(IO)
    , FOptions(IO.Options())
    , FWorkbook(Workbook)
    , FSheet(Sheet)
    , FSettings(Settings)
    , FZoom((IO.ZoomSaved ? Workbook.SheetZoom() : IO.Zoom) / 100.0)
    , FMaxRow(Workbook.MaxRow())
    , FMaxCol(Workbook.MaxCol())
    , FLooks(std::make_unique<TCellLooks>(
          Workbook, FZoom, IO.FormatSettings ? *IO.FormatSettings : DefaultFormatSettings()))
{
}

void TSheetTransfer::ImportPrintOrientation()
{
    const quint8 flags = FWorkbook.PrintOptions();
    if (!(flags & 4))
        FSettings.print.Orientation
            = (flags & 2) ? platform::TPrintOrientation::poPortrait : platform::TPrintOrientation::poLandscape;
}

void TSheetTransfer::GrowToSheet()
{
    const int rows = FMaxRow + FIO.GridStartRow + FSettings.fixedFooters - FIO.XlsStartRow + 1;
    if (FSheet.rowCount() < rows && FIO.XlsEndRow == -1)
        FSheet.setRowCount(rows);
    const int cols = FMaxCol + FIO.GridStartCol - FIO.XlsStartCol + 1;
    if (FSheet.colCount() < cols && FIO.XlsEndCol == -1)
        FSheet.setColCount(cols);
}

void TSheetTransfer::ImportDefaultSizes()
{
    const QPoint offset = FSettings.xyOffset;
    FSheet.setDefaultRowHeight(int(std::lround(FWorkbook.DefaultRowHeight() / TwipsPerPixel * FZoom)) + offset.y());
    FSheet.setDefaultColWidth(int(std::lround(FWorkbook.DefaultColWidth() / ColumnUnitsPerPixel * FZoom)) + offset.x());
}

void TSheetTransfer::FindRange()
{
    FLastRow = std::min(FMaxRow, FSheet.rowCount() + FIO.XlsStartRow - FIO.GridStartRow - 1);
    FLastCol = std::min(FMaxCol, FSheet.colCount() + FIO.XlsStartCol - FIO.GridStartCol - 1);
    if (FIO.XlsStartRow < FIO.XlsEndRow) {
        FLastRow = FIO.XlsEndRow;
        if (FIO.AutoResizeGrid && FSheet.rowCount() < GridRow(FLastRow) + 1)
            FSheet.setRowCount(GridRow(FLastRow) + 1);
    }
    if (FIO.XlsStartCol < FIO.XlsEndCol) {
        FLastCol = FIO.XlsEndCol;
        if (FIO.AutoResizeGrid && FSheet.colCount() < GridCol(FLastCol) + 1)
            FSheet.setColCount(GridCol(FLastCol) + 1);
    }
    // Never beyond the grid, whatever the ranges asked for.
    FLastRow = std::min(FLastRow, FSheet.rowCount() + FIO.XlsStartRow - FIO.GridStartRow - 1);
    FLastCol = std::min(FLastCol, FSheet.colCount() + FIO.XlsStartCol - FIO.GridStartCol - 1);
}

void TSheetTransfer::ImportRowHeights()
{
    const double dpi = FSettings.dpiScaleFactor();
    for (int r = FIO.XlsStartRow; r <= FLastRow; ++r) {
        const int gr = GridRow(r);
        // A row as high as it is already needs no height of its own
        // (which the view would size one by one).
        const int height
            = int(std::lround(FWorkbook.GetRowHeight(r) / TwipsPerPixel * FZoom * dpi)) + FSettings.xyOffset.y();
        if (height != platform::ShownRowHeight(FSheet, FSettings, gr))
            FSheet.setRowHeight(gr, height);
    }
}

void TSheetTransfer::ImportRowColors()
{
    for (int r = FIO.XlsStartRow; r <= FLastRow; ++r) {
        const int rowFormat = FWorkbook.GetRowFormat(r);
        if (rowFormat < 0)
            continue;
        const TCellLook& look = FLooks->Get(rowFormat);
        FSheet.setRowColor(GridRow(r), look.Background);
        if (IsPaletteIndex(look.Format.Font.ColorIndex))
            FSheet.setRowFontColor(GridRow(r), look.FontColor);
    }
}

void TSheetTransfer::ImportColumnWidths()
{
    const double dpi = FSettings.dpiScaleFactor();
    for (int c = FIO.XlsStartCol; c <= FLastCol; ++c)
        FSheet.setColWidth(GridCol(c),
            int(std::lround(FWorkbook.GetColumnWidth(c) / ColumnUnitsPerPixel * FZoom * dpi)) + FSettings.xyOffset.x());
}

void TSheetTransfer::ImportMergedRanges()
{
    for (int r = FIO.XlsStartRow; r <= FLastRow; ++r) {
        if (!FWorkbook.RowHasMergedCells(r))
            continue;
        for (int c = FIO.XlsStartCol; c <= FLastCol; ++c) {
            const TXlsCellRange merged = FWorkbook.GetCellMergedBounds(r, c);
            if (merged.Left == c && merged.Top == r && (merged.Right > c || merged.Bottom > r))
                FSheet.mergeCells(
                    GridCol(c), GridRow(r), merged.Right - merged.Left + 1, merged.Bottom - merged.Top + 1);
        }
    }
}

void TSheetTransfer::ImportOutline()
{
    if (FLastRow < FIO.XlsStartRow)
        return;
    const int first = FIO.XlsStartRow;
    // Each row's level read once for the seven walks.
    std::vector<int> levels(std::size_t(FLastRow - first + 1));
    for (int r = first; r <= FLastRow; ++r)
        levels[std::size_t(r - first)] = FWorkbook.GetRowOutlineLevel(r);
    const auto levelOf = [&](int r) { return levels[std::size_t(r - first)]; };
    for (int level = 1; level <= 7; ++level) {
        int s = first;
        while (s <= FLastRow) {
            if (levelOf(s) != level) {
                ++s;
                continue;
            }
            int e = s + 1;
            while (e <= FLastRow && levelOf(e) >= level)
                ++e;
            FSheet.addNode(GridRow(s) - 1, e - s + 1);
            s = e;
        }
    }
}

void TSheetTransfer::ImportCells()
{
    const bool properties = FOptions.ImportCellProperties;
    platform::TCellProperties defaults;
    const TCellChanges changes = cellChanges(*FLooks, FWorkbook, FSheet, FSettings, FOptions, defaults);
    TCellPropertySets sets(FSheet, changes, defaults);
    TRowTexts texts(FOptions.ImportCellFormats, FWorkbook.Options1904Dates(), FIO.FormatSettings);
    std::vector<platform::CellPropertyStore::Handle> rowSets; // None: the cell is set already or keeps none
    std::vector<TXlsCellValue> rowValues;
    for (int r = FIO.XlsStartRow; r <= FLastRow; ++r) {
        const int gr = GridRow(r);
        TCellRow row{false, FSheet.rowColor(gr).isValid(), FSheet.rowFontColor(gr).isValid()};
        texts.Clear();
        rowSets.clear();
        FWorkbook.GetRowValuesX(r, FIO.XlsStartCol, FLastCol, rowValues);
        for (int c = FIO.XlsStartCol; c <= FLastCol; ++c) {
            TXlsCellValue& cell = rowValues[std::size_t(c - FIO.XlsStartCol)];
            const int formatIndex = TGridExcelIO::FormatIndexOf(FWorkbook, cell.XF, r, c);
            const TCellLook& look = FLooks->Get(formatIndex);
            const platform::TAlignment alignment
                = properties ? shownValue(FWorkbook, FOptions, cell, r, c, look.Format) : changes.DefaultAlignment;
            quint32 color = properties ? look.FontPaletteValue : 0;
            texts.Append(cell.Value, look, color);
            rowSets.push_back(sets.ForCell(GridCol(c), gr, formatIndex, look, alignment, color, row));
        }
        FSheet.setRowPropertiesOf(gr, FIO.GridStartCol, rowSets);
        texts.SetRow(FSheet, gr, FIO.GridStartCol);
    }
}

} // namespace xls
