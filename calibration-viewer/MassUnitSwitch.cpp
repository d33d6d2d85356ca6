/*
 * Rescales every point row's mass by a thousand, starting from the exact mass the grid keeps or
 * else from the parsed cell text, and stores both the rounded text and the exact value.
 */
#include "MassUnitSwitch.h"

#include "core/Exception.h"
#include "core/FloatFormat.h"

namespace quorbit {

void convertMasses(PointGrid& grid, MassConversion conversion, const platform::FormatSettings& settings)
{
    const int last = grid.lastChannelRow();
    for (int row = kFirstPointRow; row <= last; ++row) {
        // Converted from the unrounded mass, never from the four decimals shown.
        PointGrid::ExactMass mass;
        if (const auto& exact = grid.exactMass(row))
            mass = *exact;
        else if (!platform::tryStrToFloat(grid.cell(row, ColConcentration), mass.loaded, settings))
            throw platform::Exception(QStringLiteral("Invalid calibration data"));
        // A parsed 2.5 gets thousands 1 and reads 2500.0000.
        mass.thousands += conversion == MassConversion::NanogramToPicogram ? 1 : -1;
        grid.setMass(row, platform::formatFixedWidth(mass.value(), 11, 4, settings).trimmed(), mass);
    }
}

} // namespace quorbit
