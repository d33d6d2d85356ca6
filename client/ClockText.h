#pragma once

#include <QString>

// The clock text of a number of seconds: hours padded with a blank to two
// places, minutes and seconds with zeros ("%2d:%2.2d:%2.2d"), so 45 gives
// " 0:00:45" and 36000 gives "10:00:00".
QString SecondsToTimeStr(int seconds);
