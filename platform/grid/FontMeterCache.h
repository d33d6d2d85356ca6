#pragma once

#include "grid/TextWidthMeter.h"

#include <QAnyStringView>
#include <QFont>
#include <QHash>
#include <QString>
#include <memory>
#include <unordered_map>
#include <vector>

namespace platform {

// Text widths in the fonts of many cells. Each distinct font gets a meter of
// its own, up to MaxMeasuredFonts of them; a font past those is measured
// through the nearest one measured (of the same family if there is one, then
// of the same style and the nearest size), its widths scaled by the ratio of
// the sizes. Loading a font costs the system far more than measuring a text
// in it: this keeps measuring in proportion to the texts, however many fonts
// they name.
class FontMeterCache {
public:
    static constexpr int MaxMeasuredFonts = 128;

    int width(const QFont& font, QAnyStringView text, bool markup = false);
    // The fonts that have a meter of their own.
    int measuredFonts() const { return int(measured_.size()); }

private:
    struct Measured {
        double size;
        bool bold;
        bool italic;
        std::unique_ptr<TextWidthMeter> meter;
    };
    struct FontHash {
        std::size_t operator()(const QFont& font) const { return qHash(font); }
    };
    const Measured& nearest(const QFont& font) const;

    std::vector<Measured> measured_;
    std::unordered_map<QFont, std::size_t, FontHash> index_; // into measured_
    QHash<QString, std::vector<std::size_t>> families_;      // the measured fonts of each family
};

} // namespace platform
