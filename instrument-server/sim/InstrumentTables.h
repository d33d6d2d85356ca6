#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace sim {

// A table as the instrument keeps it: a header row and data rows. On the
// wire it is comma-text rows, one a line, the header first.
struct Table {
    QStringList header;
    QList<QStringList> rows;

    // Comma-text lines ended by CR LF.
    QString toText() const;
    // Reads comma-text lines; the first is the header. At most `maxRows`
    // data rows are kept.
    static Table fromText(const QString& text, int maxRows);
    // The same from a table stream as it came (see readTableLines), read no
    // further than `maxRows` data rows; throws platform::Exception on a line
    // longer than `maxLineBytes`.
    static Table fromStream(QByteArrayView stream, int maxRows, qsizetype maxLineBytes);
};

// The six tables of one instrument (1 or 2), with the grid sizes the client
// shows: columns and rows including the header.
Table sequenceTable(int instrument);       // 16 columns, up to 130 rows
Table currentAlarmsTable(int instrument);  // 11 columns, up to 49 rows
Table alarmSetupTable(int instrument);     // 10 columns, help text in column 9
Table instrumentTestTable(int instrument); // 11 columns, up to 19 rows
Table scheduledCalTable(int instrument);   // 6 columns, up to 19 rows
Table scheduledMaintTable(int instrument); // 7 columns, up to 19 rows

// The values of the editable "No / Once / Yes" columns.
const QStringList& runChoices();

} // namespace sim
