/*
 * Adds the View menu's panel items and the two-item header menu, and wires both to the dock site.
 * The constructor builds the header menu once. It also connects the context-menu request of each
 * panel whose table entry sets headerMenu. A right-click then passes through headerMenuRequested,
 * which keeps only clicks on the header. PopupMenu1Popup records the panel in menuPanel_ and
 * enables the items, and exec shows the menu. The item handlers act on that recorded panel. View
 * menu items need no shared state: each one captures its own panel and shows and raises it.
 */
#include "PanelMenus.h"

#include "DockSite.h"
#include "panels/PanelImages.h"

#include <QAction>
#include <QDockWidget>
#include <QMenu>

TPanelMenus::TPanelMenus(TDockSite* site, QMenu* viewMenu)
    : QObject(site)
    , site_(site)
    , viewMenu_(viewMenu)
    , PopupMenu1(new QMenu(viewMenu->parentWidget()))
{
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    TabbedDocument1 = PopupMenu1->addAction(QStringLiteral("Tabbed Document"));
    TabbedDocument1->setObjectName(QStringLiteral("TabbedDocument1"));
    Hide1 = PopupMenu1->addAction(QStringLiteral("Hide"));
    Hide1->setObjectName(QStringLiteral("Hide1"));
    connect(TabbedDocument1, &QAction::triggered, this, [this] { TabbedDocument1Click(); });
    connect(Hide1, &QAction::triggered, this, [this] { Hide1Click(); });

    for (const TDockedPanel& docked : site_->dockedPanels()) {
        // Panels whose entry does not ask for the header menu keep their default context-menu
        // policy and get no connection.
        if (!docked.entry->headerMenu)
            continue;
        QDockWidget* panel = docked.dock;
        panel->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(panel, &QWidget::customContextMenuRequested, this,
            [this, panel](const QPoint& position) { headerMenuRequested(panel, position); });
    }
}

void TPanelMenus::AddPanelMenuItem(QDockWidget* panel)
{
    QAction* item = viewMenu_->addAction(panel->windowTitle());
    // A dock widget that has no entry in the site gets an item without an icon.
    if (const TPanelEntry* entry = site_->entryOf(panel))
        item->setIcon(panelImages().value(entry->imageIndex));
    item->setObjectName(panel->objectName() + QStringLiteral("MenuItem"));
    connect(item, &QAction::triggered, this, [this, panel] { PanelMenuItemClick(panel); });
}

void TPanelMenus::PanelMenuItemClick(QDockWidget* panel)
{
    panel->show();
    panel->raise();
}

void TPanelMenus::headerMenuRequested(QDockWidget* panel, const QPoint& position)
{
    // Only the header opens the menu; the contents keep their own.
    if (panel->widget() && position.y() >= panel->widget()->geometry().top())
        return;
    // The items are prepared before exec, which blocks until the menu closes; mapToGlobal turns
    // the panel-relative click position into screen coordinates.
    PopupMenu1Popup(panel);
    PopupMenu1->exec(panel->mapToGlobal(position));
}

void TPanelMenus::PopupMenu1Popup(QDockWidget* panel)
{
    menuPanel_ = panel;
    // Both items go disabled for a null panel and for a panel tabbed together with others.
    const bool enabled = panel && !site_->isOnTabPage(panel);
    TabbedDocument1->setEnabled(enabled);
    Hide1->setEnabled(enabled);
}

void TPanelMenus::TabbedDocument1Click()
{
    // menuPanel_ stays set after the menu closes, so these handlers act on the panel the menu last
    // opened on.
    if (menuPanel_)
        site_->DockAsTabbedDocument(menuPanel_);
}

void TPanelMenus::Hide1Click()
{
    if (menuPanel_)
        menuPanel_->hide();
}
