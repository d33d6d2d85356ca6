/*
 * Fills the grid's print settings in two steps: SetDesignPrintSettings gives the values the form
 * starts with, and ApplyPrintOptions then overwrites most of them from the user's options for the
 * sheet about to print or preview. Time, date and page number each go to a fixed place on the page
 * or are switched off.
 */
#include "PrintOptions.h"

namespace tabrix {

using platform::TPrintBorders;
using platform::TPrintPosition;

void SetDesignPrintSettings(platform::TPrintSettings& settings)
{
    settings.DateFormat = QStringLiteral("dd/mm/yyyy");
    settings.Title = TPrintPosition::ppTopCenter;
    settings.TitleLines = QStringList{QStringLiteral("File Name")};
    settings.PageNumSep = QStringLiteral("/");
}

void ApplyPrintOptions(const TPrintOptions& options, const QString& sheetName, platform::TPrintSettings& settings)
{
    // The design-time title line is replaced rather than added to, so each call leaves one line
    // naming the sheet.
    settings.TitleLines = QStringList{QStringLiteral("File Name: ") + sheetName};
    settings.Time = options.PrintTime ? TPrintPosition::ppTopLeft : TPrintPosition::ppNone;
    settings.Date = options.PrintDate ? TPrintPosition::ppTopRight : TPrintPosition::ppNone;
    settings.PageNr = options.PrintPageNum ? TPrintPosition::ppBottomCenter : TPrintPosition::ppNone;
    // With borders off the index is not read; PrintBorders true with BorderIndex 1 gives
    // horizontal lines only.
    if (!options.PrintBorders) {
        settings.Borders = TPrintBorders::pbNoborder;
    } else {
        switch (options.BorderIndex) {
        case 0: settings.Borders = TPrintBorders::pbSingle; break;
        case 1: settings.Borders = TPrintBorders::pbHorizontal; break;
        case 2: settings.Borders = TPrintBorders::pbVertical; break;
        default: break; // any other index leaves the setting as it was
        }
    }
    settings.FitToPage = options.FitToPage ? platform::TFitToPage::fpAlways : platform::TFitToPage::fpNever;
    // The option is positive and the setting negative: Autosize true gives NoAutoSize false.
    settings.NoAutoSize = !options.Autosize;
    settings.Centered = options.PrintCentered;
    settings.FontName = options.FontStr;
    settings.HeaderSize = kTitleHeaderSize;
}

} // namespace tabrix
