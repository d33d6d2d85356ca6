#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace platform {
class TDataGrid;
}

namespace tabrix {

// The print preview window: Prev and Next buttons, the page label and a
// paint box showing the grid's current preview page.
class TPagePreview : public QDialog {
    Q_OBJECT
public:
    static TPagePreview* CreatePreview(QWidget* owner, platform::TDataGrid& grid);
    TPagePreview(QWidget* owner, platform::TDataGrid& grid);
    ~TPagePreview() override;

    QPushButton* PrevButton = nullptr;
    QPushButton* NextButton = nullptr;
    QLabel* PageLabel = nullptr;
    QWidget* PaintBox = nullptr;

    void PrevClick();
    void NextClick();

private:
    void showPageNumber();

    platform::TDataGrid& asg;
};

} // namespace tabrix
