#pragma once

#include <QList>
#include <QPixmap>

// The status bar's 16 x 16 images, in this order: a window symbol (the
// connection panel), a green lamp and a red lamp (the global alarm).
QList<QPixmap> statusBarImages();

enum TStatusImage { siWindow = 0, siGreenLamp = 1, siRedLamp = 2 };
