#pragma once

#include "core/FormatSettings.h"

#include <QDateTime>
#include <QString>

namespace platform {

// Date-time values are serial days: day 0 is 30 December 1899 and the
// fraction is the time of day.
QDateTime serialToDateTime(double serial);
double dateTimeToSerial(const QDateTime& dateTime);

// Formats a serial date-time with a picture of the classic letters:
//   c        short date, then long time when the time is not midnight
//   d dd     day;  ddd dddd  short or long day name
//   ddddd dddddd  short or long date format
//   m mm     month (minutes when right after an hour);  mmm mmmm  month name
//   yy yyyy  year;  h hh  hour;  n nn  minutes;  s ss  seconds;  z zzz  milliseconds
//   t tt     short or long time format
//   am/pm a/p ampm  12-hour designators (the hour counts to 12 when one follows)
//   /  :     date and time separators;  "..." '...'  literal text
// Throws platform::Exception for a value outside the supported dates.
QString formatDateTime(QStringView picture, double serial, const FormatSettings& settings);

} // namespace platform
