#pragma once

#include <QString>

// The names of the resources exchanged with the instrument server, letter
// for letter as the server uses them (some of them misspelt on its side).
namespace rn {

// Received.
inline const QString DateTime = QStringLiteral("DateTime");
inline const QString MthTime = QStringLiteral("MthTime");
inline const QString InstStatus = QStringLiteral("InstStatus");
inline const QString GlobalAlarm = QStringLiteral("GlobalAlarm");
inline const QString InstrumentType = QStringLiteral("InstrumentType");
inline const QString ViewInst = QStringLiteral("ViewInst");
inline const QString ReceivedSequence = QStringLiteral("sgSeqence");
inline const QString Alarms = QStringLiteral("sgAlarms");
inline const QString AlarmsSetup = QStringLiteral("sgAlarmsSetup");
inline const QString ScheduledCal = QStringLiteral("sgScheduledCal");
inline const QString ScheduledMaint = QStringLiteral("sgScheduledMaint");
inline const QString InstrumentTest = QStringLiteral("sgIntrumentTest");
inline const QString SignalChart = QStringLiteral("chartSignalAnalyser");
inline const QString ResultChart = QStringLiteral("chartResultAnalyser");
inline const QString ReportDat = QStringLiteral("Report.dat");
inline const QString ReportDde = QStringLiteral("Report.dde");
inline const QString ReportPdf = QStringLiteral("Report.pdf");
inline const QString CalibrationLib = QStringLiteral("Calibration.lib");
inline const QString CalibrationCal = QStringLiteral("Calibration.cal");
inline const QString ServerReset = QStringLiteral("ServerReset");

// Sent only (besides the names above that are sent as requests too).
inline const QString Refresh = QStringLiteral("Refresh");
inline const QString Action = QStringLiteral("Action");
inline const QString ResetAlarm = QStringLiteral("ResetAlarm");
inline const QString SentSequence = QStringLiteral("sgSequence");

inline const QString All = QStringLiteral("All");

} // namespace rn
