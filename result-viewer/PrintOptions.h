#pragma once

#include "grid/GridPrintSettings.h"

#include <QString>

namespace tabrix {

// The user's print options; they live as long as the program and are not
// stored anywhere.
struct TPrintOptions {
    QString myowntitle = QStringLiteral("Your company name can go here");
    bool PrintDate = false;
    bool PrintTime = false;
    bool PrintPageNum = false;
    bool PrintBorders = true;
    bool FitToPage = false;
    bool PrintCentered = true;
    bool Autosize = true;
    int BorderIndex = 0; // 0 all, 1 horizontal, 2 vertical
    QString FontStr = QStringLiteral("Tahoma");
};

// Height of the print header band (tenths of a millimetre) that holds the
// red title frame above the "File Name:" line.
constexpr int kTitleHeaderSize = 150;

// The grid's print settings as the viewer's form sets them at design time.
void SetDesignPrintSettings(platform::TPrintSettings& settings);

// Copies the options into the grid's print settings for the sheet, with the
// header band of the title frame, so that print and preview lay out alike.
void ApplyPrintOptions(const TPrintOptions& options, const QString& sheetName, platform::TPrintSettings& settings);

} // namespace tabrix
