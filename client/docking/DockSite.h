#pragma once

#include "panels/PanelTable.h"

#include <QFont>
#include <QList>
#include <QObject>
#include <QRect>
#include <QSet>
#include <QString>

class QDockWidget;
class QMainWindow;
class QWidget;
class TAutoHideStrip;

// The main window's dock site: its panels, the design layout, the layout
// files, the document area, the dock style, the site font and the scrolling
// of document tabs.
class TDockSite : public QObject {
    Q_OBJECT
public:
    // Arranges the panels of the panel table in the design layout at once.
    TDockSite(QMainWindow* window, const QList<TDockedPanel>& panels);

    // In design order.
    const QList<QDockWidget*>& panels() const { return panels_; }
    const QList<TDockedPanel>& dockedPanels() const { return docked_; }
    // The panel's entry in the panel table; nullptr for a dock widget that is
    // no panel of the site.
    const TPanelEntry* entryOf(const QDockWidget* panel) const;
    TAutoHideStrip* autoHideStrip() const { return strip_; }

    // The design layout, with its sizes.
    void ApplyDesignLayout();
    // Writes the layout document with the window's bounds. Raises when the
    // file cannot be written.
    void SaveToFile(const QString& fileName) const;
    // Reads a layout document and applies it with the window's bounds. A file
    // that cannot be read, does not parse, names panels that do not exist or
    // holds a bad window record raises, and the window stays as it was.
    void LoadFromFile(const QString& fileName);

    // Docks the panel as the last tab of the document area and shows it.
    void DockAsTabbedDocument(QDockWidget* panel);
    // Whether the panel sits on a tab page together with other panels.
    bool isOnTabPage(QDockWidget* panel) const;
    // Closes the first panel, in index order, that holds the focus; false
    // when none does.
    bool CloseActivePanel();

    bool ScrollDocTabs() const { return scrollDocTabs_; }
    void setScrollDocTabs(bool on);

    // The dock style ("VS2005" ... "VS2012Dark", or "VCLStyle").
    const QString& StyleName() const { return styleName_; }
    void setStyleName(const QString& name);

    QFont font() const { return font_; }
    void setFont(const QFont& font);

private:
    // The panels of a zone of the design layout: its active panel first,
    // then the others in table order.
    QList<QDockWidget*> zonePanels(TDockZone zone) const;
    QDockWidget* activePanel(TDockZone zone) const;
    void arrange();
    void raiseActivePanels();
    void applyTabScrolling();
    // Moves and sizes the window to the bounds of a layout record, kept on
    // the available screen area.
    void placeWindow(const QRect& bounds);

    QMainWindow* window_;
    QList<TDockedPanel> docked_;
    QList<QDockWidget*> panels_;
    TAutoHideStrip* strip_;
    bool scrollDocTabs_ = true;
    QString styleName_;
    QFont font_;
    QSet<const QWidget*> ownFont_;
};
