#pragma once

#include <QColor>
#include <QFont>
#include <QAnyStringView>
#include <QRect>
#include <QString>

class QPainter;

namespace platform {

// Header cells may hold simple HTML, such as <p align="center">A</p>: there
// anything that starts with '<' and holds a closing '>' is taken as HTML.
// Data cells always show their text as it is ("<LOD>" stays "<LOD>").
bool isCellHtml(QStringView text);
// The text a header cell shows, without markup; line breaks as '\n'.
QString cellPlainText(QStringView text);
// The lines a cell's text shows: CR LF, CR and LF each end one.
int cellTextLines(QStringView text);

// How one cell's text is drawn.
struct CellTextLook {
    QFont font;
    QColor color = Qt::black;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    int rotation = 0;    // degrees, counter-clockwise
    int insetX = 2;      // text distance from the left and right edges
    int insetY = 0;      // ... from the top and bottom edges
    bool markup = false; // a header cell: simple HTML is drawn as such
};

// Draws a cell's text (with line breaks; simple HTML when `look.markup`) into `rect`.
void paintCellText(QPainter& painter, const QRect& rect, QAnyStringView text, const CellTextLook& look);

} // namespace platform
