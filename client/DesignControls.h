#pragma once

#include <QFont>
#include <QString>
#include <QStyle>

class QToolButton;

// The controls of the window's design, as the ribbon and the panels make
// them.

// The design font: Verdana at a pixel size.
QFont verdana(int pixelSize, bool bold = false);

// A ribbon button: a 32 x 32 image over its caption, which is also its hint.
QToolButton* largeButton(const QString& objectName, const QString& caption, QStyle::StandardPixmap image);
// A small button: an 18 x 18 image with a hint, which also names its role.
QToolButton* smallButton(const QString& objectName, const QString& hint, QStyle::StandardPixmap image);
