#pragma once

#include <QString>

namespace tabrix {

// Why storing a workbook at `path` failed, in plain words, as the file
// system shows it now: a folder of that name, no permission to write there, the file open in
// another program (with the user and host its lock file names), or less
// room on the disk than `bytesNeeded`. Empty when it shows none of these.
QString SaveFailureReason(const QString& path, qint64 bytesNeeded);

} // namespace tabrix
