#pragma once

#include <QList>
#include <QPixmap>

// The dock panels' 16 x 16 images, in the order of TPanelImage.
QList<QPixmap> panelImages();

enum TPanelImage {
    piAlarms = 0,    // a warning triangle
    piEventLog = 1,  // lines of text
    piTest = 2,      // a flask
    piHistory = 3,   // a line over axes
    piTrends = 4,    // bars over axes
    piSchedules = 5, // a calendar sheet
    piSequence = 6,  // a numbered list
};
