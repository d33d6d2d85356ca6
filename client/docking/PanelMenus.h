#pragma once

#include <QObject>

class QAction;
class QDockWidget;
class QMenu;
class TDockSite;

// The View menu, one item per dock panel, and the panel header menu
// ("Tabbed Document", "Hide") of every panel that has one.
class TPanelMenus : public QObject {
    Q_OBJECT
public:
    // `viewMenu` is the View button's menu. The header menu opens on the
    // panels whose entry in the panel table asks for it.
    TPanelMenus(TDockSite* site, QMenu* viewMenu);

    // A View menu item captioned with the panel's caption and carrying its
    // image, which shows it.
    void AddPanelMenuItem(QDockWidget* panel);

    QMenu* headerMenu() const { return PopupMenu1; }
    QAction* tabbedDocumentItem() const { return TabbedDocument1; }
    QAction* hideItem() const { return Hide1; }
    // Prepares the header menu for the panel it opens on (nothing: not on
    // a panel): both items are enabled exactly when the panel is not on a
    // tab page.
    void PopupMenu1Popup(QDockWidget* panel);

private:
    void PanelMenuItemClick(QDockWidget* panel);
    void TabbedDocument1Click();
    void Hide1Click();
    void headerMenuRequested(QDockWidget* panel, const QPoint& position);

    TDockSite* site_;
    QMenu* viewMenu_;
    QMenu* PopupMenu1;
    QAction* TabbedDocument1;
    QAction* Hide1;
    QDockWidget* menuPanel_ = nullptr;
};
