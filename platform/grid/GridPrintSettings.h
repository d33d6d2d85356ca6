#pragma once

#include "grid/GridTypes.h"

#include <QString>
#include <QStringList>

namespace platform {

// How a grid prints. Lengths are in tenths of a millimetre.
struct TPrintSettings {
    TPrintPosition Date = TPrintPosition::ppNone;
    QString DateFormat = QStringLiteral("dd/mm/yyyy"); // picture letters of formatDateTime
    TPrintPosition Time = TPrintPosition::ppNone;
    TPrintPosition PageNr = TPrintPosition::ppNone;
    QString PageNumSep = QStringLiteral("/"); // between page number and page count
    TPrintPosition Title = TPrintPosition::ppTopCenter;
    QStringList TitleLines;
    TPrintBorders Borders = TPrintBorders::pbSingle;
    TFitToPage FitToPage = TFitToPage::fpNever;
    bool NoAutoSize = false; // false: printed columns are sized to their contents
    bool Centered = false;   // centre the printed columns between the margins
    QString FontName = QStringLiteral("Tahoma");
    int FontSize = 8;            // points
    int HeaderSize = 100;        // band above the cells: date, time, title
    int FooterSize = 100;        // band below the cells: page numbers
    bool RepeatFixedRows = true; // the fixed rows head every page
    TPrintOrientation Orientation = TPrintOrientation::poPortrait;

    bool operator==(const TPrintSettings&) const = default;
};

} // namespace platform
