#pragma once

#include "sim/InstrumentTables.h"

#include "GreaterSplit.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace sim {

// What the simulated instrument software knows and how requests change it.
// Plain data: the server moves it to and from the wire.
class InstrumentState {
public:
    // One or two instrument type strings ("itVantor", "itOrvex", "itLumet").
    explicit InstrumentState(QStringList instrumentTypes);

    const QStringList& instrumentTypes() const { return types_; }
    int instrumentCount() const { return int(types_.size()); }
    // The "InstrumentType" value: the types joined by ">".
    QString instrumentTypeText() const { return joinAtGreater(types_); }

    int viewedInstrument() const { return viewed_; }
    // False when there is no such instrument.
    bool view(int instrument);

    struct Instrument {
        QString type;
        QString status = QStringLiteral("Sequence Stopped");
        QString methodName;
        QDateTime methodEnd; // invalid while no method runs
        Table sequence;
        Table alarms;
        Table alarmSetup;
        Table instrumentTest;
        Table scheduledCal;
        Table scheduledMaint;
    };
    Instrument& viewed() { return instruments_[viewed_ - 1]; }
    const Instrument& viewed() const { return instruments_[viewed_ - 1]; }
    // Instrument `number`, 1 or 2.
    const Instrument& instrument(int number) const { return instruments_[number - 1]; }

    // "Action" with the menu's hint: "1" start, "2" pause, "0" stop, "3"
    // abort, "5" calibrate. False for another value.
    bool applyAction(const QString& hint, const QDateTime& now);
    // "ResetAlarm": a data row number (1 = first alarm) or "All". False
    // when nothing matched.
    bool resetAlarm(const QString& which);
    // Lists a new alarm on the viewed instrument.
    void addAlarm(const QString& code, const QString& module, const QString& severity, const QString& message,
        const QDateTime& now);
    // Runs the viewed instrument's sequence up to `now`: a sample whose
    // method has ended is done (with its result), the next waiting sample
    // whose run column is not "No" starts; after the last one, or after a
    // calibration, the sequence stops. A control sample out of its limits
    // raises an alarm. True when anything changed.
    bool advance(const QDateTime& now);
    // "sgScheduledCal" / "sgScheduledMaint" sent back: the whole table, as
    // a table stream. Only the rows the table holds are read, and a line
    // longer than any row throws platform::Exception (nothing changes then).
    void replaceScheduledCal(QByteArrayView stream);
    void replaceScheduledMaint(QByteArrayView stream);
    // "sgSequence" sent back: column 2 of the data rows, one value a line,
    // read as the tables are.
    void applySequenceColumn(QByteArrayView stream);

    // "MthTime": whole seconds left, ">", the method; empty when none runs.
    QString methodTimeText(const QDateTime& now) const;
    // "GlobalAlarm": "1" while an alarm is listed, else "0".
    QString globalAlarmText() const;

    static constexpr int kMethodSeconds = 120;
    static constexpr int kCalibrationSeconds = 90;

private:
    // Starts the first waiting sample to run; false when there is none.
    bool startNextSample(const QDateTime& now);
    void finishRunningSample(const QDateTime& end);

    QStringList types_;
    QList<Instrument> instruments_;
    int viewed_ = 1;
    int alarmCount_ = 0;
};

} // namespace sim
