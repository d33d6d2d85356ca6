#pragma once

#include <QAbstractTableModel>

namespace platform {

class TDataGrid;

// The table model over the grid's current sheet. The first fixed row and
// column are not rows of the model: the headers show them.
class GridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit GridModel(TDataGrid& grid);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    int gridCol(const QModelIndex& index) const;
    int gridRow(const QModelIndex& index) const;

    void reset();
    void cellsChanged(int firstModelRow, int firstModelCol, int lastModelRow, int lastModelCol);

private:
    TDataGrid& grid_;
};

} // namespace platform
