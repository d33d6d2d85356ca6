/*
 * Reads this process's memory figures from /proc/self/status, asks the glibc allocator to hand
 * freed memory back, and resets the peak resident size through /proc/self/clear_refs. Where the
 * system lacks a file or the allocator call, each step returns -1 or false, or does nothing.
 */
#include "core/ProcessMemory.h"

#include <QByteArray>
#include <QFile>
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace platform {

long processStatusKiB(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLong();
    return -1;
}

void releaseFreeMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

bool resetPeakResident()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    // Writing "5" to clear_refs resets the peak resident figure on Linux. Success needs the open
    // to work and exactly one byte to be written.
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

} // namespace platform
