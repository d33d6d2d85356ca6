/*
 * Paints one grid cell's text with a QPainter, either as plain text with its line breaks made
 * uniform or, for markup cells, as header HTML laid out by a QTextDocument. isCellHtml decides
 * between the two, and paintCellText caps the text's length, shrinks the rect by the insets and
 * then picks a path. Each path saves and restores the painter, so the caller's font, pen, clip and
 * transform come back unchanged.
 */
#include "grid/CellPainter.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextDocumentFragment>

namespace platform {

bool isCellHtml(QStringView text)
{
    QStringView t = text.trimmed();
    // Example: "  <b>x</b>" trims to "<b>x</b>" and counts as HTML, while "<LOD" has no '>' and
    // stays plain.
    return t.startsWith(u'<') && t.contains(u'>');
}

static QString withNewlines(QStringView text)
{
    QString s = text.toString();
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // CR LF is replaced first so that it becomes a single '\n'; replacing lone CRs first would
    // turn "a\r\nb" into "a\n\nb", two breaks.
    s.replace(u'\r', u'\n');
    return s;
}

QString cellPlainText(QStringView text)
{
    if (isCellHtml(text))
        return QTextDocumentFragment::fromHtml(text.toString()).toPlainText();
    return withNewlines(text);
}

int cellTextLines(QStringView text)
{
    int lines = 1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' || text[i] == u'\n') {
            ++lines;
            // CR LF counts as one break: "a\r\nb" gives 2 lines and "a\r\rb" gives 3.
            if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        }
    }
    return lines;
}

static void paintHtml(QPainter& painter, const QRect& rect, QStringView text, const CellTextLook& look)
{
    QTextDocument doc;
    doc.setDocumentMargin(0);
    doc.setDefaultFont(look.font);
    doc.setHtml(text.toString());
    doc.setTextWidth(rect.width());
    // The width is set before the size is read, so the height includes wrapping at the cell's
    // width.
    const qreal height = doc.size().height();
    qreal top = rect.top();
    if (look.alignment & Qt::AlignVCenter)
        top += (rect.height() - height) / 2;
    else if (look.alignment & Qt::AlignBottom)
        top += rect.height() - height;
    painter.save();
    painter.translate(rect.left(), top);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, look.color);
    // After the translate the clip is in document coordinates, and its y of rect.top() - top maps
    // back to the rect's top edge, so a taller document is cut at the rect.
    context.clip = QRectF(0, rect.top() - top, rect.width(), rect.height());
    painter.setClipRect(context.clip, Qt::IntersectClip);
    doc.documentLayout()->draw(&painter, context);
    painter.restore();
}

// No cell is wide enough to show more; a longer text is cut before it is
// laid out, so that a huge cell cannot stall the painting.
constexpr qsizetype kMaxPaintedLength = 4096;

void paintCellText(QPainter& painter, const QRect& rect, QAnyStringView cellText, const CellTextLook& look)
{
    if (cellText.isEmpty())
        return;
    // Example: a 10,000-character text is cut to its first 4,096 characters before any layout.
    const QString whole = cellText.size() > kMaxPaintedLength
        ? QAnyStringView(cellText).toString().first(kMaxPaintedLength)
        : cellText.toString();
    const QStringView text = whole;
    QRect inner = rect.adjusted(look.insetX, look.insetY, -look.insetX, -look.insetY);
    // HTML is drawn only for markup cells; a data cell draws "<LOD>" as plain text.
    if (look.markup && isCellHtml(text)) {
        paintHtml(painter, inner, text, look);
        return;
    }
    painter.save();
    painter.setFont(look.font);
    painter.setPen(look.color);
    // The clip is the whole cell, not the inset area, so only what spills past the cell's own
    // edges is cut.
    painter.setClipRect(rect, Qt::IntersectClip);
    const QString shown = withNewlines(text);
    if (look.rotation == 0) {
        painter.drawText(inner, int(look.alignment), shown);
    } else {
        // Rotate about the cell's centre; the text is laid out along the
        // rotated axis.
        const QPointF centre = QRectF(inner).center();
        painter.translate(centre);
        // The angle is negated because Qt's rotate turns clockwise on screen, where y points down,
        // while rotation counts counter-clockwise.
        painter.rotate(-look.rotation);
        const QFontMetrics metrics(look.font);
        // The line box is twice the cell's longer side, so text at any angle has room along its
        // axis and the clip trims the rest; a 60×20 inner rect gives a 120-pixel box centred on
        // the origin.
        const int along = qMax(inner.width(), inner.height()) * 2;
        QRect rotated(-along / 2, -metrics.height() / 2, along, metrics.height());
        painter.drawText(rotated, int(Qt::AlignCenter), shown);
    }
    painter.restore();
}

} // namespace platform
