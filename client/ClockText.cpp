/*
 * Formats whole seconds as hours, minutes and seconds; the hours are not wrapped at 24.
 */
#include "ClockText.h"

QString SecondsToTimeStr(int seconds)
{
    return QString::asprintf("%2d:%2.2d:%2.2d", seconds / 3600, (seconds % 3600) / 60, seconds % 60);
}
