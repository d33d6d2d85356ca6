/*
 * Shows a GridSheet in a QTableView through a GridModel; the sheet rows and columns before
 * rowOffset() and colOffset() are painted by the two headers and the corner button, not as model
 * cells. Setters change the shared sheet_ or settings_ first and then update the view, but between
 * BeginUpdate and the matching EndUpdate they leave the view alone, and the last EndUpdate runs
 * refresh, which reapplies sizes, spans, folded rows and options. The applying_ flag marks header
 * changes the grid makes itself, so the header signals write only the user's resizing and moving
 * back to the sheet. Cell colours and fonts come from drawStyle, which the corner painter,
 * auto-sizing and the property getters share.
 */
#include "grid/TDataGrid.h"

#include "grid/CellPainter.h"
#include "grid/GridCellDelegate.h"
#include "grid/GridCsvReader.h"
#include "grid/GridHeaderView.h"
#include "grid/GridModel.h"
#include "grid/GridPrinter.h"
#include "grid/SheetSizing.h"
#include "ui/Contrast.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QHelpEvent>
#include <QLineEdit>
#include <QPageSize>
#include <QPainter>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QToolTip>

namespace platform {

namespace {

// Paints cell (0, 0) on the view's corner button, where the two headers meet.
class CornerPainter : public QObject {
public:
    // Parented to the grid, so it is destroyed with it.
    CornerPainter(TDataGrid& grid, QAbstractButton& corner)
        : QObject(&grid)
        , grid_(grid)
        , corner_(corner)
    {
        corner_.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Other events of the button go on as usual.
        if (watched != &corner_ || event->type() != QEvent::Paint)
            return false;
        QPainter painter(&corner_);
        const QRect rect = corner_.rect();
        // Its colours and font come from drawStyle as any cell's do, with the changes
        // OnGetCellColor makes.
        const TCellDrawStyle style = grid_.drawStyle(0, 0, false);
        painter.fillRect(rect, style.background);
        // A grey line on the right and bottom edges separates the corner from the headers.
        painter.setPen(QColor(160, 160, 160));
        painter.drawLine(rect.topRight(), rect.bottomRight());
        painter.drawLine(rect.bottomLeft(), rect.bottomRight());
        CellTextLook look;
        look.font = style.font;
        look.color = style.fontColor;
        look.alignment = grid_.textAlignment(0, 0);
        look.insetX = grid_.XYOffset().x();
        look.markup = true;
        paintCellText(painter, rect, grid_.Sheet().cellView(0, 0).view(), look);
        // Taken here, because the button's own drawing would paint over this.
        return true;
    }

private:
    TDataGrid& grid_;
    QAbstractButton& corner_;
};

Qt::Alignment horizontalOf(TAlignment alignment)
{
    switch (alignment) {
    case TAlignment::taCenter: return Qt::AlignHCenter;
    case TAlignment::taRightJustify: return Qt::AlignRight;
    // taLeftJustify, and any value outside the enum, fall through to the left.
    case TAlignment::taLeftJustify: break;
    }
    return Qt::AlignLeft;
}

Qt::Alignment verticalOf(TVAlignment alignment)
{
    switch (alignment) {
    case TVAlignment::vtaTop: return Qt::AlignTop;
    case TVAlignment::vtaBottom: return Qt::AlignBottom;
    case TVAlignment::vtaCenter: break;
    }
    return Qt::AlignVCenter;
}

} // namespace

TDataGrid::TDataGrid(QWidget* parent)
    : QTableView(parent)
    , sheet_(std::make_shared<GridSheet>())
    , settings_(std::make_shared<GridSettings>())
    , pageLayout_(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter)
{
    model_ = new GridModel(*this);
    hHeader_ = new GridHeaderView(Qt::Horizontal, *this);
    vHeader_ = new GridHeaderView(Qt::Vertical, *this);
    setHorizontalHeader(hHeader_);
    setVerticalHeader(vHeader_);
    // A minimum of 0 lets a section take a width or height of 0 from the sheet instead of being
    // held at the style's minimum.
    for (QHeaderView* header : {static_cast<QHeaderView*>(hHeader_), static_cast<QHeaderView*>(vHeader_)})
        header->setMinimumSectionSize(0);
    setModel(model_);
    setItemDelegate(new GridCellDelegate(*this));
    setShowGrid(false);
    setWordWrap(false);
    // The widget's font is the starting font of both the cells and the fixed cells.
    settings_->font = font();
    settings_->fixedFont = font();
    // The scale is read from the widget each time it is asked for, so it follows the widget's
    // current DPI.
    settings_->dpiScale = [this] { return DpiScaleFactor(); };
    // findChild takes the first button child, which is the view's corner button; without one the
    // corner keeps its default look.
    if (auto* corner = findChild<QAbstractButton*>())
        new CornerPainter(*this, *corner);
    // Section numbers count from colOffset(), so section 0 is sheet column colOffset(); sizes the
    // grid puts on the header itself are skipped through applying_.
    connect(hHeader_, &QHeaderView::sectionResized, this, [this](int logical, int oldSize, int newSize) {
        if (!applying_)
            sheet_->setColWidth(logical + colOffset(), newSize);
        Q_UNUSED(oldSize);
    });
    connect(vHeader_, &QHeaderView::sectionResized, this, [this](int logical, int, int newSize) {
        if (!applying_)
            sheet_->setRowHeight(logical + rowOffset(), newSize);
    });
    connect(hHeader_, &QHeaderView::sectionMoved, this, &TDataGrid::onSectionMoved);
    refresh();
}

// settings_ is shared and may outlive the grid, so the callback is cleared to keep it from calling
// into a destroyed widget.
TDataGrid::~TDataGrid() { settings_->dpiScale = nullptr; }

void TDataGrid::ShowSheet(std::shared_ptr<GridSheet> sheet)
{
    // A null sheet is ignored and the current one stays.
    if (!sheet)
        return;
    // The open editor commits to the old sheet before that sheet is swapped out.
    HideCellEdit();
    sheet_ = std::move(sheet);
    refresh();
}

// ---- refreshing the view -----------------------------------------------------

void TDataGrid::refresh()
{
    // Inside a batch nothing is done here; the EndUpdate that closes the last level calls refresh
    // again.
    if (updateDepth_ > 0)
        return;
    applying_ = true;
    // The model is reset first, so the headers hold the sheet's current sections before sizes,
    // spans and hidden rows are put on them.
    model_->reset();
    applySizes();
    applySpans();
    applyFolding();
    applyOptions();
    applying_ = false;
    applyStretch();
    updateGeometries();
    hHeader_->viewport()->update();
    vHeader_->viewport()->update();
    viewport()->update();
}

void TDataGrid::applySizes()
{
    // Saved and restored, so the method also works inside refresh, which has already set
    // applying_.
    const bool wasApplying = applying_;
    applying_ = true;
    // Fixed rows are drawn in the horizontal header and fixed columns in the vertical one, so a
    // header with nothing to show is hidden.
    hHeader_->setVisible(FixedRows() > 0);
    vHeader_->setVisible(FixedCols() > 0);
    {
        // A new default resizes every section, each with its own signal to
        // the view: on a sheet of many rows the view hears once, below.
        const QSignalBlocker hBlocker(hHeader_);
        const QSignalBlocker vBlocker(vHeader_);
        // A default of 0 or less becomes 1 pixel.
        hHeader_->setDefaultSectionSize(qMax(1, DefaultColWidth()));
        vHeader_->setDefaultSectionSize(qMax(1, DefaultRowHeight()));
    }
    // A header that repaints recomputes the position of every section on each
    // resize; with its updates off the sizes go in at linear cost.
    const bool hUpdates = hHeader_->updatesEnabled();
    const bool vUpdates = vHeader_->updatesEnabled();
    hHeader_->setUpdatesEnabled(false);
    vHeader_->setUpdatesEnabled(false);
    for (int c = colOffset(); c < ColCount(); ++c) {
        const int section = c - colOffset();
        hHeader_->setSectionHidden(section, sheet_->colHidden(c));
        hHeader_->resizeSection(section, sheet_->colWidth(c));
    }
    // Only rows with a height of their own are visited and the rest take the default, so a sheet
    // of millions of rows costs only its individual heights.
    for (const auto& [row, height] : sheet_->individualRowHeights()) {
        const int section = row - rowOffset();
        if (section >= 0 && section < model_->rowCount())
            vHeader_->resizeSection(section, height);
    }
    // Rows with cells of several lines grow to them.
    for (const auto& [row, lines] : sheet_->multiLineRows()) {
        const int section = row - rowOffset();
        if (section >= 0 && section < model_->rowCount())
            vHeader_->resizeSection(section, RowHeights(row));
    }
    hHeader_->setUpdatesEnabled(hUpdates);
    vHeader_->setUpdatesEnabled(vUpdates);
    updateGeometries();
    viewport()->update();
    applying_ = wasApplying;
}

void TDataGrid::applySpans()
{
    clearSpans();
    for (const QRect& block : sheet_->mergedBlocks()) {
        const int row = block.y() - rowOffset();
        const int col = block.x() - colOffset();
        // A block that starts inside the fixed rows or columns has no model cell to start a span
        // at, so it gets no span.
        if (row < 0 || col < 0)
            continue;
        setSpan(row, col, block.height(), block.width());
    }
}

void TDataGrid::applyFolding()
{
    // A node at row 5 with span 4 hides or shows rows 6 to 8 as the sheet reports them folded; the
    // node's own row always stays visible.
    for (const auto& [nodeRow, node] : sheet_->nodes())
        for (int r = nodeRow + 1; r < nodeRow + node.span && r < RowCount(); ++r)
            if (r - rowOffset() >= 0)
                setRowHidden(r - rowOffset(), sheet_->rowFolded(r));
}

void TDataGrid::applyOptions()
{
    // Row selection also turns editing off, the same rule cellEditable applies.
    const bool rowSelect = options_ & goRowSelect;
    setSelectionBehavior(rowSelect ? SelectRows : SelectItems);
    setSelectionMode((options_ & goRangeSelect) ? ExtendedSelection : SingleSelection);
    const bool editing = (options_ & goEditing) && !rowSelect;
    setEditTriggers(editing ? (DoubleClicked | EditKeyPressed | AnyKeyPressed | SelectedClicked) : NoEditTriggers);
    // The user can drag section sizes only with the sizing options; Fixed keeps the sizes the
    // sheet sets.
    hHeader_->setSectionResizeMode((options_ & goColSizing) ? QHeaderView::Interactive : QHeaderView::Fixed);
    vHeader_->setSectionResizeMode((options_ & goRowSizing) ? QHeaderView::Interactive : QHeaderView::Fixed);
    hHeader_->setSectionsMovable(options_ & goColMoving);
}

void TDataGrid::applyStretch()
{
    // Only a column shown in the model can stretch.
    if (stretchColumn_ < colOffset() || stretchColumn_ >= ColCount())
        return;
    // A width the stretching did not set is the column's own.
    const int current = sheet_->colWidth(stretchColumn_);
    // stretched_ is the width this method last set, so any other width, set by the user or by
    // code, becomes the new base that the column never shrinks below.
    if (current != stretched_)
        stretchBase_ = current;
    int others = 0;
    for (int c = colOffset(); c < ColCount(); ++c)
        if (c != stretchColumn_ && !sheet_->colHidden(c))
            others += sheet_->colWidth(c);
    // With a viewport 800 wide and the other visible columns at 500, the column gets 300; with the
    // others at 750 it keeps its base, say 120.
    const int width = qMax(viewport()->width() - others, stretchBase_);
    stretched_ = width;
    if (width != current) {
        sheet_->setColWidth(stretchColumn_, width);
        applying_ = true;
        // Under applying_, the header's signal does not store the width a second time.
        hHeader_->resizeSection(stretchColumn_ - colOffset(), width);
        applying_ = false;
    }
}

void TDataGrid::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    // The viewport's width has changed, so the stretched column is worked out again.
    applyStretch();
}

