#pragma once

#include <QRect>

// The window's bounds kept on a screen's available area: its size no larger
// than the area, its position moved just far enough that the whole window
// lies inside it.
QRect KeepOnScreen(const QRect& bounds, const QRect& available);
