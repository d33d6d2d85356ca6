#include "import/GridExcelIO.h"

#include "import/UXlNumberFormat.h"
#include "text/XlsMessages.h"
#include "workbook/UXlsFile.h"

#include "grid/TDataGrid.h"
#include "grid/TGridWorkbook.h"

#include <cmath>
#include <memory>

namespace xls {

namespace {

constexpr double ColumnUnitsPerPixel = 256.0 / 7.0; // 36.571428571...
constexpr double TwipsPerPixel = 15.0;

bool isPaletteIndex(int Index) { return Index >= ColorPaletteFirst && Index <= ColorPaletteLast; }

// What a cell format gives the grid, worked out once per format index.
struct TCellLook {
    TXlFormat Format;
    QColor FontColor;
    QColor Background;
    int FontSize = 0;
    platform::TFontStyles FontStyle = 0;
    int Rotation = 0;
};

class TCellLooks {
public:
    TCellLooks(TExcelFile& Workbook, double z) : FWorkbook(Workbook), FZoom(z) {}

    const TCellLook& Get(int Index)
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

private:
    TCellLook Make(int Index)
    {
        TCellLook look;
        look.Format = FWorkbook.GetFormatList(Index);
        const TXlFont& font = look.Format.Font;
        look.FontColor = isPaletteIndex(font.ColorIndex) ? PaletteQColor(FWorkbook.GetColorPalette(font.ColorIndex))
                                                         : QColor(Qt::black);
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
        return look;
    }

    TExcelFile& FWorkbook;
    double FZoom;
    std::vector<std::unique_ptr<TCellLook>> FLooks;
};

platform::TAlignment cellAlignment(THXlAlignment Alignment, const QVariant& Value)
{
    switch (Alignment) {
    case THXlAlignment::fha_left: return platform::TAlignment::taLeftJustify;
    case THXlAlignment::fha_center: return platform::TAlignment::taCenter;
    case THXlAlignment::fha_right: return platform::TAlignment::taRightJustify;
    default: break;
    }
    if (Value.typeId() == QMetaType::Bool)
        return platform::TAlignment::taCenter;
    if (Value.typeId() == QMetaType::QString)
        return platform::TAlignment::taLeftJustify;
    return platform::TAlignment::taRightJustify;
}

quint32 toPaletteValue(const QColor& Color)
{
    return quint32(Color.red()) | (quint32(Color.green()) << 8) | (quint32(Color.blue()) << 16);
}

// Every line break as CR LF.
QString withCrLf(const QString& Text)
{
    if (!Text.contains(u'\n') && !Text.contains(u'\r'))
        return Text;
    QString out;
    out.reserve(Text.size() + 8);
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const QChar c = Text[i];
        if (c == u'\r' || c == u'\n') {
            out += QStringLiteral("\r\n");
            if (c == u'\r' && i + 1 < Text.size() && Text[i + 1] == u'\n')
                ++i;
        } else {
            out += c;
        }
    }
    return out;
}

// Keeps the grid's update bracket closed on every path out.
class TGridUpdate {
public:
    explicit TGridUpdate(platform::TDataGrid& Grid) : FGrid(Grid) { FGrid.BeginUpdate(); }
    ~TGridUpdate() { FGrid.EndUpdate(); }
    TGridUpdate(const TGridUpdate&) = delete;
    TGridUpdate& operator=(const TGridUpdate&) = delete;

private:
    platform::TDataGrid& FGrid;
};

} // namespace

QColor PaletteQColor(quint32 Color) { return QColor(int(Color & 0xFF), int((Color >> 8) & 0xFF), int((Color >> 16) & 0xFF)); }

