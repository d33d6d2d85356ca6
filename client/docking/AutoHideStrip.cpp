#include "AutoHideStrip.h"

#include "SlideOutPanel.h"

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <QLayout>
#include <QMainWindow>
#include <QMouseEvent>
#include <QStyleOptionToolButton>
#include <QStylePainter>

TAutoHideStrip::TAutoHideStrip(QMainWindow* window)
    : QToolBar(window)
    , window_(window)
    , frame_(new TSlideOutPanel(window))
{
    setObjectName(QStringLiteral("pnlAutoHideStrip"));
    setWindowTitle(QStringLiteral("Hidden Panels"));
    setOrientation(Qt::Vertical);
    setMovable(false);
    setFloatable(false);
    setAllowedAreas(Qt::LeftToolBarArea);
    // The strip is the way back to the collapsed panels; it has no menu entry.
    toggleViewAction()->setVisible(false);
    connect(frame_, &TSlideOutPanel::pinClicked, this, [this] {
        if (QDockWidget* panel = frame_->panel())
            pin(panel);
    });
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { focusChanged(now); });
}

void TAutoHideStrip::addPanel(QDockWidget* panel, int width)
{
    auto* tab = new TSideTabButton(this);
    tab->setObjectName(panel->objectName() + QStringLiteral("Tab"));
    tab->setText(panel->windowTitle());
    tab->setToolTip(panel->windowTitle());
    tab->setCheckable(true);
    tab->setToolButtonStyle(Qt::ToolButtonTextOnly);
    QAction* tabAction = addWidget(tab);
    entries_.append({panel, width, tab, tabAction});
    connect(tab, &QToolButton::clicked, this, [this, panel] {
        if (panelOut() == panel)
            slideIn();
        else
            slideOut(panel);
    });
    // Docked by any way (the pin, the View menu, a layout): its contents go
    // home first; closed while docked: back to the strip.
    connect(panel->toggleViewAction(), &QAction::toggled, this, [this, panel](bool shown) {
        if (shown && panelOut() == panel)
            slideIn();
        updateTabs();
    });
}

const TAutoHideStrip::Entry* TAutoHideStrip::entryOf(const QDockWidget* panel) const
{
    for (const Entry& entry : entries_)
        if (entry.panel == panel)
            return &entry;
    return nullptr;
}

QToolButton* TAutoHideStrip::tabOf(QDockWidget* panel) const
{
    const Entry* entry = entryOf(panel);
    return entry ? entry->tab : nullptr;
}

QDockWidget* TAutoHideStrip::panelOut() const { return frame_->panel(); }

namespace {

// The width that shows every column of the tables under `root`.
int tablesWidth(const QWidget* root)
{
    int widest = 0;
    for (const QTableView* table : root->findChildren<QTableView*>()) {
        if (table->isHidden())
            continue;
        const QHeaderView* rows = table->verticalHeader();
        widest = std::max(widest,
            table->horizontalHeader()->length() + (rows->isHidden() ? 0 : rows->width()) + 2 * table->frameWidth()
                + table->verticalScrollBar()->sizeHint().width());
    }
    return widest;
}

} // namespace

int TAutoHideStrip::panelWidth(const Entry& entry) const
{
    // The design width, or what the panel's tables need to show every
    // column, as far as the window beside the strip allows.
    const QWidget* contents = frame_->panel() == entry.panel ? static_cast<const QWidget*>(frame_) : entry.panel;
    const int room = window_->width() - geometry().right() - 1;
    return std::max(entry.width, std::min(tablesWidth(contents) + frame_->chromeWidth(), room));
}

QRect TAutoHideStrip::slideArea(const Entry& entry) const
{
    // Beside the strip, over the whole height of the site.
    const QRect strip = geometry();
    const int left = strip.right() + 1;
    return {left, strip.top(), std::max(0, std::min(panelWidth(entry), window_->width() - left)), strip.height()};
}

void TAutoHideStrip::slideOut(QDockWidget* panel)
{
    const Entry* entry = entryOf(panel);
    if (!entry || !panel->isHidden())
        return;
    slideIn();
    frame_->open(panel, slideArea(*entry));
    entry->tab->setChecked(true);
    qApp->installEventFilter(this);
    frame_->focusContents();
}

void TAutoHideStrip::slideIn()
{
    if (!frame_->panel())
        return;
    qApp->removeEventFilter(this);
    const QDockWidget* panel = frame_->panel();
    frame_->giveBack();
    if (const Entry* entry = entryOf(panel))
        entry->tab->setChecked(false);
}

void TAutoHideStrip::pin(QDockWidget* panel)
{
    const Entry* entry = entryOf(panel);
    if (!entry)
        return;
    slideIn();
    panel->setFloating(false);
    panel->show();
    panel->raise();
    updateTabs();
    // The design width, as far as the others' minimum sizes leave room (the
    // user widens it by its splitter where its tables need more): a minimum
    // for one pass of the layout, since the layout shares out a shortfall
    // between the panel and its neighbours.
    QLayout* layout = window_->layout();
    if (!layout)
        return;
    layout->activate();
    const int others = window_->minimumSizeHint().width() - panel->minimumSizeHint().width();
    const int width = std::min(entry->width, window_->width() - others);
    if (width <= panel->width())
        return;
    const int minimum = panel->minimumWidth();
    panel->setMinimumWidth(width);
    layout->activate();
    panel->setMinimumWidth(minimum);
}

void TAutoHideStrip::updateTabs()
{
    bool any = false;
    for (const Entry& entry : entries_) {
        const bool collapsed = entry.panel->isHidden();
        entry.tabAction->setVisible(collapsed);
        entry.tab->setChecked(collapsed && panelOut() == entry.panel);
        any = any || collapsed;
    }
    setVisible(any);
}

void TAutoHideStrip::focusChanged(QWidget* now)
{
    // Only a control of this window outside the frame takes the panel in;
    // popups and dialogs that the panel opens leave it out.
    if (!frame_->panel() || !now || now->window() != window_)
        return;
    if (now != frame_ && !frame_->isAncestorOf(now))
        slideIn();
}

bool TAutoHideStrip::eventFilter(QObject* watched, QEvent* event)
{
    if (!frame_->panel())
        return false;
    if (event->type() == QEvent::Resize && watched == window_) {
        if (const Entry* entry = entryOf(frame_->panel()))
            frame_->setGeometry(slideArea(*entry));
    } else if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
        // A click elsewhere in the window; the strip's tabs decide themselves.
        auto* widget = static_cast<QWidget*>(watched);
        if (widget->window() == window_ && widget != frame_ && !frame_->isAncestorOf(widget) && widget != this
            && !isAncestorOf(widget))
            slideIn();
    }
    return false;
}

QSize TSideTabButton::sizeHint() const { return QToolButton::sizeHint().transposed(); }

void TSideTabButton::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    painter.rotate(90);
    painter.translate(0, -width());
    option.rect = QRect(0, 0, height(), width());
    painter.drawComplexControl(QStyle::CC_ToolButton, option);
}
