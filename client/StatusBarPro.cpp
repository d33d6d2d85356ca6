/*
 * Draws a status bar of panels kept in a vector and laid out afresh from their widths on every
 * paint, hit test and tooltip. Each setter changes one panel field and schedules a repaint.
 * panelRect places a panel among all the others, and painting, clicks and tooltips all go through
 * it. Panels are addressed by the index addPanel returned.
 */
#include "StatusBarPro.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <stdexcept>

namespace {

constexpr int PanelGap = 2;

} // namespace

TStatusBarPro::TStatusBarPro(QWidget* parent)
    : QStatusBar(parent)
{
    setSizeGripEnabled(false);
}

int TStatusBarPro::addPanel(const TStatusPanel& panel)
{
    panels_.push_back(panel);
    update();
    // Indexes follow insertion order, and panels are never removed, so a returned index stays
    // valid.
    return int(panels_.size()) - 1;
}

const TStatusPanel& TStatusBarPro::panel(int index) const
{
    if (index < 0 || index >= panelCount())
        throw std::out_of_range("status panel index out of range");
    return panels_[std::size_t(index)];
}

// Reuses panel()'s bounds check, so every setter throws std::out_of_range for a bad index.
TStatusPanel& TStatusBarPro::panelRef(int index) { return const_cast<TStatusPanel&>(panel(index)); }

void TStatusBarPro::setPanelText(int index, const QString& text)
{
    panelRef(index).Text = text;
    update();
}

void TStatusBarPro::setPanelWidth(int index, int width)
{
    // A negative width is stored as 0, which hides the panel.
    panelRef(index).Width = qMax(0, width);
    update();
}

void TStatusBarPro::setPanelColor(int index, const QColor& color)
{
    panelRef(index).Color = color;
    update();
}

void TStatusBarPro::setPanelImage(int index, int imageIndex)
{
    panelRef(index).ImageIndex = imageIndex;
    update();
}

void TStatusBarPro::setPanelFontPixelSize(int index, int pixelSize)
{
    panelRef(index).FontPixelSize = pixelSize;
    update();
}

void TStatusBarPro::setImages(const QList<QPixmap>& images)
{
    images_ = images;
    update();
}

QRect TStatusBarPro::panelRect(int index) const
{
    const TStatusPanel& wanted = panel(index);
    if (wanted.Width <= 0)
        return {};
    // Each visible fixed panel counts its width plus a gap; hidden and auto-size panels add
    // nothing here.
    int fixedWidth = 0;
    for (const TStatusPanel& p : panels_)
        if (!p.AutoSize && p.Width > 0)
            fixedWidth += p.Width + PanelGap;
    // Example: a 1000-pixel bar whose fixed panels sum to 700, gaps included, leaves 1000 - 700 -
    // 2 = 298 for an auto-size panel, never below 0. Every auto-size panel gets that full amount.
    const int autoWidth = qMax(0, width() - fixedWidth - PanelGap);
    int left = 0;
    for (int i = 0; i < panelCount(); ++i) {
        const TStatusPanel& p = panels_[std::size_t(i)];
        if (p.Width <= 0)
            continue;
        const int w = p.AutoSize ? autoWidth : p.Width;
        if (i == index)
            return QRect(left, 1, w, height() - 2);
        left += w + PanelGap;
    }
    return {};
}

int TStatusBarPro::panelAt(const QPoint& point) const
{
    // The first panel whose rectangle holds the point wins; each test redoes the whole layout.
    for (int i = 0; i < panelCount(); ++i)
        if (panelRect(i).contains(point))
            return i;
    return -1;
}

void TStatusBarPro::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    for (int i = 0; i < panelCount(); ++i) {
        const QRect r = panelRect(i);
        if (!r.isEmpty())
            paintPanel(painter, panels_[std::size_t(i)], r);
    }
}

void TStatusBarPro::paintPanel(QPainter& painter, const TStatusPanel& p, const QRect& rect) const
{
    if (p.Color.isValid())
        painter.fillRect(rect, p.Color);
    const QColor light = palette().light().color();
    const QColor dark = palette().dark().color();
    // A sunken panel has its dark edge at the top and left; a raised one swaps the two colours.
    painter.setPen(p.RaisedBevel ? light : dark);
    painter.drawLine(rect.topLeft(), rect.topRight());
    painter.drawLine(rect.topLeft(), rect.bottomLeft());
    painter.setPen(p.RaisedBevel ? dark : light);
    painter.drawLine(rect.bottomLeft(), rect.bottomRight());
    painter.drawLine(rect.topRight(), rect.bottomRight());

    QRect content = rect.adjusted(2 + p.Indent, 1, -2, -1);
    // An image index outside the list draws no image and leaves the text where it starts.
    if (p.ImageIndex >= 0 && p.ImageIndex < images_.size()) {
        const QPixmap& image = images_[p.ImageIndex];
        const QPoint at(content.left(), content.top() + (content.height() - image.height()) / 2);
        painter.drawPixmap(at, image);
        content.setLeft(content.left() + image.width() + 4);
    }
    QFont f = font();
    if (p.FontPixelSize > 0)
        f.setPixelSize(p.FontPixelSize);
    painter.setFont(f);
    painter.setPen(p.FontColor.isValid() ? p.FontColor : palette().windowText().color());
    painter.drawText(content, int(p.Alignment) | Qt::TextSingleLine, p.Text);
}

void TStatusBarPro::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        const int index = panelAt(event->position().toPoint());
        if (index >= 0)
            emit panelClick(index);
    }
    // The base handler still runs, so a release over a panel is not swallowed.
    QStatusBar::mouseReleaseEvent(event);
}

bool TStatusBarPro::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int index = panelAt(help->pos());
        if (index >= 0 && !panels_[std::size_t(index)].Hint.isEmpty())
            QToolTip::showText(help->globalPos(), panels_[std::size_t(index)].Hint, this, panelRect(index));
        else
            QToolTip::hideText();
        // Tooltip events are always taken here; the panel rectangle given to showText hides the
        // tip once the pointer leaves that panel.
        return true;
    }
    return QStatusBar::event(event);
}
