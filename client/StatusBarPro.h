#pragma once

#include <QColor>
#include <QList>
#include <QPixmap>
#include <QStatusBar>
#include <QString>
#include <vector>

// One panel of the status bar.
struct TStatusPanel {
    QString Text;
    int Width = 50;
    Qt::Alignment Alignment = Qt::AlignLeft | Qt::AlignVCenter;
    QColor Color;          // background; invalid: the bar's own
    QColor FontColor;      // invalid: the bar's text colour
    int FontPixelSize = 0; // 0: the bar's font size
    int ImageIndex = -1;   // into the bar's image list; -1: none
    int Indent = 0;        // space before the image or text
    QString Hint;
    bool RaisedBevel = false;
    bool AutoSize = false; // takes the width the other panels leave
};

// A status bar of coloured panels that show an image and a text, carry a
// hint each and report clicks. A panel of width 0 is hidden.
class TStatusBarPro : public QStatusBar {
    Q_OBJECT
public:
    explicit TStatusBarPro(QWidget* parent = nullptr);

    int addPanel(const TStatusPanel& panel);
    int panelCount() const { return int(panels_.size()); }
    const TStatusPanel& panel(int index) const;

    void setPanelText(int index, const QString& text);
    void setPanelWidth(int index, int width);
    void setPanelColor(int index, const QColor& color);
    void setPanelImage(int index, int imageIndex);
    void setPanelFontPixelSize(int index, int pixelSize);

    void setImages(const QList<QPixmap>& images);

    // Where a panel is drawn now; empty for a hidden panel.
    QRect panelRect(int index) const;
    // The visible panel under a point, or -1.
    int panelAt(const QPoint& point) const;

signals:
    void panelClick(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    TStatusPanel& panelRef(int index);
    void paintPanel(QPainter& painter, const TStatusPanel& panel, const QRect& rect) const;

    std::vector<TStatusPanel> panels_;
    QList<QPixmap> images_;
};
