#pragma once

#include <QHeaderView>

namespace platform {

class TDataGrid;

// A header that shows the grid's first fixed row (horizontal) or first fixed
// column (vertical) as cells: their texts, simple HTML, fonts and colours,
// and the outline nodes' fold marks in the vertical header.
class GridHeaderView : public QHeaderView {
    Q_OBJECT
public:
    GridHeaderView(Qt::Orientation orientation, TDataGrid& grid);

    QSize sizeHint() const override;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    int gridCol(int logicalIndex) const;
    int gridRow(int logicalIndex) const;
    static QRect nodeMark(const QRect& section);

    TDataGrid& grid_;
};

} // namespace platform
