/*
 * Shrinks a window rectangle to fit the available area, then shifts it inside that area.
 */
#include "WindowPlacement.h"

#include <algorithm>

QRect KeepOnScreen(const QRect& bounds, const QRect& available)
{
    const QSize size = bounds.size().boundedTo(available.size());
    // Left 1500 and width 1000 within 0..1920 gives left 920.
    const int left = std::clamp(bounds.left(), available.left(), available.left() + available.width() - size.width());
    const int top = std::clamp(bounds.top(), available.top(), available.top() + available.height() - size.height());
    return {QPoint(left, top), size};
}
