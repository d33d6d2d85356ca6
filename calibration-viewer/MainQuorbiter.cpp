/*
 * TfrmQuorbiter is the Qt window over a CalibrationViewer. It builds every widget at a fixed
 * position, sends each widget signal through handle() to the matching viewer handler, and then
 * copies the viewer's display back into the widgets with showDisplay(). While showDisplay runs,
 * showingDisplay_ stops the grid's own selection signal from reaching the viewer again. The
 * history list and the chart are refreshed only when their revision counters change. Printing
 * builds the report from the texts the widgets show at that moment.
 */
#include "MainQuorbiter.h"

#include "CalibrationChartView.h"
#include "RptCalibration.h"
#include "ui/DefaultHandler.h"

#include <QApplication>
#include <QChartView>
#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QStringListModel>
#include <QStyle>
#include <QTableWidget>

namespace quorbit {

namespace {

// The client area has a fixed size, and the panel, grid and chart geometry below are all derived
// from these two values.
constexpr int kClientWidth = 631;
constexpr int kClientHeight = 530;
// One width per grid column, in column order; the array's size is tied to kGridColumns.
constexpr std::array<int, kGridColumns> kColumnWidths{45, 54, 54, 54, 46, 64, 64, 49, 55, 100};
constexpr int kGridRowHeight = 14;
// The value boxes: left edge and least width inside the panel; they widen to
// their text up to the most width, and the chart to their right gives way.
constexpr int kValueBoxLeft = 146;
constexpr int kValueBoxWidth = 88;
constexpr int kValueBoxMostWidth = 240;
constexpr int kChartGap = 4;
constexpr int kLineEditTextMargin = 6; // a line edit's inner space beside its text, and some to spare
// Name of the dynamic property that carries a point button's edit number from pointButton to
// btnIgnorePntClick.
const char* const kTagProperty = "tag";

// A small printer glyph for the print button.
QIcon printerIcon()
{
    // Drawn at 28 by 28 to match the icon size the print button is given.
    QPixmap pixmap(28, 28);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(40, 40, 40), 1.5));
    painter.setBrush(Qt::white);
    painter.drawRect(QRectF(8, 3, 12, 8));
    painter.setBrush(QColor(150, 150, 160));
    painter.drawRoundedRect(QRectF(3, 10, 22, 10), 2, 2);
    painter.setBrush(Qt::white);
    painter.drawRect(QRectF(8, 16, 12, 9));
    painter.drawLine(QPointF(10, 19), QPointF(18, 19));
    painter.drawLine(QPointF(10, 22), QPointF(16, 22));
    return QIcon(pixmap);
}

QLabel* label(QWidget* parent, const QString& text, const QRect& geometry, const QString& name = {})
{
    auto* l = new QLabel(text, parent);
    l->setGeometry(geometry);
    if (!name.isEmpty())
        l->setObjectName(name);
    return l;
}

// Starts with no entry selected, so nothing shows until showDisplay applies the viewer's
// selection.
QComboBox* dropDownList(QWidget* parent, const QString& name, const QRect& geometry, const QStringList& entries = {})
{
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->setEditable(false);
    box->setGeometry(geometry);
    box->addItems(entries);
    box->setCurrentIndex(-1);
    return box;
}

// Read-only because these boxes only show values the viewer computes; showDisplay writes them.
QLineEdit* readOnlyEdit(QWidget* parent, const QString& name, const QRect& geometry)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setReadOnly(true);
    edit->setGeometry(geometry);
    return edit;
}

QPushButton* pointButton(
    QWidget* parent, const QString& caption, const QString& hint, const QString& name, int tag, const QRect& geometry)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setToolTip(hint);
    button->setProperty(kTagProperty, tag);
    button->setGeometry(geometry);
    // Disabled until showDisplay enables each button from the viewer's button state.
    button->setEnabled(false);
    return button;
}

QString verdictStyle(Verdict verdict)
{
    switch (verdict) {
    case Verdict::Passed: return QStringLiteral("QLabel { color: rgb(0, 255, 0); font-weight: bold; }");
    case Verdict::Failed: return QStringLiteral("QLabel { color: rgb(255, 0, 0); font-weight: bold; }");
    // Unknown falls through to the plain black style below.
    case Verdict::Unknown: break;
    }
    return QStringLiteral("QLabel { color: rgb(0, 0, 0); font-weight: bold; }");
}

} // namespace

