#pragma once

#include "grid/GridTypes.h"

#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>
#include <cstddef>
#include <memory>
#include <optional>

class QPainter;
class QRectF;

namespace platform {

// A picture kept as a drawing rather than as pixels: drawn at the size it is
// shown, and only where it is visible, so that a picture of any extent costs
// no more pixels at once than the part of it on the screen or the page.
class TCellDrawing {
public:
    virtual ~TCellDrawing() = default;
    // Draws the picture stretched into `target` (the painter clips it).
    virtual void draw(QPainter& painter, const QRectF& target) const = 0;
};

// A picture shown in a cell. The grid draws `Picture` (or `Drawing`, at
// `Size`) at its own size inside the cell, or stretched over the cell (and
// its merged block) when `Stretch`.
struct TCellPicture {
    QImage Picture;
    std::shared_ptr<const TCellDrawing> Drawing;
    QSize Size; // of the drawing, in pixels
    bool Transparent = false;
    bool Stretch = false;
    int Margin = 0;
    TAlignment HAlign = TAlignment::taLeftJustify;
    TVAlignment VAlign = TVAlignment::vtaTop;
};

// The look and behaviour of one cell beyond its text. Unset members take the
// grid's (or the row's) defaults.
struct TCellProperties {
    QString fontName; // empty: the grid's font
    int fontSize = 0; // points; 0: the grid's
    std::optional<TFontStyles> fontStyle;
    QColor fontColor; // invalid: the row's or the grid's
    QColor color;     // invalid: the row's or the grid's
    std::optional<TAlignment> alignment;
    int rotation = 0; // degrees, counter-clockwise; 0 none
    bool readOnly = false;
    QString comment;                       // shown as a tool tip, with a corner mark
    std::shared_ptr<TCellPicture> picture; // the same picture when the same pointer

    bool isDefault() const;
    friend bool operator==(const TCellProperties& a, const TCellProperties& b);
    friend bool operator!=(const TCellProperties& a, const TCellProperties& b) { return !(a == b); }
};

struct TCellPropertiesHash {
    std::size_t operator()(const TCellProperties& p) const;
};

} // namespace platform
