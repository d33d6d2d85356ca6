#pragma once

#include "InstrumentGrid.h"

#include <QString>

// The help text of an alarm code from the alarm setup table: column 9 of the
// first data row whose column 0 equals the code (case-sensitive), without its
// "^" marks and trimmed; "No Help Text Found" when there is none. The search
// ends at the first row whose code cell is empty.
QString GetAlarmHelpText(const TInstrumentGrid* setupAlarms, const QString& code);

// The hint of a row of the current alarms grid: the title is the alarm's code
// (column 2) and the text its help. A row without an alarm gives no title and
// leaves the text as it was.
void alarmRowHint(
    const TInstrumentGrid* currentAlarms, const TInstrumentGrid* setupAlarms, int row, QString& title, QString& hint);
