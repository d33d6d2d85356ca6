#pragma once

#include <QStyledItemDelegate>

namespace platform {

class TDataGrid;

// Draws the grid's cells (colours, fonts, alignment, rotation, pictures,
// comment marks and the grid lines the options ask for) and gives each cell
// the editor the grid chooses for it.
class GridCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit GridCellDelegate(TDataGrid& grid);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

private:
    TDataGrid& grid_;
};

} // namespace platform