void TDataGrid::notifyCell(int col, int row)
{
    if (updateDepth_ > 0)
        return;
    // Each cell is repainted where it is shown: fixed rows above model columns in the horizontal
    // header, fixed columns beside model rows in the vertical header, the area above and left of
    // both on the corner button, and every other cell through the model.
    if (row < rowOffset() && col >= colOffset()) {
        hHeader_->viewport()->update();
    } else if (col < colOffset() && row >= rowOffset()) {
        vHeader_->viewport()->update();
    } else if (row < rowOffset() || col < colOffset()) {
        if (auto* corner = findChild<QAbstractButton*>())
            corner->update();
    } else {
        model_->cellsChanged(row - rowOffset(), col - colOffset(), row - rowOffset(), col - colOffset());
    }
}

void TDataGrid::CellsChanged(int fromCol, int fromRow, int toCol, int toRow)
{
    if (updateDepth_ > 0)
        return;
    // Sheet coordinates become model ones; the headers repaint too, as the range may reach into
    // the fixed rows or columns.
    model_->cellsChanged(fromRow - rowOffset(), fromCol - colOffset(), toRow - rowOffset(), toCol - colOffset());
    hHeader_->viewport()->update();
    vHeader_->viewport()->update();
}

void TDataGrid::BeginUpdate() { ++updateDepth_; }

