/*
 * Builds the simulated instrument's six grid tables, and converts a Table to and from comma-text
 * lines. toText writes the header row and then each data row through platform::toCommaText, and
 * joinTableLines joins the lines. fromText and fromStream do the reverse: they take the first
 * non-empty line as the header and keep at most maxRows data rows. The builders fill in fixed
 * content that changes with the instrument number. The sequence table takes its Run column from
 * runChoices, so that column only ever holds one of those three values.
 */
#include "sim/InstrumentTables.h"

#include "TableCodec.h"

#include "core/CommaText.h"

namespace sim {

QString Table::toText() const
{
    // The header goes first because fromText and fromStream take the first non-empty line as the
    // header when they read the text back.
    QStringList lines{platform::toCommaText(header)};
    for (const QStringList& row : rows)
        lines << platform::toCommaText(row);
    return joinTableLines(lines);
}

Table Table::fromText(const QString& text, int maxRows)
{
    Table table;
    const QStringList lines = splitTableLines(text);
    bool first = true;
    for (const QString& line : lines) {
        // Blank lines are skipped: they count neither as the header nor as a row.
        if (line.isEmpty())
            continue;
        if (first) {
            table.header = platform::fromCommaText(line);
            first = false;
        } else if (table.rows.size() < maxRows) {
            table.rows << platform::fromCommaText(line);
        }
    }
    return table;
}

Table Table::fromStream(QByteArrayView stream, int maxRows, qsizetype maxLineBytes)
{
    Table table;
    bool first = true;
    // readTableLines calls back once per line, and returning false from the callback stops the
    // read, so rows beyond maxRows are never decoded.
    readTableLines(stream, maxLineBytes, [&](const QString& line) {
        if (line.isEmpty())
            return true;
        if (first) {
            table.header = platform::fromCommaText(line);
            first = false;
        } else {
            // The check comes before the append, so exactly maxRows rows are kept and the first
            // row beyond them ends the read; with maxRows of 0, the first data row already stops
            // it.
            if (table.rows.size() == maxRows)
                return false;
            table.rows << platform::fromCommaText(line);
        }
        return true;
    });
    return table;
}

const QStringList& runChoices()
{
    // The order matters because sequenceTable picks by index: 0 for No, 1 for Once, 2 for Yes.
    static const QStringList choices{QStringLiteral("No"), QStringLiteral("Once"), QStringLiteral("Yes")};
    return choices;
}

Table sequenceTable(int instrument)
{
    Table t;
    t.header = QStringList{"#", "Sample", "Run", "Type", "Vial", "Method", "Volume", "Description", "Dilution",
        "Status", "Injections", "Interval", "Start", "End", "Result", "Comment"};
    const QStringList types{"Blank", "Standard", "Sample", "Sample", "Control", "Sample"};
    // Instrument 1 gets 24 rows; any other number gets 12.
    const int count = instrument == 1 ? 24 : 12;
    for (int i = 1; i <= count; ++i) {
        // Types repeat every six rows, so row 7 is a Blank again.
        const QString type = types.at((i - 1) % types.size());
        // Rows 1 to 6 count as finished: Run No, Status Done, start and end times, and a result
        // unless the row is a Blank.
        const bool done = i <= 6;
        // For a waiting row, Run is Once when the row number is a multiple of 5 and Yes otherwise:
        // row 10 gives Once, row 11 gives Yes. The start minute is i*15 mod 60 and the end is 12
        // minutes later, so row 3 gives 08:45 and 08:57 and row 4 gives 08:00 and 08:12. The
        // result is 10 + 1.25·i, so 13.75 for row 3. The batch is 100 + i/8 in integer division,
        // so row 8 is batch 101.
        t.rows << QStringList{QString::number(i),
            QStringLiteral("S%1-%2").arg(instrument).arg(i, 3, 10, QLatin1Char('0')),
            runChoices().at(done ? 0 : (i % 5 == 0 ? 1 : 2)), type, QString::number(i),
            instrument == 1 ? QStringLiteral("Method A") : QStringLiteral("Method B"), QStringLiteral("1.0"),
            QStringLiteral("%1 %2, batch %3").arg(type).arg(i).arg(100 + i / 8), QStringLiteral("1"),
            done ? QStringLiteral("Done") : QStringLiteral("Waiting"), QStringLiteral("2"), QStringLiteral("00:15:00"),
            done ? QStringLiteral("08:%1").arg(i * 15 % 60, 2, 10, QLatin1Char('0')) : QString(),
            done ? QStringLiteral("08:%1").arg((i * 15 + 12) % 60, 2, 10, QLatin1Char('0')) : QString(),
            done && type != QLatin1String("Blank") ? QString::number(10.0 + i * 1.25, 'f', 2) : QString(), QString()};
    }
    return t;
}

Table currentAlarmsTable(int instrument)
{
    Table t;
    t.header = QStringList{
        "Date", "Time", "Code", "Instrument", "Module", "Severity", "State", "Message", "Count", "Ack", "Operator"};
    // Every alarm carries the same fixed day. Instrument 1 lists a third alarm, so it has three
    // rows and any other instrument has two.
    const QString day = QStringLiteral("2024-03-10");
    t.rows << QStringList{day, "08:12:03", "E101", QString::number(instrument), "Pump", "High", "Active",
        "Carrier gas pressure low", "1", "No", "system"};
    t.rows << QStringList{day, "09:40:17", "W205", QString::number(instrument), "Oven", "Medium", "Active",
        "Oven temperature drifting, check the door seal", "3", "No", "system"};
    if (instrument == 1)
        t.rows << QStringList{day, "10:02:55", "W310", "1", "Detector", "Low", "Active",
            "Detector baseline noise above limit", "2", "No", "system"};
    return t;
}

Table alarmSetupTable(int instrument)
{
    // The setup is the same for every instrument. The Help column wraps its first sentence in ^
    // marks, and the test looks for them in column 9.
    Q_UNUSED(instrument);
    Table t;
    t.header = QStringList{
        "Code", "Module", "Severity", "Enabled", "Delay", "Limit", "Action", "Description", "Relay", "Help"};
    t.rows << QStringList{"E101", "Pump", "High", "Yes", "5", "2.0 bar", "Stop", "Carrier gas pressure low", "1",
        "^Check the carrier gas supply and its regulator.^ Replace the cylinder when it reads below 10 bar."};
    t.rows << QStringList{"W205", "Oven", "Medium", "Yes", "30", "0.5 C", "Warn", "Oven temperature drifting", "2",
        "^The oven does not hold its set point.^ Check that the door is closed and its seal is intact."};
    t.rows << QStringList{"W310", "Detector", "Low", "Yes", "60", "5 %", "Warn", "Detector baseline noise", "0",
        "^Baseline noise above the limit.^ Let the detector settle, then clean the cell if it persists."};
    t.rows << QStringList{"E400", "Autosampler", "High", "Yes", "0", "", "Stop", "Vial not found", "1",
        "^The needle found no vial.^ Check the tray position of the sample in the sequence."};
    t.rows << QStringList{"E500", "Sequencer", "High", "Yes", "0", "", "Stop", "Sequence aborted", "1",
        "^The sequence was aborted.^ Check the aborted sample before the sequence is started again."};
    t.rows << QStringList{"W420", "Detector", "Medium", "Yes", "0", "16.0", "Warn", "Control sample out of limits", "0",
        "^A control sample read outside its limits.^ Recalibrate before further samples are run."};
    return t;
}

Table instrumentTestTable(int instrument)
{
    Table t;
    t.header = QStringList{"Test", "Date", "Time", "Parameter", "Expected", "Measured", "Unit", "Tolerance", "Result",
        "Operator", "Notes"};
    // Each entry holds Test, Parameter, Expected, Measured, Unit, Tolerance and Result. The loop
    // below spreads them over the eleven header columns and adds a fixed date, time and operator.
    // Instrument 1 measures detector noise above its tolerance, so it fails that check.
    const QList<QStringList> tests{
        {"Leak test", "Pressure decay", "0.00", "0.02", "bar/min", "0.05", "Pass"},
        {"Flow check", "Column flow", "1.20", "1.18", "ml/min", "0.05", "Pass"},
        {"Oven check", "Temperature", "150.0", "150.3", "C", "1.0", "Pass"},
        {"Detector check", "Noise", "0.010", instrument == 1 ? "0.014" : "0.008", "mV", "0.012",
            instrument == 1 ? "Fail" : "Pass"},
        {"Injector check", "Repeatability", "1.0", "0.7", "% RSD", "2.0", "Pass"},
    };
    for (const QStringList& test : tests)
        t.rows << QStringList{test.at(0), "2024-03-10", "07:30:00", test.at(1), test.at(2), test.at(3), test.at(4),
            test.at(5), test.at(6), "system", QString()};
    return t;
}

Table scheduledCalTable(int instrument)
{
    Table t;
    t.header = QStringList{"Calibration", "Interval", "Next Due", "Enabled", "Last Run", "Result"};
    t.rows << QStringList{"Daily check", "24 h", "2024-03-11 06:00", "Yes", "2024-03-10 06:00", "Passed"};
    t.rows << QStringList{"Multi-point", "7 d", "2024-03-15 06:00", "Yes", "2024-03-08 06:00", "Passed"};
    t.rows << QStringList{
        "Reslope", "12 h", "2024-03-10 18:00", instrument == 1 ? "Once" : "No", "2024-03-10 06:00", "Passed"};
    return t;
}

Table scheduledMaintTable(int instrument)
{
    // Every instrument gets the same four tasks, and together their Enabled values use all three
    // run choices.
    Q_UNUSED(instrument);
    Table t;
    t.header = QStringList{"Task", "Interval", "Next Due", "Last Done", "Hours", "Operator", "Enabled"};
    t.rows << QStringList{"Replace septum", "200 runs", "2024-03-14", "2024-03-01", "310", "system", "Yes"};
    t.rows << QStringList{"Clean liner", "30 d", "2024-03-30", "2024-02-29", "720", "system", "Yes"};
    t.rows << QStringList{"Trap change", "90 d", "2024-05-01", "2024-02-01", "910", "system", "Once"};
    t.rows << QStringList{"Leak check", "7 d", "2024-03-12", "2024-03-05", "168", "system", "No"};
    return t;
}

} // namespace sim
