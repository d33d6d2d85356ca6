/*
 * Measures text widths through a bounded set of per-font meters. width first looks the exact font
 * up in index_, then makes a meter while fewer than MaxMeasuredFonts exist, and past that borrows
 * the meter of the nearest measured font and scales its result.
 */
#include "grid/FontMeterCache.h"

#include <cmath>
#include <limits>

namespace platform {

const FontMeterCache::Measured& FontMeterCache::nearest(const QFont& font) const
{
    // Another style weighs more than any difference of size.
    const auto distance = [&font](const Measured& m) {
        double d = std::abs(font.pointSizeF() - m.size);
        // A style mismatch adds 10000, so a same-style font wins unless the sizes differ by more
        // than that.
        if (font.bold() != m.bold || font.italic() != m.italic)
            d += 10000;
        return d;
    };
    const Measured* best = &measured_.front();
    double bestDistance = std::numeric_limits<double>::max();
    const auto consider = [&](const Measured& m) {
        if (const double d = distance(m); d < bestDistance) {
            bestDistance = d;
            best = &m;
        }
    };
    // When the family has measured fonts, only they compete; otherwise every measured font does.
    if (const auto same = families_.constFind(font.family()); same != families_.cend()) {
        for (const std::size_t i : *same)
            consider(measured_[i]);
    } else {
        for (const Measured& m : measured_)
            consider(m);
    }
    return *best;
}

int FontMeterCache::width(const QFont& font, QAnyStringView text, bool markup)
{
    if (const auto it = index_.find(font); it != index_.end())
        return measured_[it->second].meter->width(text, markup);
    if (measured_.size() < std::size_t(MaxMeasuredFonts)) {
        families_[font.family()].push_back(measured_.size());
        index_.emplace(font, measured_.size());
        measured_.push_back({font.pointSizeF(), font.bold(), font.italic(), std::make_unique<TextWidthMeter>(font)});
        return measured_.back().meter->width(text, markup);
    }
    const Measured& near = nearest(font);
    const int width = near.meter->width(text, markup);
    if (font.pointSizeF() <= 0 || near.size <= 0)
        return width;
    // Example: a 15-point font measured through a 10-point meter that gives 41 returns ceil(41 *
    // 15 / 10) = 62.
    return int(std::ceil(width * font.pointSizeF() / near.size));
}

} // namespace platform
