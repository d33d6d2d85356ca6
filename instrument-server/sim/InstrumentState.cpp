/*
 * Holds each instrument's status, method timing and tables, and changes them for actions, alarm
 * resets, tables sent back and the passing of time. Every change and query works on the viewed
 * instrument, picked through viewed_, so the caller must call view() first to act on another one.
 * Sequence rows are found and changed through their status column: applyAction and advance share
 * startNextSample and finishRunningSample to move samples from Waiting to Running to Done. Alarm
 * numbers come from one counter shared by all instruments.
 */
#include "sim/InstrumentState.h"

#include "MethodTime.h"
#include "TableCodec.h"

namespace sim {

namespace {
// The grid sizes the client shows (data rows, without the header).
constexpr int kSequenceRows = 130;
constexpr int kScheduleRows = 19;
// The alarm list never grows past this: addAlarm drops the oldest row first.
constexpr int kAlarmRows = 49;
// A line of a table sent back longer than this is no row of a grid.
constexpr qsizetype kMaxTableLineBytes = 64 * 1024;

// Columns of the sequence table.
constexpr int kRunColumn = 2;
constexpr int kTypeColumn = 3;
constexpr int kStatusColumn = 9;
constexpr int kStartColumn = 12;
constexpr int kEndColumn = 13;
constexpr int kResultColumn = 14;

// Status column values that both match rows and are written into them.
const QString Running = QStringLiteral("Running");
const QString Waiting = QStringLiteral("Waiting");

// Hours and minutes only, so start and end columns drop the seconds.
QString clock(const QDateTime& time) { return time.toString(QStringLiteral("hh:mm")); }

// value() gives an empty string for a row too short to have a status column, so short rows never
// match and are never indexed past their end.
qsizetype rowWithStatus(const QList<QStringList>& rows, const QString& status)
{
    for (qsizetype i = 0; i < rows.size(); ++i)
        if (rows[i].value(kStatusColumn) == status)
            return i;
    return -1;
}
} // namespace

// An empty list becomes one "itNone" instrument and more than two are cut to two. Instruments are
// numbered from 1, and each table is built for its number.
InstrumentState::InstrumentState(QStringList instrumentTypes)
    : types_(std::move(instrumentTypes))
{
    if (types_.isEmpty())
        types_ << QStringLiteral("itNone");
    while (types_.size() > 2)
        types_.removeLast();
    for (int i = 1; i <= types_.size(); ++i) {
        Instrument in;
        in.type = types_.at(i - 1);
        in.sequence = sequenceTable(i);
        in.alarms = currentAlarmsTable(i);
        in.alarmSetup = alarmSetupTable(i);
        in.instrumentTest = instrumentTestTable(i);
        in.scheduledCal = scheduledCalTable(i);
        in.scheduledMaint = scheduledMaintTable(i);
        instruments_ << in;
    }
}

bool InstrumentState::view(int instrument)
{
    if (instrument < 1 || instrument > instruments_.size())
        return false;
    viewed_ = instrument;
    return true;
}

bool InstrumentState::applyAction(const QString& hint, const QDateTime& now)
{
    Instrument& in = viewed();
    // Resuming a paused sample also restarts the full kMethodSeconds (120 s) from now. The method
    // name depends only on whether instrument 1 is viewed.
    if (hint == QLatin1String("1")) {
        in.methodName = viewed_ == 1 ? QStringLiteral("Method A") : QStringLiteral("Method B");
        // A paused sample runs on; otherwise the next waiting one starts.
        if (rowWithStatus(in.sequence.rows, Running) < 0 && !startNextSample(now)) {
            in.status = QStringLiteral("Sequence Stopped");
            in.methodEnd = {};
            return true;
        }
        in.status = QStringLiteral("Sequence Running");
        in.methodEnd = now.addSecs(kMethodSeconds);
    } else if (hint == QLatin1String("2")) {
        in.status = QStringLiteral("Sequence Paused");
        in.methodEnd = {};
    } else if (hint == QLatin1String("0")) {
        in.status = QStringLiteral("Sequence Stopped");
        in.methodEnd = {};
        // The interrupted sample goes back to Waiting, so a later start can pick it up again.
        const qsizetype running = rowWithStatus(in.sequence.rows, Running);
        if (running >= 0)
            in.sequence.rows[running][kStatusColumn] = Waiting;
    } else if (hint == QLatin1String("3")) {
        in.status = QStringLiteral("Sequence Aborted");
        in.methodEnd = {};
        // An aborted row is no longer Waiting, so startNextSample never restarts it.
        const qsizetype running = rowWithStatus(in.sequence.rows, Running);
        if (running >= 0) {
            in.sequence.rows[running][kStatusColumn] = QStringLiteral("Aborted");
            in.sequence.rows[running][kEndColumn] = clock(now);
        }
        addAlarm(QStringLiteral("E500"), QStringLiteral("Sequencer"), QStringLiteral("High"),
            QStringLiteral("Sequence aborted by the operator"), now);
    } else if (hint == QLatin1String("5")) {
        // Sequence rows are left alone: a sample that was Running stays marked Running.
        in.status = QStringLiteral("Calibration Running");
        in.methodName = QStringLiteral("Calibration");
        in.methodEnd = now.addSecs(kCalibrationSeconds);
    } else {
        return false;
    }
    return true;
}

bool InstrumentState::resetAlarm(const QString& which)
{
    QList<QStringList>& rows = viewed().alarms.rows;
    // "All" reports true only when there was something to clear.
    if (which == QLatin1String("All")) {
        const bool any = !rows.isEmpty();
        rows.clear();
        return any;
    }
    bool ok = false;
    // Text that is not a number, or a row out of range, changes nothing.
    const int row = which.toInt(&ok);
    if (!ok || row < 1 || row > rows.size())
        return false;
    rows.removeAt(row - 1);
    return true;
}

void InstrumentState::addAlarm(
    const QString& code, const QString& module, const QString& severity, const QString& message, const QDateTime& now)
{
    QList<QStringList>& rows = viewed().alarms.rows;
    if (rows.size() >= kAlarmRows)
        rows.removeFirst();
    // The counter keeps rising across all instruments and alarm resets; the fourth column records
    // which instrument raised the alarm.
    rows << QStringList{now.toString(QStringLiteral("yyyy-MM-dd")), now.toString(QStringLiteral("hh:mm:ss")), code,
        QString::number(viewed_), module, severity, QStringLiteral("Active"), message, QString::number(++alarmCount_),
        QStringLiteral("No"), QStringLiteral("system")};
}

bool InstrumentState::startNextSample(const QDateTime& now)
{
    QList<QStringList>& rows = viewed().sequence.rows;
    for (QStringList& row : rows) {
        // Rows whose run column is "No" are skipped; end and result from an earlier run are
        // cleared.
        if (row.value(kStatusColumn) == Waiting && row.value(kRunColumn) != QLatin1String("No")) {
            row[kStatusColumn] = Running;
            row[kStartColumn] = clock(now);
            row[kEndColumn].clear();
            row[kResultColumn].clear();
            return true;
        }
    }
    return false;
}

void InstrumentState::finishRunningSample(const QDateTime& end)
{
    QList<QStringList>& rows = viewed().sequence.rows;
    const qsizetype running = rowWithStatus(rows, Running);
    if (running < 0)
        return;
    QStringList& row = rows[running];
    row[kStatusColumn] = QStringLiteral("Done");
    row[kEndColumn] = clock(end);
    const QString type = row.value(kTypeColumn);
    // A blank sample gets an end time but no result and never raises an alarm.
    if (type == QLatin1String("Blank"))
        return;
    // A result that moves with the time of day, so that runs differ.
    const double result = 10.0 + double((end.time().msecsSinceStartOfDay() / 1000 + running * 37) % 900) / 100.0;
    row[kResultColumn] = QString::number(result, 'f', 2);
    if (type == QLatin1String("Control") && result > 16.0)
        addAlarm(QStringLiteral("W420"), QStringLiteral("Detector"), QStringLiteral("Medium"),
            QStringLiteral("Control sample %1 outside its limits").arg(row.value(1)), end);
    // A sample run once is not run again.
    if (row.value(kRunColumn) == QLatin1String("Once"))
        row[kRunColumn] = QStringLiteral("No");
}

bool InstrumentState::advance(const QDateTime& now)
{
    Instrument& in = viewed();
    if (!in.methodEnd.isValid() || now < in.methodEnd)
        return false;
    // An ended calibration stops at once and never touches the sequence.
    if (in.status == QLatin1String("Calibration Running")) {
        in.status = QStringLiteral("Sequence Stopped");
        in.methodEnd = {};
        return true;
    }
    // Catch up with every method that has ended since.
    while (in.methodEnd.isValid() && now >= in.methodEnd) {
        const QDateTime end = in.methodEnd;
        finishRunningSample(end);
        if (startNextSample(end)) {
            in.methodEnd = end.addSecs(kMethodSeconds);
        } else {
            in.status = QStringLiteral("Sequence Stopped");
            in.methodEnd = {};
        }
    }
    return true;
}

void InstrumentState::replaceScheduledCal(QByteArrayView stream)
{
    // fromStream throws before the assignment, so a refused stream leaves the old rows in place.
    const Table sent = Table::fromStream(stream, kScheduleRows, kMaxTableLineBytes);
    viewed().scheduledCal.rows = sent.rows;
}

void InstrumentState::replaceScheduledMaint(QByteArrayView stream)
{
    const Table sent = Table::fromStream(stream, kScheduleRows, kMaxTableLineBytes);
    viewed().scheduledMaint.rows = sent.rows;
}

void InstrumentState::applySequenceColumn(QByteArrayView stream)
{
    QList<QStringList>& rows = viewed().sequence.rows;
    // At most one value per existing row is read; an empty sequence reads nothing.
    const qsizetype count = qMin<qsizetype>(rows.size(), kSequenceRows);
    QStringList values;
    if (count > 0) {
        readTableLines(stream, kMaxTableLineBytes, [&](const QString& line) {
            values << line.trimmed();
            // Returning false stops the reading once every row has its value.
            return values.size() < count;
        });
    }
    for (qsizetype i = 0; i < values.size(); ++i) {
        // An empty line keeps the row's old value; column 2 is the run column.
        if (!values.at(i).isEmpty() && rows[i].size() > 2)
            rows[i][2] = values.at(i);
    }
}

QString InstrumentState::methodTimeText(const QDateTime& now) const
{
    const Instrument& in = viewed();
    if (!in.methodEnd.isValid())
        return {};
    // Clamped to 0 while a method has ended but advance has not yet caught up.
    const qint64 left = qMax<qint64>(0, now.secsTo(in.methodEnd));
    return ::methodTimeText(left, in.methodName);
}

QString InstrumentState::globalAlarmText() const
{
    return viewed().alarms.rows.isEmpty() ? QStringLiteral("0") : QStringLiteral("1");
}

} // namespace sim
