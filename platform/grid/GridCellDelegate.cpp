/*
 * Paints each grid cell and chooses its editor. Every model index is mapped to a grid column and
 * row through GridModel, and colours, fonts, properties and options come from the owning
 * TDataGrid. paint draws in a fixed order: background, then picture or drawing, then text, then
 * comment mark, then grid lines, so each later layer covers the earlier ones. createEditor asks
 * OnGetEditorType which kind of editor to make. setEditorData and setModelData then move the text
 * between that combo box or line edit and the model's EditRole.
 */
#include "grid/GridCellDelegate.h"

#include "grid/CellPainter.h"
#include "grid/GridModel.h"
#include "grid/TDataGrid.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPainter>

namespace platform {

GridCellDelegate::GridCellDelegate(TDataGrid& grid)
    : QStyledItemDelegate(&grid)
    , grid_(grid)
{
}

// Places a picture inside the cell shrunk by Margin on each side. When stretched, it fills that
// inner rectangle. Otherwise it keeps the image's size, or Size when the image is null (a
// drawing), and is aligned by HAlign and VAlign. Example: inner width 100 and image width 40,
// centred, puts the left edge at inner.left() + 30.
static QRect pictureRect(const TCellPicture& picture, const QRect& cell)
{
    const QRect inner = cell.adjusted(picture.Margin, picture.Margin, -picture.Margin, -picture.Margin);
    if (picture.Stretch)
        return inner;
    QRect r(QPoint(0, 0), picture.Picture.isNull() ? picture.Size : picture.Picture.size());
    switch (picture.HAlign) {
    case TAlignment::taLeftJustify: r.moveLeft(inner.left()); break;
    case TAlignment::taCenter: r.moveLeft(inner.left() + (inner.width() - r.width()) / 2); break;
    case TAlignment::taRightJustify: r.moveRight(inner.right()); break;
    }
    switch (picture.VAlign) {
    case TVAlignment::vtaTop: r.moveTop(inner.top()); break;
    case TVAlignment::vtaCenter: r.moveTop(inner.top() + (inner.height() - r.height()) / 2); break;
    case TVAlignment::vtaBottom: r.moveBottom(inner.bottom()); break;
    }
    return r;
}

void GridCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The static_cast requires that the view's model is a GridModel.
    const auto* model = static_cast<const GridModel*>(index.model());
    const int col = model->gridCol(index);
    const int row = model->gridRow(index);
    const bool selected = option.state & QStyle::State_Selected;
    const TCellDrawStyle style = grid_.drawStyle(col, row, selected);
    const QRect rect = option.rect;
    // This save pairs with the restore at the end, which undoes the clip, pen and brush that the
    // layers below set.
    painter->save();
    painter->fillRect(rect, style.background);

    const TCellProperties& props = grid_.Sheet().properties(col, row);
    // An image takes precedence: a cell with both an image and a drawing shows only the image.
    if (props.picture && !props.picture->Picture.isNull()) {
        painter->save();
        painter->setClipRect(rect);
        painter->drawImage(pictureRect(*props.picture, rect), props.picture->Picture);
        painter->restore();
    } else if (props.picture && props.picture->Drawing) {
        painter->save();
        // A drawing draws only what shows: the part of the cell (a merged
        // block, which may be far larger) inside the view.
        painter->setClipRect(rect & grid_.viewport()->rect(), Qt::IntersectClip);
        props.picture->Drawing->draw(*painter, QRectF(pictureRect(*props.picture, rect)));
        painter->restore();
    }

    CellTextLook look;
    look.font = style.font;
    look.color = style.fontColor;
    look.alignment = grid_.textAlignment(col, row);
    look.rotation = props.rotation;
    look.insetX = grid_.XYOffset().x();
    paintCellText(*painter, rect, grid_.Sheet().cellView(col, row).view(), look);

    if (!props.comment.isEmpty()) {
        // The corner mark of a commented cell.
        const int size = qMin(6, rect.height() / 2);
        // Example: a cell 8 pixels high gets a 4-pixel triangle; taller cells are capped at 6.
        const QPoint corner = rect.topRight();
        QPolygon mark({corner, corner - QPoint(size, 0), corner + QPoint(0, size)});
        painter->setPen(Qt::NoPen);
        painter->setBrush(Qt::red);
        painter->drawPolygon(mark);
    }

    // Each cell draws only its right and bottom edges, so every edge between two cells is drawn
    // once, by the cell left of it or above it.
    painter->setPen(QColor(192, 192, 192));
    const TGridOptions options = grid_.Options();
    if (options & goVertLine)
        painter->drawLine(rect.topRight(), rect.bottomRight());
    if (options & goHorzLine)
        painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    painter->restore();
}

QWidget* GridCellDelegate::createEditor(
    QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto* model = static_cast<const GridModel*>(index.model());
    TEditorType editor = TEditorType::edNormal;
    QStringList items;
    if (grid_.OnGetEditorType)
        grid_.OnGetEditorType(model->gridCol(index), model->gridRow(index), editor, items);
    // Any editor type other than edComboList falls back to the base class's default editor.
    if (editor == TEditorType::edComboList) {
        auto* combo = new QComboBox(parent);
        combo->addItems(items);
        combo->setFont(grid_.Font());
        return combo;
    }
    QWidget* line = QStyledItemDelegate::createEditor(parent, option, index);
    line->setFont(grid_.Font());
    return line;
}

void GridCellDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    // The combo box shows the cell's EditRole text; other editors use the base class mapping.
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        combo->setCurrentText(index.data(Qt::EditRole).toString());
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void GridCellDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        model->setData(index, combo->currentText(), Qt::EditRole);
        return;
    }
    // A line edit's text goes straight into EditRole; editors that are neither a combo box nor a
    // line edit use the base class mapping.
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        model->setData(index, line->text(), Qt::EditRole);
        return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}

} // namespace platform
