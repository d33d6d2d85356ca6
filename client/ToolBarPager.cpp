/*
 * Builds the ribbon as a tab widget whose pages each hold a row of captioned tool bars, with the
 * orb button in the tabs' top-left corner. A tool bar stacks a row of controls over its caption,
 * and addColumn adds a vertical sub-column inside that row.
 */
#include "ToolBarPager.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

TRibbonToolBar::TRibbonToolBar(const QString& caption, QWidget* parent)
    : QFrame(parent)
    , caption_(caption)
{
    setFrameShape(QFrame::StyledPanel);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(4, 2, 4, 2);
    column->setSpacing(2);
    row_ = new QHBoxLayout;
    row_->setSpacing(2);
    column->addLayout(row_, 1);
    auto* title = new QLabel(caption, this);
    title->setAlignment(Qt::AlignCenter);
    // Disabled only so that the caption draws in the style's muted colour.
    title->setEnabled(false);
    column->addWidget(title);
}

void TRibbonToolBar::addWidget(QWidget* widget)
{
    widget->setParent(this);
    row_->addWidget(widget);
}

QWidget* TRibbonToolBar::addColumn()
{
    auto* column = new QWidget(this);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    row_->addWidget(column);
    return column;
}

TToolBarPager::TToolBarPager(QWidget* parent)
    : QTabWidget(parent)
    , orb_(new QToolButton(this))
{
    setDocumentMode(true);
    orb_->setAutoRaise(true);
    setCornerWidget(orb_, Qt::TopLeftCorner);
}

QWidget* TToolBarPager::addPage(const QString& objectName, const QString& caption)
{
    auto* page = new QWidget(this);
    page->setObjectName(objectName);
    auto* row = new QHBoxLayout(page);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(4);
    // The trailing stretch keeps the tool bars packed at the left; addToolBar relies on it being
    // the layout's last item.
    row->addStretch(1);
    addTab(page, caption);
    return page;
}

TRibbonToolBar* TToolBarPager::addToolBar(QWidget* page, const QString& objectName, const QString& caption)
{
    auto* bar = new TRibbonToolBar(caption, page);
    bar->setObjectName(objectName);
    auto* row = static_cast<QHBoxLayout*>(page->layout());
    // Inserting before the stretch keeps the bars in the order added. The cast needs a page made
    // by addPage, which gave it a QHBoxLayout.
    row->insertWidget(row->count() - 1, bar);
    return bar;
}