void TDataGrid::EndUpdate()
{
    // Levels nest: only the EndUpdate that closes the outermost BeginUpdate refreshes, and one
    // called with no open level is ignored.
    if (updateDepth_ > 0 && --updateDepth_ == 0)
        refresh();
}

// ---- size ----------------------------------------------------------------------

void TDataGrid::SetColCount(int count)
{
    // The editor commits first, because the sheet is about to change shape.
    HideCellEdit();
    sheet_->setColCount(count);
    refresh();
}

void TDataGrid::SetRowCount(int count)
{
    HideCellEdit();
    sheet_->setRowCount(count);
    refresh();
}

void TDataGrid::SetFixedCols(int count)
{
    // A new fixed count moves cells between the headers and the model, so everything is reapplied.
    sheet_->setFixedCols(count);
    refresh();
}

void TDataGrid::SetFixedRows(int count)
{
    sheet_->setFixedRows(count);
    refresh();
}

void TDataGrid::SetDefaultColWidth(int width)
{
    sheet_->setDefaultColWidth(width);
    refresh();
}

void TDataGrid::SetDefaultRowHeight(int height)
{
    sheet_->setDefaultRowHeight(height);
    refresh();
}

void TDataGrid::SetColWidths(int col, int width)
{
    sheet_->setColWidth(col, width);
    // Inside a batch the width goes only to the sheet, and the closing refresh applies it.
    if (updateDepth_ == 0)
        applySizes();
}

