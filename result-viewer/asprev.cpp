#include "asprev.h"

#include "PrintOptions.h"

#include "core/Exception.h"
#include "grid/TDataGrid.h"
#include "ui/DefaultHandler.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace tabrix {

namespace {

// Draws the grid's preview page into the whole box. The print header is made
// as high as the title frame needs first, and stays so for later prints.
class PreviewBox : public QWidget {
public:
    PreviewBox(QWidget* parent, platform::TDataGrid& grid)
        : QWidget(parent)
        , grid_(grid)
    {
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, Qt::white);
        setPalette(p);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        grid_.PrintSettings().HeaderSize = kTitleHeaderSize;
        QPainter painter(this);
        try {
            grid_.PrintPreview(painter, rect());
        } catch (const platform::Exception& e) {
            // No box from inside a paint: the box shows why there is no page.
            painter.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, e.message());
        }
    }

private:
    platform::TDataGrid& grid_;
};

} // namespace

TPagePreview* TPagePreview::CreatePreview(QWidget* owner, platform::TDataGrid& grid)
{
    return new TPagePreview(owner, grid);
}

TPagePreview::TPagePreview(QWidget* owner, platform::TDataGrid& grid)
    : QDialog(owner)
    , asg(grid)
{
    setWindowTitle(QStringLiteral("Print preview"));
    // The header size the painting sets is set before the pages are laid
    // out, so that they are laid out once for the whole preview.
    grid.PrintSettings().HeaderSize = kTitleHeaderSize;
    grid.BeginPreview();
    resize(674, 584);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    auto* top = new QWidget(this);
    auto* bar = new QHBoxLayout(top);
    PrevButton = new QPushButton(QStringLiteral("Prev"), top);
    NextButton = new QPushButton(QStringLiteral("Next"), top);
    PageLabel = new QLabel(QStringLiteral("Page : 1"), top);
    bar->addWidget(PrevButton);
    bar->addWidget(NextButton);
    bar->addWidget(PageLabel);
    bar->addStretch(1);
    PaintBox = new PreviewBox(this, grid);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(top);
    layout->addWidget(PaintBox, 1);
    connect(PrevButton, &QPushButton::clicked, this, &TPagePreview::PrevClick);
    connect(NextButton, &QPushButton::clicked, this, &TPagePreview::NextClick);
}

TPagePreview::~TPagePreview() { asg.EndPreview(); }

void TPagePreview::showPageNumber()
{
    PageLabel->setText(QStringLiteral("Page : ") + QString::number(asg.PreviewPage()));
}

void TPagePreview::PrevClick()
{
    platform::runGuarded([this] {
        if (asg.PreviewPage() > 1) {
            asg.SetPreviewPage(asg.PreviewPage() - 1);
            PaintBox->update();
            showPageNumber();
        }
    });
}

void TPagePreview::NextClick()
{
    platform::runGuarded([this] {
        asg.SetPreviewPage(asg.PreviewPage() + 1);
        showPageNumber();
        PaintBox->update();
    });
}

} // namespace tabrix