TGridExcelIO::TGridExcelIO(QObject* parent) : QObject(parent) {}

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
    int result = Workbook.GetCellFormat(Row, Column);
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
            grid.PrintSettings().Orientation = (flags & 2) ? platform::TPrintOrientation::poPortrait
                                                           : platform::TPrintOrientation::poLandscape;
    }

    const int maxRow = Workbook.MaxRow();
    const int maxCol = Workbook.MaxCol();
    if (AutoResizeGrid) {
        const int footers = grid.FloatingFooterVisible() ? 1 : grid.FixedFooters();
        const int rightCols = grid.FixedRightCols();
        const int rows = maxRow + GridStartRow + footers - XlsStartRow + 1;
        if (grid.RowCount() < rows && XlsEndRow == -1)
            grid.SetRowCount(rows);
        const int cols = maxCol + GridStartCol + rightCols - XlsStartCol + 1;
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
    TCellLooks looks(Workbook, z);
    for (int r = XlsStartRow; r <= lastRow; ++r) {
        const int gr = GridStartRow + r - XlsStartRow;
        if (options.ImportCellSizes)
            grid.SetRowHeights(gr, int(std::lround(Workbook.GetRowHeight(r) / TwipsPerPixel * z * dpi)) + offset.y());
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
                              int(std::lround(Workbook.GetColumnWidth(c) / ColumnUnitsPerPixel * z * dpi))
                                  + offset.x());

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
    const QString defaultFontName = defaults.fontName.isEmpty() ? grid.Font().family() : defaults.fontName;
    const int defaultFontSize = defaults.fontSize > 0 ? defaults.fontSize : grid.Font().pointSize();
    const platform::TAlignment defaultAlignment = defaults.alignment.value_or(platform::TAlignment::taLeftJustify);
    const bool dates1904 = Workbook.Options1904Dates();
    const int firstGridCol = GridStartCol;
    std::vector<QString> texts;
    for (int r = XlsStartRow; r <= lastRow; ++r) {
        const int gr = GridStartRow + r - XlsStartRow;
        const bool rowColored = grid.RowColor(gr).isValid();
        const bool rowFontColored = grid.RowFontColor(gr).isValid();
        texts.assign(size_t(std::max(0, lastCol - XlsStartCol + 1)), QString());
        for (int c = XlsStartCol; c <= lastCol; ++c) {
            const int gc = GridStartCol + c - XlsStartCol;
            const TCellLook& look = looks.Get(CellFormatIndex(Workbook, r, c));
            const TXlFormat& format = look.Format;

            const TXlsCellRange merged = Workbook.GetCellMergedBounds(r, c);
            if (merged.Left == c && merged.Top == r && (merged.Right > c || merged.Bottom > r))
                grid.MergeCells(gc, gr, merged.Right - merged.Left + 1, merged.Bottom - merged.Top + 1);

            if (options.ImportLockedCellsAsReadonly)
                grid.SetReadOnly(gc, gr, format.Locked);

            QColor fontColor = QColor(Qt::black);
            if (properties) {
                fontColor = look.FontColor;
                if (setAll || look.FontSize != defaultFontSize)
                    grid.SetFontSizes(gc, gr, look.FontSize);
                if (setAll || format.Font.Name != defaultFontName)
                    grid.SetFontNames(gc, gr, format.Font.Name);
                if (look.FontStyle != 0)
                    grid.SetFontStyles(gc, gr, look.FontStyle);
                if (setAll || rowColored || look.Background != QColor(Qt::white))
                    grid.SetColors(gc, gr, look.Background);
                if (look.Rotation != 0)
                    grid.SetRotated(gc, gr, look.Rotation);
            }

            QVariant value = Workbook.GetCellValue(r, c);
            if (properties) {
                const platform::TAlignment alignment = cellAlignment(format.HAlignment, value);
                if (options.ImportFormulas) {
                    try {
                        const QString formula = Workbook.GetCellFormula(r, c);
                        if (formula.startsWith(u'='))
                            value = formula;
                    } catch (const platform::Exception&) {
                        // A formula whose text cannot be written shows its cached value.
                    }
                }
                if (setAll || alignment != defaultAlignment)
                    grid.SetAlignments(gc, gr, alignment);
            }

            quint32 color = toPaletteValue(fontColor);
            QString text;
            FormatCellValue(value, format.Format, dates1904, text, FormatSettings, color);
            if (properties) {
                const QColor shown = PaletteQColor(color);
                if (setAll || rowFontColored || shown != QColor(Qt::black))
                    grid.SetFontColors(gc, gr, shown);
            }
            if (options.ImportCellFormats)
                texts[size_t(c - XlsStartCol)] = withCrLf(text);
        }
        if (options.ImportCellFormats && !texts.empty())
            grid.Sheet().setRowCells(gr, firstGridCol, texts);
        if (properties)
            ImportRowComments(Workbook, r, gr);
    }

    if (properties) {
        for (int level = 1; level <= 7; ++level) {
            int s = XlsStartRow;
            while (s <= lastRow) {
                if (Workbook.GetRowOutlineLevel(s) != level) {
                    ++s;
                    continue;
                }
                int e = s + 1;
                while (e <= lastRow && Workbook.GetRowOutlineLevel(e) >= level)
                    ++e;
                grid.AddNode(GridStartRow + s - XlsStartRow - 1, e - s + 1);
                s = e;
            }
        }
    }
}

} // namespace xls
