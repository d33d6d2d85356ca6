#include "import/GridExcelIO.h"

#include "cells/UXlNumberFormat.h"
#include "cells/UXlPreparedFormat.h"
#include "text/UXlMessages.h"
#include "base/XlsMessages.h"
#include "workbook/UXlsFile.h"

#include "grid/TDataGrid.h"
#include "grid/TGridWorkbook.h"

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

bool isPaletteIndex(int Index) { return Index >= ColorPaletteFirst && Index <= ColorPaletteLast; }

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
        look.FontColor = isPaletteIndex(font.ColorIndex) ? PaletteQColor(FWorkbook.GetColorPalette(font.ColorIndex))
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

// Keeps the grid's update bracket closed on every path out.
class TGridUpdate {
public:
    explicit TGridUpdate(platform::TDataGrid& Grid)
        : FGrid(Grid)
    {
        FGrid.BeginUpdate();
    }
    ~TGridUpdate() { FGrid.EndUpdate(); }
    TGridUpdate(const TGridUpdate&) = delete;
    TGridUpdate& operator=(const TGridUpdate&) = delete;

private:
    platform::TDataGrid& FGrid;
};

} // namespace

QColor PaletteQColor(quint32 Color)
{
    return QColor(int(Color & 0xFF), int((Color >> 8) & 0xFF), int((Color >> 16) & 0xFF));
}

TGridExcelIO::TGridExcelIO(QObject* parent)
    : QObject(parent)
{
}

TGridExcelIO::~TGridExcelIO() = default;

void TGridExcelIO::SetDataGrid(platform::TDataGrid* Grid)
{
    FDataGrid = Grid;
    if (Grid)
        FGridWorkbook = nullptr;
}

void TGridExcelIO::SetGridWorkbook(platform::TGridWorkbook* Workbook)
{
    FGridWorkbook = Workbook;
    if (Workbook)
        FDataGrid = nullptr;
}

platform::TDataGrid& TGridExcelIO::Grid() const
{
    platform::TDataGrid* grid = FGridWorkbook ? FGridWorkbook->Grid() : FDataGrid.data();
    if (!grid)
        XlsRaise(msg::ErrNoGrid);
    return *grid;
}

void TGridExcelIO::XLSImport(const QString& FileName)
{
    ImportFile(FileName, -1, QString());
    if (FGridWorkbook && !FOptions.ImportActiveSheet)
        FGridWorkbook->SetActiveSheet(0);
}

void TGridExcelIO::ImportFile(const QString& FileName, int SheetNumber, const QString& SheetName)
{
    platform::TDataGrid& grid = Grid();
    auto workbook = std::make_unique<TXLSFile>();
    // Closing and disconnecting never hide the import's own failure.
    struct TRelease {
        TXLSFile& File;
        ~TRelease()
        {
            try {
                File.CloseFile();
            } catch (...) {
            }
            try {
                File.Disconnect();
            } catch (...) {
            }
        }
    } release{*workbook};

    workbook->Connect();
    workbook->SetFormatSettings(FormatSettings);
    workbook->OpenFile(FileName);

    const int activeSheet = workbook->ActiveSheet();
    FSheetCount = workbook->SheetCount();
    FSheetNames.clear();
    const QString wanted = UpperCaseWide(SheetName);
    int sheet = SheetNumber;
    for (int n = 1; n <= FSheetCount; ++n) {
        workbook->SetActiveSheet(n);
        const QString name = workbook->ActiveSheetName();
        FSheetNames.append(name);
        if (!SheetName.isEmpty() && UpperCaseWide(name) == wanted)
            sheet = n;
    }
    workbook->SetActiveSheet(activeSheet);
    if (FSheetCount == 0)
        XlsRaise(XlsFormat(msg::ErrNoSheets, FileName), TXlsErrorKind::Invalid, {.File = FileName});
    if (sheet < 1)
        sheet = 1;
    if (sheet > FSheetCount)
        XlsRaise(XlsFormat(msg::ErrIndexOutOfRange, sheet, "ActiveSheet", 1, FSheetCount));
    FCurrentSheet = sheet;
    workbook->SetActiveSheet(sheet);
    workbook->SelectSheet(sheet);
    workbook->ParseComments();
    ImportSheet(*workbook);
    grid.SetVAlignment(platform::TVAlignment::vtaBottom);
}