void TDataGrid::SetRowHeights(int row, int height)
{
    sheet_->setRowHeight(row, height);
    if (updateDepth_ == 0)
        applySizes();
}

void TDataGrid::SetFixedColWidth(int width)
{
    sheet_->setFixedColWidth(width);
    if (updateDepth_ == 0)
        applySizes();
}

void TDataGrid::SetFixedRowHeight(int height)
{
    // Every fixed row gets the height, or row 0 when there are no fixed rows.
    for (int r = 0; r < qMax(1, FixedRows()); ++r)
        sheet_->setRowHeight(r, height);
    if (updateDepth_ == 0)
        applySizes();
}

int TDataGrid::RowHeights(int row) const { return ShownRowHeight(*sheet_, *settings_, row); }

// Logical DPI over 96, so 144 dpi gives 1.5.
double TDataGrid::DpiScaleFactor() const { return logicalDpiY() / 96.0; }

void TDataGrid::HideColumn(int col)
{
    sheet_->setColHidden(col, true);
    if (updateDepth_ == 0)
        applySizes();
}

void TDataGrid::UnHideColumn(int col)
{
    sheet_->setColHidden(col, false);
    if (updateDepth_ == 0)
        applySizes();
}

void TDataGrid::SetStretchColumn(int col)
{
    stretchColumn_ = col;
    // -1 matches no width the method set, so the next applyStretch takes the column's present
    // width as its base.
    stretched_ = -1;
    applyStretch();
}

