/*
 * Computes text legibility from relative luminance: linear decodes each sRGB channel,
 * relativeLuminance weights the three channels, contrastRatio compares two luminances, and
 * blackOrWhiteOn and legibleOn choose a text colour from those ratios.
 */
#include "ui/Contrast.h"

#include <algorithm>
#include <cmath>

namespace {

double linear(double channel)
{
    // Undoes the sRGB gamma of a channel in 0..1, with a short straight segment up to 0.04045 and
    // a 2.4 power curve above it.
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

} // namespace

namespace platform {

double relativeLuminance(const QColor& color)
{
    const QColor rgb = color.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

double contrastRatio(const QColor& a, const QColor& b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    // The lighter over the darker, each plus 0.05, so the result is never below 1; black on white
    // gives (1 + 0.05) / (0 + 0.05) = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor blackOrWhiteOn(const QColor& background)
{
    return contrastRatio(Qt::white, background) >= contrastRatio(Qt::black, background) ? QColor(Qt::white)
                                                                                        : QColor(Qt::black);
}

QColor legibleOn(const QColor& wanted, const QColor& background, double minimum)
{
    if (contrastRatio(wanted, background) >= minimum)
        return wanted;
    // Towards white on a background darker than mid grey, towards black on
    // a lighter one; both ends always reach the minimum when one of them can.
    const bool lighten = relativeLuminance(background) < 0.18;
    const QColor end = lighten ? QColor(Qt::white) : QColor(Qt::black);
    const QColor from = wanted.toRgb();
    // Twenty even steps of 5% toward the end colour; the first mix that reaches the minimum is
    // returned, so the hue moves no further than needed.
    for (int step = 1; step <= 20; ++step) {
        const double t = step / 20.0;
        const QColor mixed = QColor::fromRgbF(float(from.redF() + (end.redF() - from.redF()) * t),
            float(from.greenF() + (end.greenF() - from.greenF()) * t),
            float(from.blueF() + (end.blueF() - from.blueF()) * t));
        if (contrastRatio(mixed, background) >= minimum)
            return mixed;
    }
    return end;
}

} // namespace platform
