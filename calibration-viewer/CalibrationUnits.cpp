/*
 * Holds the fixed table of seven calibration units and the lookups the viewer uses to turn a
 * library's unit text into a table row. Each row shares one of three entry lists with the other
 * units of its group, so units of one group hand the unit box the same entries.
 */
#include "CalibrationUnits.h"

namespace quorbit {

namespace {

const QString kPg = QStringLiteral("pg");
const QString kNg = QStringLiteral("ng");
const QString kMicrogramPerCubicMetre = QStringLiteral(u"\u00B5g m-\u00B3");
const QString kMilligramPerCubicMetre = QStringLiteral(u"mg m-\u00B3");
const QString kNanogramPerCubicMetre = QStringLiteral(u"ng m-\u00B3");
const QString kMicrogramPerLitre = QStringLiteral(u"\u00B5g L-\u00B9");
const QString kMilligramPerLitre = QStringLiteral(u"mg L-\u00B9");
const QString kNanogramPerLitre = QStringLiteral(u"ng L-\u00B9");

} // namespace

// The entry lists and the table are function statics, built once on the first call and then
// returned by reference to every caller.
const std::array<CalibrationUnit, kUnitCount>& unitsTable()
{
    static const QStringList massEntries{kNanogramPerCubicMetre, kMicrogramPerCubicMetre};
    static const QStringList airEntries{kMicrogramPerCubicMetre, kMilligramPerCubicMetre};
    static const QStringList liquidEntries{kMicrogramPerLitre, kMilligramPerLitre, kNanogramPerLitre};
    static const std::array<CalibrationUnit, kUnitCount> table{{
        {kPg, massEntries, kInstrumentVantor, 0},
        {kNg, massEntries, kInstrumentVantor, 1},
        {kMicrogramPerCubicMetre, airEntries, kInstrumentOrvex, 0},
        {kMilligramPerCubicMetre, airEntries, kInstrumentOrvex, 1},
        {kMicrogramPerLitre, liquidEntries, kInstrumentLumet, 0},
        {kMilligramPerLitre, liquidEntries, kInstrumentLumet, 1},
        {kNanogramPerLitre, liquidEntries, kInstrumentLumet, 2},
    }};
    return table;
}

// Linear search that returns the first row whose text matches without regard to case, so "PG"
// gives 0 and "Ng" gives 1.
int unitIndex(const QString& unitText)
{
    const auto& table = unitsTable();
    for (int i = 0; i < kUnitCount; ++i)
        if (table[std::size_t(i)].text.compare(unitText, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Unlike unitIndex this compares exactly, so "PG" is not known here although unitIndex finds row
// 0; for such text the loader falls back to defaultUnitFor.
bool isKnownUnit(const QString& unitText)
{
    for (const CalibrationUnit& unit : unitsTable())
        if (unit.text == unitText)
            return true;
    return false;
}

// Any type other than the Orvex and Vantor strings, including kInstrumentNone, kInstrumentLumet
// and any other text taken from the command line, gets the first liquid unit.
QString defaultUnitFor(const QString& instrumentType)
{
    if (instrumentType == kInstrumentOrvex)
        return kMicrogramPerCubicMetre;
    if (instrumentType == kInstrumentVantor)
        return kPg;
    return kMicrogramPerLitre;
}

} // namespace quorbit
