#include "AutoHideStrip.h"

#include <QAction>
#include <QDockWidget>
#include <QMainWindow>
#include <QStyleOptionToolButton>
#include <QStylePainter>

TAutoHideStrip::TAutoHideStrip(QWidget* parent)
    : QToolBar(parent)
{
    setObjectName(QStringLiteral("pnlAutoHideStrip"));
    setWindowTitle(QStringLiteral("Hidden Panels"));
    setOrientation(Qt::Vertical);
    setMovable(false);
    setFloatable(false);
    setAllowedAreas(Qt::LeftToolBarArea);
    // The strip is the way back to the collapsed panels; it has no menu entry.
    toggleViewAction()->setVisible(false);
}

void TAutoHideStrip::addPanel(QDockWidget* panel, int openWidth)
{
    auto* tab = new TSideTabButton(this);
    tab->setObjectName(panel->objectName() + QStringLiteral("Tab"));
    QAction* open = panel->toggleViewAction();
    tab->setDefaultAction(open);
    tab->setToolButtonStyle(Qt::ToolButtonTextOnly);
    addWidget(tab);
    // The first opening gives the panel its design width.
    auto firstOpen = std::make_shared<bool>(true);
    connect(open, &QAction::toggled, panel, [panel, openWidth, firstOpen](bool shown) {
        if (!shown)
            return;
        panel->raise();
        if (auto* window = qobject_cast<QMainWindow*>(panel->parentWidget()); window && *firstOpen) {
            *firstOpen = false;
            window->resizeDocks({panel}, {openWidth}, Qt::Horizontal);
        }
    });
}

QToolButton* TAutoHideStrip::tabOf(QDockWidget* panel) const
{
    return findChild<QToolButton*>(panel->objectName() + QStringLiteral("Tab"));
}

QSize TSideTabButton::sizeHint() const
{
    return QToolButton::sizeHint().transposed();
}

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
