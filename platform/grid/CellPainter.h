#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

class QPainter;

namespace platform {

// Cells may hold the simple HTML of header cells, such as
// <p align="center">A</p>. Anything that starts with '<' and holds a closing
// '>' is taken as HTML.
bool isCellHtml(QStringView text);
// The text a cell shows, without markup; line breaks as '\n'.
QString cellPlainText(QStringView text);

// How one cell's text is drawn.
struct CellTextLook {
    QFont font;
    QColor color = Qt::black;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    int rotation = 0;        // degrees, counter-clockwise
    int insetX = 2;          // text distance from the left and right edges
    int insetY = 0;          // ... from the top and bottom edges
};

// Draws a cell's text (plain or simple HTML, with line breaks) into `rect`.
void paintCellText(QPainter& painter, const QRect& rect, QStringView text, const CellTextLook& look);

} // namespace platform
