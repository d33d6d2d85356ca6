#include "sim/InstrumentState.h"

#include <QRegularExpression>

namespace sim {

namespace {
// The grid sizes the client shows (data rows, without the header).
constexpr int kSequenceRows = 130;
constexpr int kScheduleRows = 19;
} // namespace

InstrumentState::InstrumentState(QStringList instrumentTypes) : types_(std::move(instrumentTypes))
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
    if (hint == QLatin1String("1")) {
        in.status = QStringLiteral("Sequence Running");
        in.methodName = viewed_ == 1 ? QStringLiteral("Method A") : QStringLiteral("Method B");
        in.methodEnd = now.addSecs(kMethodSeconds);
    } else if (hint == QLatin1String("2")) {
        in.status = QStringLiteral("Sequence Paused");
        in.methodEnd = {};
    } else if (hint == QLatin1String("0")) {
        in.status = QStringLiteral("Sequence Stopped");
        in.methodEnd = {};
    } else if (hint == QLatin1String("3")) {
        in.status = QStringLiteral("Sequence Aborted");
        in.methodEnd = {};
    } else if (hint == QLatin1String("5")) {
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
    if (which == QLatin1String("All")) {
        const bool any = !rows.isEmpty();
        rows.clear();
        return any;
    }
    bool ok = false;
    const int row = which.toInt(&ok);
    if (!ok || row < 1 || row > rows.size())
        return false;
    rows.removeAt(row - 1);
    return true;
}

void InstrumentState::replaceScheduledCal(const QString& text)
{
    const Table sent = Table::fromText(text, kScheduleRows);
    viewed().scheduledCal.rows = sent.rows;
}

void InstrumentState::replaceScheduledMaint(const QString& text)
{
    const Table sent = Table::fromText(text, kScheduleRows);
    viewed().scheduledMaint.rows = sent.rows;
}

void InstrumentState::applySequenceColumn(const QString& text)
{
    QList<QStringList>& rows = viewed().sequence.rows;
    const QStringList values = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    for (int i = 0; i < values.size() && i < rows.size() && i < kSequenceRows; ++i) {
        const QString value = values.at(i).trimmed();
        if (!value.isEmpty() && rows[i].size() > 2)
            rows[i][2] = value;
    }
}

QString InstrumentState::methodTimeText(const QDateTime& now) const
{
    const Instrument& in = viewed();
    if (!in.methodEnd.isValid())
        return {};
    const qint64 left = qMax<qint64>(0, now.secsTo(in.methodEnd));
    return QString::number(left) + QLatin1Char('>') + in.methodName;
}

QString InstrumentState::globalAlarmText() const
{
    return viewed().alarms.rows.isEmpty() ? QStringLiteral("0") : QStringLiteral("1");
}

} // namespace sim
