/*
 * Finds alarm help in the alarm setup grid and builds hints for rows of the current alarms grid;
 * alarmRowHint reads a row's alarm code and looks up its help through GetAlarmHelpText.
 */
#include "tables/AlarmHelp.h"

namespace {

constexpr int CodeColumn = 0;
constexpr int HelpColumn = 9;
constexpr int AlarmCodeColumn = 2;

// Trims blanks and control characters at both ends.
QString trimmedText(const QString& text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    // Any character at or below a space counts as blank, so " \tHigh temp\r\n" becomes "High
    // temp".
    while (first < last && text.at(first).unicode() <= u' ')
        ++first;
    while (last > first && text.at(last - 1).unicode() <= u' ')
        --last;
    return text.sliced(first, last - first);
}

} // namespace

QString GetAlarmHelpText(const TInstrumentGrid* setupAlarms, const QString& code)
{
    QString help;
    // Row 0 holds the headers, so the search starts at row 1.
    for (int row = 1; row < setupAlarms->RowCount(); ++row) {
        const QString rowCode = setupAlarms->Cells(CodeColumn, row);
        if (rowCode.isEmpty())
            break;
        if (rowCode == code) {
            // The carets are removed before trimming, so "^ Check fan ^" becomes "Check fan".
            help = trimmedText(setupAlarms->Cells(HelpColumn, row).remove(QLatin1Char('^')));
            break;
        }
    }
    return help.isEmpty() ? QStringLiteral("No Help Text Found") : help;
}

void alarmRowHint(
    const TInstrumentGrid* currentAlarms, const TInstrumentGrid* setupAlarms, int row, QString& title, QString& hint)
{
    title.clear();
    // An empty first cell means the row holds no alarm.
    if (currentAlarms->Cells(0, row).isEmpty())
        return;
    title = currentAlarms->Cells(AlarmCodeColumn, row);
    hint = GetAlarmHelpText(setupAlarms, title);
}
