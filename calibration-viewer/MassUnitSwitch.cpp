#include "MassUnitSwitch.h"

#include "core/Exception.h"
#include "core/FloatFormat.h"

namespace quorbit {

void convertMasses(PointGrid& grid, MassConversion conversion, const platform::FormatSettings& settings)
{
    const int last = grid.lastChannelRow();
    for (int row = kFirstPointRow; row <= last; ++row) {
        long double mass = 0;
        if (!platform::tryStrToFloat(grid.cell(row, ColConcentration), mass, settings))
            throw platform::Exception(QStringLiteral("Invalid calibration data"));
        mass = conversion == MassConversion::NanogramToPicogram ? mass * 1000 : mass / 1000;
        grid.setCell(row, ColConcentration, platform::formatFixedWidth(mass, 11, 4, settings).trimmed());
    }
}

} // namespace quorbit
