#pragma once

#include <QToolBar>
#include <QToolButton>

class QDockWidget;

// The side strip of the panels that hide automatically: each panel stays
// collapsed into a tab of the strip until the user opens it there; the tab
// closes it again. Qt's dock panels cannot slide in from the side by
// themselves, so the strip opens the panel in its docked place.
class TAutoHideStrip : public QToolBar {
    Q_OBJECT
public:
    explicit TAutoHideStrip(QWidget* parent = nullptr);
    // Adds the panel's tab; `openWidth` is the panel's width when opened for
    // the first time.
    void addPanel(QDockWidget* panel, int openWidth);
    QToolButton* tabOf(QDockWidget* panel) const;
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