void TDataGrid::AutoSizeCol(int col, int padding)
{
    // A column out of range is not sized, but the sizes are still reapplied.
    if (col >= 0 && col < ColCount())
        autoSize(col, col, padding);
    if (updateDepth_ == 0)
        applySizes();
}

void TDataGrid::AutoSizeColumns(bool doFixedCols, int padding)
{
    autoSize(doFixedCols ? 0 : FixedCols(), ColCount() - 1, padding);
    if (updateDepth_ == 0)
        applySizes();
}

void TDataGrid::autoSize(int firstCol, int lastCol, int padding)
{
    // Fonts come from drawStyle, so a font changed by OnGetCellColor is measured the way it is
    // drawn.
    SizeColumnsToTexts(*sheet_, *settings_, firstCol, lastCol, padding,
        [this](int col, int row) { return drawStyle(col, row, false).font; });
}

void TDataGrid::AutoNumberCol(int col)
{
    sheet_->autoNumberCol(col);
    if (updateDepth_ == 0)
        vHeader_->viewport()->update();
    // The text in every row of the column may have changed.
    CellsChanged(col, 0, col, RowCount() - 1);
}

// ---- texts -------------------------------------------------------------------------

void TDataGrid::SetCells(int col, int row, const QString& text)
{
    sheet_->setCell(col, row, text);
    notifyCell(col, row);
}

void TDataGrid::Clear()
{
    HideCellEdit();
    sheet_->clearCells();
    refresh();
}

void TDataGrid::ClearAll()
{
    HideCellEdit();
    sheet_->clearAll();
    // The resolved font families are cleared too, so names from the old workbook no longer use up
    // the MaxFamilies bound.
    settings_->shownFamilies.clear();
    refresh();
}

// ---- fonts and looks -----------------------------------------------------------------

void TDataGrid::SetFont(const QFont& font)
{
    settings_->font = font;
    // Only rows of several lines take their height from the font, so a sheet without them needs no
    // resizing.
    if (updateDepth_ == 0 && !sheet_->multiLineRows().empty())
        applySizes();
    viewport()->update();
}

void TDataGrid::SetFontName(const QString& name)
{
    // The family goes to both fonts, the one for cells and the one for fixed cells.
    settings_->font.setFamily(name);
    settings_->fixedFont.setFamily(name);
    if (updateDepth_ == 0 && !sheet_->multiLineRows().empty())
        applySizes();
    viewport()->update();
    hHeader_->viewport()->update();
    vHeader_->viewport()->update();
}

void TDataGrid::SetFixedFont(const QFont& font)
{
    settings_->fixedFont = font;
    if (updateDepth_ == 0 && !sheet_->multiLineRows().empty())
        applySizes();
    hHeader_->viewport()->update();
    vHeader_->viewport()->update();
}

void TDataGrid::SetOptions(TGridOptions options)
{
    options_ = options;
    applyOptions();
    viewport()->update();
}

void TDataGrid::SetVAlignment(TVAlignment alignment)
{
    settings_->vAlignment = alignment;
    viewport()->update();
}

void TDataGrid::SetLookColors(bool on)
{
    lookColors_ = on;
    viewport()->update();
    hHeader_->viewport()->update();
    vHeader_->viewport()->update();
}

// ---- cell properties ---------------------------------------------------------------------

QString TDataGrid::FontNames(int col, int row) const
{
    const QString& name = sheet_->properties(col, row).fontName;
    // A cell without a font name of its own reports the family it is drawn in, after
    // OnGetCellColor has run.
    return name.isEmpty() ? drawStyle(col, row, false).font.family() : name;
}

int TDataGrid::FontSizes(int col, int row) const
{
    const int size = sheet_->properties(col, row).fontSize;
    return size > 0 ? size : drawStyle(col, row, false).font.pointSize();
}

