#pragma once

#include "InstrumentGrid.h"
#include "panels/Panel.h"

// "Current Alarms": the alarms of the viewed instrument, with the alarm
// setup table (never shown) that gives each alarm's help as its hint.
class TAlarmsPanel : public TPanel {
    Q_OBJECT
public:
    explicit TAlarmsPanel(const TPanelContext& context);

    bool showTable(const QString& name, const QString& text) override;
    void clearInstrumentViews() override;

    // The alarms hold the focus: their reset is offered.
    bool alarmsFocused() const;
    // Asks the server to reset all alarms or the selected one; nothing when
    // there is no alarm or the selected row holds none.
    void ResetAlarm(bool all);

    void sgCurrentAlarmsGridHint(int row, int col, QString& title, QString& hint) const;

private:
    void receiveSetupAlarms(const QString& text);

    TInstrumentGrid* sgCurrentAlarms;
    TInstrumentGrid* sgSetupAlarms;
};
