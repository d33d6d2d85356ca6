#pragma once

#include <QFrame>

class QDockWidget;
class QLabel;
class QToolButton;
class QVBoxLayout;

// The frame in which a panel that hides automatically slides out: over the
// other panels, under the panel's caption and a pin button. It borrows the
// panel's contents while it is open and gives them back when it closes.
class TSlideOutPanel : public QFrame {
    Q_OBJECT
public:
    explicit TSlideOutPanel(QWidget* window);

    // Shows the panel's contents in the frame, placed at `area` of the window.
    void open(QDockWidget* panel, const QRect& area);
    // Gives the contents back to their panel and hides the frame.
    void giveBack();
    // The panel whose contents are out, or nullptr.
    QDockWidget* panel() const { return panel_; }
    QToolButton* pinButton() const { return pin_; }
    // The width that the frame adds around the contents.
    int chromeWidth() const;
    // Puts the focus on the first control of the contents that takes it.
    void focusContents();

signals:
    void pinClicked();

private:
    QLabel* caption_;
    QToolButton* pin_;
    QVBoxLayout* body_;
    QDockWidget* panel_ = nullptr;
    QWidget* contents_ = nullptr;
};