// 0, no styles, when the cell has none of its own.
TFontStyles TDataGrid::FontStyles(int col, int row) const { return sheet_->properties(col, row).fontStyle.value_or(0); }

QColor TDataGrid::FontColors(int col, int row) const { return drawStyle(col, row, false).fontColor; }

QColor TDataGrid::Colors(int col, int row) const { return drawStyle(col, row, false).background; }

TAlignment TDataGrid::Alignments(int col, int row) const
{
    return sheet_->properties(col, row).alignment.value_or(TAlignment::taLeftJustify);
}

void TDataGrid::SetFontNames(int col, int row, const QString& name)
{
    // Each setter here changes one property through changeProperties and then repaints the cell
    // where it is shown.
    sheet_->changeProperties(col, row, [&](TCellProperties& p) { p.fontName = name; });
    notifyCell(col, row);
}

void TDataGrid::SetFontSizes(int col, int row, int points)
{
    sheet_->changeProperties(col, row, [&](TCellProperties& p) { p.fontSize = points; });
    notifyCell(col, row);
}

void TDataGrid::SetFontStyles(int col, int row, TFontStyles styles)
{
    sheet_->changeProperties(col, row, [&](TCellProperties& p) { p.fontStyle = styles; });
    notifyCell(col, row);
}

void TDataGrid::SetFontColors(int col, int row, const QColor& color)
{
    sheet_->changeProperties(col, row, [&](TCellProperties& p) { p.fontColor = color; });
    notifyCell(col, row);
}

void TDataGrid::SetColors(int col, int row, const QColor& color)
{
    sheet_->changeProperties(col, row, [&](TCellProperties& p) { p.color = color; });
    notifyCell(col, row);
}

void TDataGrid::SetAlignments(int col, int row, TAlignment alignment)
{
    sheet_->changeProperties(col, row, [&](TCellProperties& p) { p.alignment = alignment; });
    notifyCell(col, row);
}

void TDataGrid::SetRotated(int col, int row, int angle)
{
    sheet_->changeProperties(col, row, [&](TCellProperties& p) { p.rotation = angle; });
    notifyCell(col, row);
}

void TDataGrid::SetReadOnly(int col, int row, bool readOnly)
{
    sheet_->changeProperties(col, row, [&](TCellProperties& p) { p.readOnly = readOnly; });
}

void TDataGrid::AddComment(int col, int row, const QString& comment)
{
    sheet_->changeProperties(col, row, [&](TCellProperties& p) { p.comment = comment; });
    notifyCell(col, row);
}

TCellPicture& TDataGrid::CreatePicture(
    int col, int row, bool transparent, bool stretch, int margin, TAlignment hAlign, TVAlignment vAlign)
{
    TCellPicture& picture = sheet_->createPicture(col, row, transparent, stretch, margin, hAlign, vAlign);
    notifyCell(col, row);
    return picture;
}

void TDataGrid::RemovePicture(int col, int row)
{
    sheet_->removePicture(col, row);
    notifyCell(col, row);
}

void TDataGrid::SetRowColor(int row, const QColor& color)
{
    sheet_->setRowColor(row, color);
    // The whole row, fixed columns included, is repainted.
    CellsChanged(0, row, ColCount() - 1, row);
}

void TDataGrid::SetRowFontColor(int row, const QColor& color)
{
    sheet_->setRowFontColor(row, color);
    CellsChanged(0, row, ColCount() - 1, row);
}

void TDataGrid::MergeCells(int col, int row, int colSpan, int rowSpan)
{
    sheet_->mergeCells(col, row, colSpan, rowSpan);
    // applySpans clears every span and sets them again from the sheet's blocks.
    if (updateDepth_ == 0)
        applySpans();
}

void TDataGrid::AddNode(int row, int span)
{
    sheet_->addNode(row, span);
    if (updateDepth_ == 0)
        vHeader_->viewport()->update();
}

void TDataGrid::ExpandNode(int row)
{
    // Folding is reapplied only when the sheet reports a change, and not inside a batch.
    if (sheet_->setNodeExpanded(row, true) && updateDepth_ == 0) {
        applyFolding();
        vHeader_->viewport()->update();
    }
}