int TGridExcelIO::CellFormatIndex(TExcelFile& Workbook, int Row, int Column)
{
    return FormatIndexOf(Workbook, Workbook.GetCellFormat(Row, Column), Row, Column);
}

int TGridExcelIO::FormatIndexOf(TExcelFile& Workbook, int CellFormat, int Row, int Column)
{
    int result = CellFormat;
    if (result < 0) {
        result = Workbook.GetRowFormat(Row);
        if (result <= 0)
            result = Workbook.GetColumnFormat(Column);
    }
    if (result < 0)
        result = Workbook.DefaultFormatId();
    return result;
}

QColor TGridExcelIO::CellBackgroundColor(TExcelFile& Workbook, const TXlFormat& Format)
{
    const TXlFillPattern& fill = Format.FillPattern;
    if (fill.Pattern != 1 && isPaletteIndex(fill.FgColorIndex))
        return PaletteQColor(Workbook.GetColorPalette(fill.FgColorIndex));
    return QColor(255, 255, 255);
}

void TGridExcelIO::ImportSheet(TExcelFile& Workbook)
{
    platform::TDataGrid& grid = Grid();
    TGridUpdate update(grid);
    const TASGIOOptions& options = FOptions;
    const bool properties = options.ImportCellProperties;

    const double z = (ZoomSaved ? Workbook.SheetZoom() : Zoom) / 100.0;
    if (options.ImportClearCells)
        grid.ClearAll();
    if (options.ImportPrintOptions) {
        const quint8 flags = Workbook.PrintOptions();
        if (!(flags & 4))
            grid.PrintSettings().Orientation
                = (flags & 2) ? platform::TPrintOrientation::poPortrait : platform::TPrintOrientation::poLandscape;
    }

    const int maxRow = Workbook.MaxRow();
    const int maxCol = Workbook.MaxCol();
    if (AutoResizeGrid) {
        const int rows = maxRow + GridStartRow + grid.FixedFooters() - XlsStartRow + 1;
        if (grid.RowCount() < rows && XlsEndRow == -1)
            grid.SetRowCount(rows);
        const int cols = maxCol + GridStartCol - XlsStartCol + 1;
        if (grid.ColCount() < cols && XlsEndCol == -1)
            grid.SetColCount(cols);
    }
    const QPoint offset = grid.XYOffset();
    if (options.ImportCellSizes) {
        grid.SetDefaultRowHeight(int(std::lround(Workbook.DefaultRowHeight() / TwipsPerPixel * z)) + offset.y());
        grid.SetDefaultColWidth(int(std::lround(Workbook.DefaultColWidth() / ColumnUnitsPerPixel * z)) + offset.x());
    }

    if (options.ImportImages)
        ImportSheetPictures(Workbook, z);

    int lastRow = std::min(maxRow, grid.RowCount() + XlsStartRow - GridStartRow - 1);
    int lastCol = std::min(maxCol, grid.ColCount() + XlsStartCol - GridStartCol - 1);
    if (XlsStartRow < XlsEndRow) {
        lastRow = XlsEndRow;
        if (AutoResizeGrid && grid.RowCount() < lastRow + GridStartRow - XlsStartRow + 1)
            grid.SetRowCount(lastRow + GridStartRow - XlsStartRow + 1);
    }
    if (XlsStartCol < XlsEndCol) {
        lastCol = XlsEndCol;
        if (AutoResizeGrid && grid.ColCount() < lastCol + GridStartCol - XlsStartCol + 1)
            grid.SetColCount(lastCol + GridStartCol - XlsStartCol + 1);
    }
    // Never beyond the grid, whatever the ranges asked for.
    lastRow = std::min(lastRow, grid.RowCount() + XlsStartRow - GridStartRow - 1);
    lastCol = std::min(lastCol, grid.ColCount() + XlsStartCol - GridStartCol - 1);

    const double dpi = grid.DpiScaleFactor();
    TCellLooks looks(Workbook, z, FormatSettings ? *FormatSettings : DefaultFormatSettings());
    for (int r = XlsStartRow; r <= lastRow; ++r) {
        const int gr = GridStartRow + r - XlsStartRow;
        if (options.ImportCellSizes) {
            // A row as high as it is already needs no height of its own
            // (which the view would size one by one).
            const int height = int(std::lround(Workbook.GetRowHeight(r) / TwipsPerPixel * z * dpi)) + offset.y();
            if (height != grid.RowHeights(gr))
                grid.SetRowHeights(gr, height);
        }
        const int rowFormat = Workbook.GetRowFormat(r);
        if (rowFormat >= 0 && properties) {
            const TCellLook& look = looks.Get(rowFormat);
            grid.SetRowColor(gr, look.Background);
            if (isPaletteIndex(look.Format.Font.ColorIndex))
                grid.SetRowFontColor(gr, look.FontColor);
        }
    }
    if (options.ImportCellSizes)
        for (int c = XlsStartCol; c <= lastCol; ++c)
            grid.SetColWidths(GridStartCol + c - XlsStartCol,
                int(std::lround(Workbook.GetColumnWidth(c) / ColumnUnitsPerPixel * z * dpi)) + offset.x());

    // The look of the workbook's default format (font, numbers to the right)
    // becomes what cells without properties of their own show; only the
    // properties that differ from it are stored per cell, so a large sheet
    // costs no entry per cell. When the grid is not cleared first, every
    // property is set, as a cell may hold an older one.
    const bool setAll = !options.ImportClearCells;
    platform::TCellProperties defaults;
    if (properties && !setAll) {
        const TCellLook& common = looks.Get(Workbook.DefaultFormatId());
        defaults.fontName = common.Format.Font.Name;
        defaults.fontSize = common.FontSize;
        defaults.alignment = platform::TAlignment::taRightJustify;
        grid.Sheet().setCellDefaults(defaults);
    }
    const TCellChanges changes{properties, setAll, options.ImportLockedCellsAsReadonly,
        defaults.fontName.isEmpty() ? grid.Font().family() : defaults.fontName,
        defaults.fontSize > 0 ? defaults.fontSize : grid.Font().pointSize(),
        defaults.alignment.value_or(platform::TAlignment::taLeftJustify)};
    platform::GridSheet& sheet = grid.Sheet();
    TCellPropertySets sets(sheet, changes, defaults);
    const bool dates1904 = Workbook.Options1904Dates();
    TNumberFormatCache formats; // each format parsed once per sheet
    const int firstGridCol = GridStartCol;
    std::u16string rowChars;
    std::vector<std::uint32_t> rowEnds;
    std::vector<platform::CellPropertyStore::Handle> rowSets; // None: the cell is set already or keeps none
    std::vector<TXlsCellValue> rowValues;
    QString text;
    std::u16string unshown; // a prepared number's text when only its colour is wanted
    for (int r = XlsStartRow; r <= lastRow; ++r) {
        const int gr = GridStartRow + r - XlsStartRow;
        TCellRow row{false, grid.RowColor(gr).isValid(), grid.RowFontColor(gr).isValid()};
        rowChars.clear();
        rowEnds.clear();
        rowSets.clear();
        Workbook.GetRowValuesX(r, XlsStartCol, lastCol, rowValues);
        const bool rowMerged = Workbook.RowHasMergedCells(r);
        for (int c = XlsStartCol; c <= lastCol; ++c) {
            const int gc = GridStartCol + c - XlsStartCol;
            TXlsCellValue& cell = rowValues[std::size_t(c - XlsStartCol)];
            const int formatIndex = FormatIndexOf(Workbook, cell.XF, r, c);
            const TCellLook& look = looks.Get(formatIndex);
            const TXlFormat& format = look.Format;

            if (rowMerged) {
                const TXlsCellRange merged = Workbook.GetCellMergedBounds(r, c);
                if (merged.Left == c && merged.Top == r && (merged.Right > c || merged.Bottom > r))
                    grid.MergeCells(gc, gr, merged.Right - merged.Left + 1, merged.Bottom - merged.Top + 1);
            }

            QVariant& value = cell.Value; // in place: the next row's values replace it
            int type = value.typeId();
            platform::TAlignment alignment = changes.DefaultAlignment;
            if (properties) {
                alignment = cellAlignment(format.HAlignment, type);
                if (options.ImportFormulas && cell.IsFormula) {
                    try {
                        const QString formula = Workbook.GetCellFormula(r, c);
                        if (formula.startsWith(u'=')) {
                            value = formula;
                            type = QMetaType::QString;
                        }
                    } catch (const platform::Exception&) {
                        // A formula whose text cannot be written shows its cached value.
                    }
                }
            }

            quint32 color = properties ? look.FontPaletteValue : 0;
            // A number or a text under General (most cells of a data sheet),
            // and a number under a prepared format, are written straight
            // into the row's texts.
            const bool general = format.Format.isEmpty();
            const bool generalNumber = general && type == QMetaType::Double;
            const QString* generalText
                = general && type == QMetaType::QString ? static_cast<const QString*>(value.constData()) : nullptr;
            bool preparedNumber = false;
            if (look.Numbers && type == QMetaType::Double) {
                std::u16string& target = options.ImportCellFormats ? rowChars : unshown;
                preparedNumber = look.Numbers->AppendNumber(
                    *static_cast<const double*>(value.constData()), dates1904, target, color);
                unshown.clear();
            }
            if (!generalNumber && !generalText && !preparedNumber)
                FormatCellValue(value, format.Format, dates1904, text, FormatSettings, color, formats);

            row.Fixed = gr < grid.FixedRows() || gc < grid.FixedCols();
            if (setAll || sheet.hasProperties(gc, gr)) {
                // A cell with properties already (a picture) keeps them.
                platform::TCellProperties own = sheet.properties(gc, gr);
                if (changes.Apply(own, look, alignment, color, row))
                    sheet.setProperties(gc, gr, own);
                rowSets.push_back(platform::CellPropertyStore::None);
            } else {
                rowSets.push_back(sets.Get(formatIndex, look, alignment, color, row));
            }
            if (options.ImportCellFormats) {
                if (generalNumber)
                    AppendGeneralNumber(*static_cast<const double*>(value.constData()), FormatSettings, rowChars);
                else if (!preparedNumber) // a prepared number is written already
                    appendWithCrLf(rowChars, generalText ? *generalText : text);
                rowEnds.push_back(std::uint32_t(rowChars.size()));
            }
        }
        sheet.setRowPropertiesOf(gr, firstGridCol, rowSets);
        if (!rowEnds.empty())
            sheet.setRowCells(gr, firstGridCol, rowChars, rowEnds);
        if (properties)
            ImportRowComments(Workbook, r, gr);
    }

    if (properties && lastRow >= XlsStartRow) {
        // Each row's level read once for the seven walks.
        std::vector<int> levels(std::size_t(lastRow - XlsStartRow + 1));
        for (int r = XlsStartRow; r <= lastRow; ++r)
            levels[std::size_t(r - XlsStartRow)] = Workbook.GetRowOutlineLevel(r);
        const auto levelOf = [&](int r) { return levels[std::size_t(r - XlsStartRow)]; };
        for (int level = 1; level <= 7; ++level) {
            int s = XlsStartRow;
            while (s <= lastRow) {
                if (levelOf(s) != level) {
                    ++s;
                    continue;
                }
                int e = s + 1;
                while (e <= lastRow && levelOf(e) >= level)
                    ++e;
                grid.AddNode(GridStartRow + s - XlsStartRow - 1, e - s + 1);
                s = e;
            }
        }
    }
}

} // namespace xls
