#pragma once

#include <QString>
#include <QStringList>
#include <array>

namespace quorbit {

// Instrument type strings as the client passes them on the command line.
inline const QString kInstrumentNone = QStringLiteral("itNone");
inline const QString kInstrumentVantor = QStringLiteral("itVantor"); // the mass instrument
inline const QString kInstrumentOrvex = QStringLiteral("itOrvex");
inline const QString kInstrumentLumet = QStringLiteral("itLumet");

// One row of the units table: the unit text as a library stores it, the
// entries the unit box lists for its group, the instrument type the unit
// implies and the entry that stands for the unit itself.
struct CalibrationUnit {
    QString text;
    QStringList boxEntries;
    QString instrumentType;
    int selectedEntry;
};

constexpr int kUnitCount = 7;

// The seven units in their fixed order: pg, ng, µg m-³, mg m-³, µg L-¹, mg L-¹, ng L-¹.
const std::array<CalibrationUnit, kUnitCount>& unitsTable();

// Position of a unit text in the table, matched without regard to letter
// case; -1 when it is none of the seven.
int unitIndex(const QString& unitText);

// True when the text is exactly one of the seven unit texts.
bool isKnownUnit(const QString& unitText);

// The unit a run gets when its own unit text is none of the seven.
QString defaultUnitFor(const QString& instrumentType);

} // namespace quorbit