void TDataGrid::ContractNode(int row)
{
    if (sheet_->setNodeExpanded(row, false) && updateDepth_ == 0) {
        applyFolding();
        vHeader_->viewport()->update();
    }
}

void TDataGrid::toggleNode(int row)
{
    auto it = sheet_->nodes().find(row);
    // A row without a node is ignored.
    if (it == sheet_->nodes().end())
        return;
    if (it->second.expanded)
        ContractNode(row);
    else
        ExpandNode(row);
}

// ---- drawing helpers -----------------------------------------------------------------------

TCellDrawStyle TDataGrid::drawStyle(int col, int row, bool selected) const
{
    const bool fixed = col < FixedCols() || row < FixedRows();
    TCellDrawStyle style;
    // The style is built in layers, each over the last: base colours, the row's colours for
    // non-fixed cells, the cell's own colours and font, OnGetCellColor, and finally selection for
    // non-fixed cells; without lookColors_ the base is black text on white, or on the button
    // colour for fixed cells.
    if (!lookColors_) {
        style.background = fixed ? palette().color(QPalette::Button) : QColor(Qt::white);
        style.fontColor = Qt::black;
    } else if (fixed) {
        style.background = hHeader_->palette().color(QPalette::Button);
        style.fontColor = hHeader_->palette().color(QPalette::ButtonText);
    } else {
        style.background = palette().color(QPalette::Base);
        style.fontColor = palette().color(QPalette::Text);
    }
    style.font = fixed ? settings_->fixedFont : settings_->font;
    if (!fixed) {
        if (QColor c = sheet_->rowColor(row); c.isValid())
            style.background = c;
        if (QColor c = sheet_->rowFontColor(row); c.isValid())
            style.fontColor = c;
    }
    const TCellProperties& p = sheet_->properties(col, row);
    if (p.color.isValid())
        style.background = p.color;
    if (p.fontColor.isValid())
        style.fontColor = p.fontColor;
    ApplyCellFont(style.font, p, *settings_);
    // Called with the row before the column; it may change any part of the style.
    if (OnGetCellColor)
        OnGetCellColor(row, col, style);
    // Selection replaces the background and text colours set so far, including those the callback
    // set.
    if (selected && !fixed) {
        style.background = palette().color(QPalette::Highlight);
        style.fontColor = palette().color(QPalette::HighlightedText);
        // A look whose highlight swallows its own highlighted text: black or
        // white, whichever reads.
        if (lookColors_ && contrastRatio(style.fontColor, style.background) < MinTextContrast)
            style.fontColor = blackOrWhiteOn(style.background);
    }
    return style;
}

Qt::Alignment TDataGrid::textAlignment(int col, int row) const
{
    // The horizontal alignment is per cell, and the vertical one applies to the whole grid.
    return horizontalOf(Alignments(col, row)) | verticalOf(settings_->vAlignment);
}

bool TDataGrid::cellEditable(int col, int row) const
{
    // Same rule as applyOptions: editing needs goEditing without goRowSelect.
    if (!(options_ & goEditing) || (options_ & goRowSelect))
        return false;
    if (col < FixedCols() || row < FixedRows() || ReadOnly(col, row))
        return false;
    bool canEdit = true;
    // OnCanEditCell is called with the row first, and only after the checks above pass, so it can
    // refuse but never allow what they refuse.
    if (OnCanEditCell)
        OnCanEditCell(row, col, canEdit);
    return canEdit;
}

void TDataGrid::cellEdited(int col, int row, const QString& text)
{
    // Unchanged text changes nothing and does not call OnCellsChanged.
    if (sheet_->cellView(col, row) == QStringView(text))
        return;
    sheet_->setCell(col, row, text);
    // A row that already had several lines is counted again too, as the edit may have removed
    // them.
    if (sheet_->rowLines(row) > 1 || text.contains(u'\n') || text.contains(u'\r'))
        countRowLines(row);
    notifyCell(col, row);
    if (OnCellsChanged)
        OnCellsChanged(col, row);
}

