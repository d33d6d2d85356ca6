#pragma once

#include <QList>
#include <QString>
#include <functional>

class QDockWidget;
class TPanel;
struct TPanelContext;

// Where a panel sits in the design layout. The site is split left and
// right: the side column on the left; on the right the top part (the
// panels beside the documents, then the document area) over the bottom
// part.
enum class TDockZone {
    Side,      // the left column, over the whole height
    Beside,    // the top part, left of the document area
    Documents, // the tab zone of the top part: the document area
    Bottom,    // the tab zone of the bottom part
};

// One dock panel of the main window.
struct TPanelEntry {
    // The dock panel's name; the layout files name the panels by it.
    QString name;
    QString caption;
    // Its image in panelImages(), carried by its View menu item.
    int imageIndex = 0;
    TDockZone zone = TDockZone::Bottom;
    // Shown on top of its zone's tabs in the design layout (the zone's tabs
    // are its active panel, then the others in table order).
    bool activeTab = false;
    // Set to hide automatically, into the side strip, at this width; 0: not.
    int autoHideWidth = 0;
    // Its header opens the panel header menu.
    bool headerMenu = true;
    // Makes the panel's contents.
    std::function<TPanel*(const TPanelContext&)> create;
};

// The dock panels of the main window, in design order: what the window
// makes, the docking arranges, the View menu lists and the layout files
// name.
const QList<TPanelEntry>& PanelTable();

// A panel of the table as the window made it.
struct TDockedPanel {
    const TPanelEntry* entry;
    QDockWidget* dock;
    TPanel* contents;
};
