#pragma once

#include "InstrumentGrid.h"
#include "panels/Panel.h"

// "Instrument Test": the results of the instrument's tests.
class TInstrumentTestPanel : public TPanel {
    Q_OBJECT
public:
    explicit TInstrumentTestPanel(const TPanelContext& context);

    bool showTable(const QString& name, const QString& text) override;
    void clearInstrumentViews() override;

private:
    TInstrumentGrid* sgInstrumentTest;
};