// The window flags leave out the maximize button, and the size is fixed below.
TfrmQuorbiter::TfrmQuorbiter(
    const QStringList& arguments, const QString& programFolder, platform::FormatSettings settings, QWidget* parent)
    : QWidget(parent,
        Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
            | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
    , viewer_(std::move(settings))
{
    setObjectName(QStringLiteral("frmQuorbiter"));
    setWindowTitle(QStringLiteral("Calibration Viewer"));
    setFixedSize(kClientWidth, kClientHeight);
    // The controls must exist before FormCreate and showDisplay, which fill them.
    createControls();
    // Each true sets one override cursor and each false removes one, so the calls have to come in
    // pairs.
    viewer_.setBusyIndicator([](bool busy) {
        if (busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    });
    viewer_.setDisplayRefresh([this] { showDisplay(); });
    viewer_.FormCreate(arguments, programFolder);
    // Shows the start-up state (titles, boxes, empty values) before the window appears; the
    // history is filled later, on the first show.
    showDisplay();

    // Centres the window on the primary screen's usable area, leaving out space such as a taskbar.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(0, 0), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

TfrmQuorbiter::~TfrmQuorbiter() = default;

void TfrmQuorbiter::createControls()
{
    btnCalPrint = new QPushButton(this);
    btnCalPrint->setObjectName(QStringLiteral("btnCalPrint"));
    btnCalPrint->setGeometry(4, 4, 40, 40);
    btnCalPrint->setToolTip(QStringLiteral("Print calibration"));
    // A button with a picture only: a screen reader says its hint.
    btnCalPrint->setAccessibleName(btnCalPrint->toolTip());
    btnCalPrint->setIcon(printerIcon());
    btnCalPrint->setIconSize(QSize(28, 28));
    // Opened directly rather than through handle(), since printing changes no display state.
    connect(btnCalPrint, &QPushButton::clicked, this, [this] { btnCalPrintClick(); });

    Label1 = label(this, QStringLiteral("History:"), QRect(54, 16, 50, 18), QStringLiteral("Label1"));
    cbxCalLibrary = dropDownList(this, QStringLiteral("cbxCalLibrary"), QRect(106, 13, 380, 24));
    // The history shows the viewer's list of titles itself, shared, not an
    // item of its own for each run: a library of many runs takes the room
    // of its titles once.
    historyModel_ = new QStringListModel(cbxCalLibrary);
    cbxCalLibrary->setModel(historyModel_);
    // activated is emitted only for a user's choice, not for setCurrentIndex, so showDisplay
    // selecting a run does not load it again.
    connect(cbxCalLibrary, &QComboBox::activated, this, [this](int index) { cbxCalLibraryChange(index); });

    PanelCalHistory = new QFrame(this);
    PanelCalHistory->setObjectName(QStringLiteral("PanelCalHistory"));
    PanelCalHistory->setFrameShape(QFrame::StyledPanel);
    // The panel fills the client area below the history row, with a 4-pixel margin.
    PanelCalHistory->setGeometry(4, 50, kClientWidth - 8, kClientHeight - 54);
    QWidget* panel = PanelCalHistory;

    Label4 = label(panel, QStringLiteral("Passed:"), QRect(8, 6, 50, 18), QStringLiteral("Label4"));
    lblPassed = label(panel, QStringLiteral("----"), QRect(60, 6, 60, 18), QStringLiteral("lblPassed"));
    lblCalIndex
        = label(panel, QStringLiteral("----"), QRect(panel->width() - 210, 6, 200, 18), QStringLiteral("lblCalIndex"));
    lblCalIndex->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont bold = lblCalIndex->font();
    bold.setBold(true);
    lblCalIndex->setFont(bold);

    const int captionLeft = 8, captionWidth = 140, boxLeft = kValueBoxLeft, boxWidth = kValueBoxWidth;
    label(panel, QStringLiteral("Fit Type"), QRect(captionLeft, 30, captionWidth, 18));
    // The fit, mode and unit boxes take the viewer's entries as they stand at construction;
    // showChoice replaces them later when they differ.
    cbxFitType = dropDownList(
        panel, QStringLiteral("cbxFitType"), QRect(captionLeft, 48, 220, 24), viewer_.display().fitBox.entries);
    connect(cbxFitType, &QComboBox::activated, this, [this](int index) { cbxFitTypeChange(index); });

    Label2 = label(
        panel, QStringLiteral("Measument Mode"), QRect(captionLeft, 78, captionWidth, 18), QStringLiteral("Label2"));
    cbxMeasureMode = dropDownList(
        panel, QStringLiteral("cbxMeasureMode"), QRect(boxLeft, 76, boxWidth, 24), viewer_.display().modeBox.entries);
    connect(cbxMeasureMode, &QComboBox::activated, this, [this](int index) { cbxMeasureModeChange(index); });

    label(panel, QStringLiteral("Slope"), QRect(captionLeft, 108, captionWidth, 18));
    edtCalibrationSlope = readOnlyEdit(panel, QStringLiteral("edtCalibrationSlope"), QRect(boxLeft, 106, boxWidth, 22));
    label(panel, QStringLiteral("Y Intercept"), QRect(captionLeft, 134, captionWidth, 18));
    edtCalibrationYIntercept
        = readOnlyEdit(panel, QStringLiteral("edtCalibrationYIntercept"), QRect(boxLeft, 132, boxWidth, 22));
    Label8 = label(panel, kCaptionCorrelation, QRect(captionLeft, 160, captionWidth, 18), QStringLiteral("Label8"));
    edtCalibrationCC = readOnlyEdit(panel, QStringLiteral("edtCalibrationCC"), QRect(boxLeft, 158, boxWidth, 22));
    label(panel, QStringLiteral("Reslope %"), QRect(captionLeft, 186, captionWidth, 18));
    edtReslopePC = readOnlyEdit(panel, QStringLiteral("edtReslopePC"), QRect(boxLeft, 184, boxWidth, 22));
    label(panel, QStringLiteral("Unit"), QRect(captionLeft, 212, captionWidth, 18));
    cbxCalUnit = dropDownList(
        panel, QStringLiteral("cbxCalUnit"), QRect(boxLeft, 210, boxWidth, 24), viewer_.display().unitBox.entries);
    connect(cbxCalUnit, &QComboBox::activated, this, [this](int index) { cbxCalUnitChange(index); });

    // The tags 0, 1 and 2 are read back as PointEdit values when a button is clicked.
    btnIgnorePnt = pointButton(panel, QStringLiteral("&Ignore"), QStringLiteral("Ignore Point"),
        QStringLiteral("btnIgnorePnt"), 0, QRect(captionLeft, 242, 72, 26));
    btnRestorePnt = pointButton(panel, QStringLiteral("&Restore"), QStringLiteral("Restore Point"),
        QStringLiteral("btnRestorePnt"), 1, QRect(captionLeft + 76, 242, 72, 26));
    btnDeletePnt = pointButton(panel, QStringLiteral("&Delete"), QStringLiteral("Delete Point"),
        QStringLiteral("btnDeletePnt"), 2, QRect(captionLeft + 152, 242, 72, 26));
    for (QPushButton* button : {btnIgnorePnt, btnRestorePnt, btnDeletePnt})
        connect(button, &QPushButton::clicked, this, [this, button] { btnIgnorePntClick(button); });

    chart_ = std::make_unique<CalibrationChartView>(QStringLiteral("METHOD CALIBRATION"));
    // The view displays the chart that chart_ hands over, and chart_ keeps drawing into it
    // whenever showDisplay calls show.
    ChartCalHistory = new QChartView(chart_->releaseChart(), panel);
    ChartCalHistory->setObjectName(QStringLiteral("ChartCalHistory"));
    // Placed after the view exists because layoutValueBoxes sets the chart's geometry.
    layoutValueBoxes();
    ChartCalHistory->setRenderHint(QPainter::Antialiasing, false);

    // The display grid keeps its titles in row 0, which here become header labels, so widget row r
    // - 1 shows display row r.
    StringGridCalibration0 = new QTableWidget(kLastPointRow, kGridColumns, panel);
    QTableWidget* grid = StringGridCalibration0;
    grid->setObjectName(QStringLiteral("StringGridCalibration0"));
    grid->setGeometry(6, 276, panel->width() - 12, panel->height() - 282);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setTextElideMode(Qt::ElideNone);
    grid->setWordWrap(false);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setMinimumSectionSize(kGridRowHeight);
    grid->verticalHeader()->setDefaultSectionSize(kGridRowHeight);
    grid->horizontalHeader()->setFixedHeight(kGridRowHeight + 4);
    grid->horizontalHeader()->setHighlightSections(false);
    QFont gridFont = grid->font();
    gridFont.setPixelSize(9);
    grid->setFont(gridFont);
    grid->horizontalHeader()->setFont(gridFont);
    for (int column = 0; column < kGridColumns; ++column)
        grid->setColumnWidth(column, kColumnWidths[std::size_t(column)]);
    // Every cell gets an item up front so showGrid can set text on item() without a null check.
    for (int row = 0; row < kLastPointRow; ++row)
        for (int column = 0; column < kGridColumns; ++column)
            grid->setItem(row, column, new QTableWidgetItem);
    // Selection changes made by showGrid are ignored while showingDisplay_ is set, and a cleared
    // selection (row -1) is ignored always; the +1 turns the widget row into a display row.
    connect(grid, &QTableWidget::currentCellChanged, this, [this](int row, int column, int, int) {
        if (!showingDisplay_ && row >= 0)
            StringGridCalibration0SelectCell(column, row + 1);
    });
}

void TfrmQuorbiter::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Show events repeat, for example after the window is restored from a minimize, but the
    // library is listed only on the first one.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void TfrmQuorbiter::FormShow()
{
    // The hourglass is shown because listing a large library can take a while.
    handle([this] { viewer_.FormShow(); }, true);
}

void TfrmQuorbiter::cbxCalLibraryChange(int index)
{
    handle([this, index] { viewer_.cbxCalLibraryChange(index); }, true);
}

void TfrmQuorbiter::cbxCalUnitChange(int index)
{
    // No hourglass here, since these handlers may ask a question first; the viewer's refit shows
    // it while computing.
    handle([this, index] { viewer_.cbxCalUnitChange(index); });
}

void TfrmQuorbiter::cbxMeasureModeChange(int index)
{
    handle([this, index] { viewer_.cbxMeasureModeChange(index); });
}

void TfrmQuorbiter::cbxFitTypeChange(int index)
{
    handle([this, index] { viewer_.cbxFitTypeChange(index); });
}

void TfrmQuorbiter::StringGridCalibration0SelectCell(int column, int row)
{
    handle([this, column, row] { viewer_.StringGridCalibration0SelectCell(column, row); });
}

void TfrmQuorbiter::btnIgnorePntClick(QObject* sender)
{
    // The tag was set by pointButton as 0, 1 or 2.
    const auto edit = static_cast<PointEdit>(sender->property(kTagProperty).toInt());
    handle([this, edit] { viewer_.btnIgnorePntClick(edit); });
}

void TfrmQuorbiter::btnCalPrintClick()
{
    // Clicks while a report is already open are ignored.
    if (RptCalibrationFrm)
        return;
    platform::runGuarded([this] {
        TRptCalibrationFrm report(this, viewer_.formatSettings());
        RptCalibrationFrm = &report;
        // The pointer is cleared when the report leaves scope, also when printing throws.
        const auto forget = qScopeGuard([] { RptCalibrationFrm = nullptr; });
        report.copyChart(viewer_.display().chart);
        // The report takes the texts the widgets show rather than the viewer's fields, so it
        // prints what the user sees.
        report.PrintReport(viewer_.display().grid, 0, cbxFitType->currentText(), cbxMeasureMode->currentText(),
            edtCalibrationSlope->text(), edtCalibrationYIntercept->text(), edtCalibrationCC->text(),
            edtReslopePC->text(), cbxCalUnit->currentText());
    });
}

void TfrmQuorbiter::handle(const std::function<void()>& handler, bool busy)
{
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    // The display is shown even when the handler fails, before its message.
    platform::runGuarded([&] {
        // The guard runs during unwinding inside the guarded call, so the cursor comes back and
        // the display is redrawn before the failure is reported.
        const auto show = qScopeGuard([&] {
            if (busy)
                QApplication::restoreOverrideCursor();
            showDisplay();
        });
        handler();
    });
}

void TfrmQuorbiter::showChoice(QComboBox* box, const ChoiceBox& choice)
{
    QStringList current;
    current.reserve(box->count());
    for (int i = 0; i < box->count(); ++i)
        current << box->itemText(i);
    // The box is rebuilt only when its entries differ, which keeps unchanged boxes from being
    // cleared on every redraw.
    if (current != choice.entries) {
        box->clear();
        box->addItems(choice.entries);
    }
    // A selection of -1 leaves the box showing no entry.
    box->setCurrentIndex(choice.selected);
}

void TfrmQuorbiter::showDisplay()
{
    showingDisplay_ = true;
    // The guard clears the flag even if a widget update throws.
    const auto done = qScopeGuard([this] { showingDisplay_ = false; });
    const CalibrationDisplay& d = viewer_.display();

    // The history model is reloaded only after the viewer has changed the list, so a long list is
    // not copied on every redraw.
    if (shownHistoryRevision_ != d.historyRevision) {
        historyModel_->setStringList(d.history.entries);
        shownHistoryRevision_ = d.historyRevision;
    }
    cbxCalLibrary->setCurrentIndex(d.history.selected);
    showChoice(cbxCalUnit, d.unitBox);
    showChoice(cbxMeasureMode, d.modeBox);
    showChoice(cbxFitType, d.fitBox);

    for (const auto& [edit, text] :
        {std::pair{edtCalibrationSlope, &d.slopeText}, std::pair{edtCalibrationYIntercept, &d.interceptText},
            std::pair{edtCalibrationCC, &d.correlationText}, std::pair{edtReslopePC, &d.reslopeText}}) {
        edit->setText(*text);
        edit->setCursorPosition(0); // a long number shows from its start
    }
    // Done after the texts are set, because the box widths depend on them.
    layoutValueBoxes();
    Label8->setText(d.correlationCaption);
    lblPassed->setText(verdictText(d.verdict));
    lblPassed->setStyleSheet(verdictStyle(d.verdict));
    lblCalIndex->setText(d.indexText);

    btnIgnorePnt->setEnabled(d.buttons.ignore);
    btnRestorePnt->setEnabled(d.buttons.restore);
    btnDeletePnt->setEnabled(d.buttons.remove);

    showGrid();
    // The chart is redrawn only when its revision has moved; otherwise the view keeps what it
    // already shows.
    if (shownChartRevision_ != d.chart.revision) {
        chart_->show(d.chart);
        shownChartRevision_ = d.chart.revision;
        ChartCalHistory->viewport()->update(); // the whole chart, margins and labels included
    }
}

// All four value boxes share one width: the widest text's need, no less than 88 and no more than
// 240. For example, a need of 130 gives chartLeft = 146 + 130 + 4 = 280, and in the 623-wide panel
// a chart 337 wide.
void TfrmQuorbiter::layoutValueBoxes()
{
    const std::array<QLineEdit*, 4> boxes{
        edtCalibrationSlope, edtCalibrationYIntercept, edtCalibrationCC, edtReslopePC};
    int width = kValueBoxWidth;
    for (QLineEdit* box : boxes) {
        // The text, the frame on both sides and the line edit's own margins.
        const int frame = box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, box);
        const QMargins margins = box->textMargins();
        const int needed = box->fontMetrics().horizontalAdvance(box->text()) + 2 * frame + margins.left()
            + margins.right() + 2 * kLineEditTextMargin;
        // Each box can raise the shared width but never past the cap, so a very long number shows
        // cut off rather than pushing the chart away.
        width = std::max(width, std::min(needed, kValueBoxMostWidth));
    }
    for (QLineEdit* box : boxes)
        box->resize(width, box->height());
    const int chartLeft = kValueBoxLeft + width + kChartGap;
    ChartCalHistory->setGeometry(chartLeft, 26, PanelCalHistory->width() - 6 - chartLeft, 246);
}

void TfrmQuorbiter::showGrid()
{
    const PointGrid& grid = viewer_.display().grid;
    QStringList titles;
    // The display grid's row 0 holds the column titles, shown here as the header.
    for (int column = 0; column < kGridColumns; ++column)
        titles << grid.cell(0, column);
    StringGridCalibration0->setHorizontalHeaderLabels(titles);
    for (int row = kFirstPointRow; row <= kLastPointRow; ++row)
        for (int column = 0; column < kGridColumns; ++column)
            StringGridCalibration0->item(row - 1, column)->setText(grid.cell(row, column));
    // Once a run is shown, the row the point buttons act on is shown selected.
    const int current = viewer_.display().currentRow - 1;
    // Only when a run is chosen and the current row is a point row; the column is kept, and max(0,
    // ...) covers a grid with no current column (-1).
    if (viewer_.display().history.selected >= 0 && current >= 0 && StringGridCalibration0->currentRow() != current)
        StringGridCalibration0->setCurrentCell(current, std::max(0, StringGridCalibration0->currentColumn()));
}

} // namespace quorbit
