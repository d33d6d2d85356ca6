/*
 * Shows the instrument test resource in one grid that fills the panel; the grid is loaded when the
 * table arrives and emptied when the connection ends.
 */
#include "panels/InstrumentTestPanel.h"

#include "ResourceNames.h"
#include "tables/TableText.h"

#include <QVBoxLayout>

TInstrumentTestPanel::TInstrumentTestPanel(const TPanelContext& context)
    : TPanel(context)
    , sgInstrumentTest(createInstrumentGrid({"sgInstrumentTest", 11, 0, 20, {}, 10, "MS Sans Serif"}, this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(sgInstrumentTest);
}

bool TInstrumentTestPanel::showTable(const QString& name, const QString& text)
{
    // Every other resource name is declined.
    if (name != rn::InstrumentTest)
        return false;
    LoadGridFromText(sgInstrumentTest, text);
    return true;
}

void TInstrumentTestPanel::clearInstrumentViews() { clearGridCells(sgInstrumentTest); }
