#include "SinglePrecision.h"

#include "core/FloatFormat.h"

#include <cfloat>
#include <cmath>
#include <limits>

namespace quorbit {

float toSingle(long double value)
{
    // Values just above FLT_MAX still round down to it; beyond half an ulp
    // past it they overflow. The two largest floats lie 2^104 apart.
    constexpr long double halfTopUlp = 0x1p103L;
    static_assert(FLT_MAX_EXP == 128 && FLT_MANT_DIG == 24);
    constexpr long double overflowBound = FLT_MAX + halfTopUlp;
    if (value >= overflowBound)
        return std::numeric_limits<float>::infinity();
    if (value <= -overflowBound)
        return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

bool parseSingle(const QString& text, float& value, const platform::FormatSettings& settings)
{
    long double parsed = 0;
    if (!platform::tryStrToFloat(text, parsed, settings))
        return false;
    float single = toSingle(parsed);
    if (std::isinf(single))
        return false;
    value = single;
    return true;
}

float parseSingleOrZero(const QString& text, const platform::FormatSettings& settings)
{
    float value = 0;
    return parseSingle(text, value, settings) ? value : 0.0f;
}

} // namespace quorbit
