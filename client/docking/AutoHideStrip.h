#pragma once

#include <QList>
#include <QToolBar>
#include <QToolButton>

class QDockWidget;
class QMainWindow;
class TSideTabButton;
class TSlideOutPanel;

// The side strip of the panels that hide automatically. While such a panel
// is not docked, its tab in the strip slides it out over the other panels
// at its width, or as wide as its tables need; it slides back in when the focus or a click goes elsewhere
// in the window, or when its tab is clicked again. Its pin button docks it
// in its place at its design width; a docked panel that is closed returns
// to the strip.
class TAutoHideStrip : public QToolBar {
    Q_OBJECT
public:
    explicit TAutoHideStrip(QMainWindow* window);

    // Adds the panel's tab; `width` is the panel's design width: its width
    // when pinned, and its least width when it slides out.
    void addPanel(QDockWidget* panel, int width);
    QToolButton* tabOf(QDockWidget* panel) const;
    TSlideOutPanel* slideOutFrame() const { return frame_; }
    // The panel slid out, or nullptr.
    QDockWidget* panelOut() const;

    void slideOut(QDockWidget* panel);
    void slideIn();
    void pin(QDockWidget* panel);
    // Shows the tabs of the panels that are not docked, and the strip while
    // it has one.
    void updateTabs();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Entry {
        QDockWidget* panel;
        int width;
        TSideTabButton* tab;
        QAction* tabAction;
    };
    const Entry* entryOf(const QDockWidget* panel) const;
    void focusChanged(QWidget* now);
    int panelWidth(const Entry& entry) const;
    QRect slideArea(const Entry& entry) const;

    QMainWindow* window_;
    TSlideOutPanel* frame_;
    QList<Entry> entries_;
};

// A strip tab: the panel's caption written downwards.
class TSideTabButton : public QToolButton {
    Q_OBJECT
public:
    using QToolButton::QToolButton;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
};
