/*
 * Lends a dock panel's contents to a floating frame laid over the window, and takes them back. The
 * constructor builds a title row, with the caption and a pin button, above an empty body layout,
 * then hides the frame. open first gives back whatever it holds. It then moves the panel's widget
 * into the body and shows the frame at the given area. giveBack reverses this, so at most one
 * panel's contents are out at a time. chromeWidth and focusContents serve the code that sizes the
 * frame and moves the focus into it.
 */
#include "SlideOutPanel.h"

#include <QAbstractItemView>
#include <QDockWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

TSlideOutPanel::TSlideOutPanel(QWidget* window)
    : QFrame(window)
{
    setObjectName(QStringLiteral("pnlSlideOut"));
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    setLineWidth(1);
    setAutoFillBackground(true);
    auto* column = new QVBoxLayout(this);
    // These one-pixel margins are part of what chromeWidth reports.
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);

    auto* title = new QWidget;
    title->setObjectName(QStringLiteral("pnlSlideOutTitle"));
    title->setAutoFillBackground(true);
    // WA_StyledBackground lets a style sheet paint the title row's background.
    title->setAttribute(Qt::WA_StyledBackground);
    auto* row = new QHBoxLayout(title);
    row->setContentsMargins(4, 2, 2, 2);
    caption_ = new QLabel;
    caption_->setObjectName(QStringLiteral("pnlSlideOutCaption"));
    row->addWidget(caption_, 1);
    pin_ = new QToolButton;
    pin_->setObjectName(QStringLiteral("pnlSlideOutPin"));
    pin_->setIcon(style()->standardIcon(QStyle::SP_TitleBarNormalButton));
    pin_->setAutoRaise(true);
    pin_->setToolTip(QStringLiteral("Dock"));
    // The frame only re-emits the click; what pinning does is left to whoever connects pinClicked.
    connect(pin_, &QToolButton::clicked, this, &TSlideOutPanel::pinClicked);
    row->addWidget(pin_);
    column->addWidget(title);

    body_ = new QVBoxLayout;
    body_->setContentsMargins(0, 0, 0, 0);
    column->addLayout(body_, 1);
    hide();
}

void TSlideOutPanel::open(QDockWidget* panel, const QRect& area)
{
    // Reopening, even for the same panel, returns the current contents first, so one widget is
    // never held twice.
    giveBack();
    panel_ = panel;
    contents_ = panel->widget();
    caption_->setText(panel->windowTitle());
    pin_->setAccessibleName(QStringLiteral("Dock %1").arg(panel->windowTitle()));
    if (contents_) {
        // The panel releases its contents before the body layout takes them, so the widget sits in
        // one place only.
        panel->setWidget(nullptr);
        body_->addWidget(contents_);
        // A widget moved to a new parent stays hidden until it is shown again.
        contents_->show();
    }
    setGeometry(area);
    show();
    raise();
}

void TSlideOutPanel::giveBack()
{
    if (!panel_)
        return;
    hide();
    QDockWidget* panel = panel_;
    QWidget* contents = contents_;
    // The fields are cleared before the contents go back, so a second giveBack returns at once.
    panel_ = nullptr;
    contents_ = nullptr;
    if (contents) {
        body_->removeWidget(contents);
        panel->setWidget(contents);
    }
}

int TSlideOutPanel::chromeWidth() const
{
    // With a frame width of 1 and the one-pixel margins, this is 2·1 + 1 + 1 = 4.
    const QMargins margins = layout()->contentsMargins();
    return 2 * frameWidth() + margins.left() + margins.right();
}

void TSlideOutPanel::focusContents()
{
    if (!contents_)
        return;
    // The table the user came for, rather than the first button.
    QWidget* target = contents_;
    // The first item view found among the descendants gets the focus, and only when the contents
    // widget itself takes no focus; otherwise the contents widget gets it.
    if (contents_->focusPolicy() == Qt::NoFocus)
        if (auto* table = contents_->findChild<QAbstractItemView*>())
            target = table;
    target->setFocus(Qt::OtherFocusReason);
}