void TDataGrid::countRowLines(int row)
{
    int most = 1;
    // Only stored cells are counted, and the row always has at least one line.
    for (int c = 0; c < sheet_->cellsInRow(row); ++c)
        most = qMax(most, cellTextLines(sheet_->cell(c, row)));
    sheet_->setRowLines(row, most);
    const int section = row - rowOffset();
    if (updateDepth_ == 0 && section >= 0 && section < model_->rowCount()) {
        // Under applying_, the header's signal does not store the resize as the row's own height.
        applying_ = true;
        vHeader_->resizeSection(section, RowHeights(row));
        applying_ = false;
    }
}

bool TDataGrid::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = indexAt(help->pos());
        // Outside any cell the tip is hidden and the event is taken.
        if (!index.isValid()) {
            QToolTip::hideText();
            return true;
        }
        const int col = model_->gridCol(index);
        const int row = model_->gridRow(index);
        QString title;
        QString hint = CellComment(col, row);
        if (OnGridHint)
            OnGridHint(row, col, title, hint);
        if (title.isEmpty() && hint.isEmpty()) {
            QToolTip::hideText();
        } else {
            // With a title, both parts are HTML-escaped and shown as a bold title above the hint.
            const QString text = title.isEmpty()
                ? hint
                : QStringLiteral("<b>%1</b><br>%2").arg(title.toHtmlEscaped(), hint.toHtmlEscaped());
            QToolTip::showText(help->globalPos(), text, viewport(), visualRect(index));
        }
        return true;
    }
    return QTableView::viewportEvent(event);
}

void TDataGrid::onSectionMoved(int logical, int oldVisual, int newVisual)
{
    if (applying_)
        return;
    Q_UNUSED(logical);
    // Moving a column moves its data; the header goes back to its natural order.
    applying_ = true;
    // The header is put back under applying_, so the sectionMoved this raises returns at once and
    // visual and logical indices stay equal; the sheet then moves the data. Dragging section 2 to
    // 4 with colOffset() of 1 moves sheet column 3 to 5.
    hHeader_->moveSection(newVisual, oldVisual);
    applying_ = false;
    sheet_->moveColumn(oldVisual + colOffset(), newVisual + colOffset());
    refresh();
}

// ---- selection and editing -------------------------------------------------------------------

int TDataGrid::Col() const
{
    const QModelIndex index = currentIndex();
    // Without a current cell, the first column after the fixed ones.
    return index.isValid() ? model_->gridCol(index) : FixedCols();
}

int TDataGrid::Row() const
{
    const QModelIndex index = currentIndex();
    return index.isValid() ? model_->gridRow(index) : FixedRows();
}

void TDataGrid::FocusCell(int col, int row)
{
    const QModelIndex index = model_->index(row - rowOffset(), col - colOffset());
    // Cells in the fixed area or out of range give an invalid index and are ignored.
    if (index.isValid())
        setCurrentIndex(index);
}

bool TDataGrid::IsEditing() const { return state() == EditingState; }

void TDataGrid::HideCellEdit()
{
    if (state() != EditingState)
        return;
    // Editors are direct children of the viewport; each line edit or combo box commits its text
    // before it is closed.
    for (QWidget* editor : viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (qobject_cast<QLineEdit*>(editor) || qobject_cast<QComboBox*>(editor)) {
            commitData(editor);
            closeEditor(editor, QAbstractItemDelegate::NoHint);
        }
    }
}

// ---- delimited text ----------------------------------------------------------------------------

void TDataGrid::LoadFromCSV(const QString& fileName, int maxRows, int ignoreRows)
{
    HideCellEdit();
    BeginUpdate();
    // The guard closes the batch, and so refreshes, however the load ends, a thrown exception
    // included.
    const auto updated = qScopeGuard([this] { EndUpdate(); });
    CsvTarget target{*sheet_, settings_->fixedFooters, OnLoadCell, OnLoadProgress};
    loadCsvFile(target, settings_->csv, fileName, maxRows, ignoreRows);
}

} // namespace platform
