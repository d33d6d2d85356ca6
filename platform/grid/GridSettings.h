#pragma once

#include "grid/GridCsvOptions.h"
#include "grid/GridPrintSettings.h"
#include "grid/GridTypes.h"
#include "grid/ShownFontFamilies.h"

#include <QFont>
#include <QPoint>
#include <functional>

namespace platform {

// What a grid applies to every sheet it shows: its fonts, the text offset in
// a cell (also added to imported sizes), the vertical alignment, fixed
// footers, the settings of its delimited-text reader and how it prints.
// Plain data: readers and a program's logic fill and read it without a
// widget, and the grid widget shows its sheets with it.
struct GridSettings {
    QFont font;
    QFont fixedFont;
    QPoint xyOffset{2, 2};
    TVAlignment vAlignment = TVAlignment::vtaCenter;
    int fixedFooters = 0;
    TCsvOptions csv;
    TPrintSettings print;
    // The families the cells' own font names show in, resolved once each;
    // cleared with the cells' properties.
    mutable ShownFontFamilies shownFamilies;
    // The screen's resolution against the 96 dots per inch that sizes are
    // given in, as the widget showing the grid tells it; 1 without one.
    std::function<double()> dpiScale;

    double dpiScaleFactor() const { return dpiScale ? dpiScale() : 1.0; }
};

} // namespace platform
