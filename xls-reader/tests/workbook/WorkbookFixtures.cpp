/*
 * Builds the bytes of small BIFF workbook streams for the tests. Each helper wraps a body in a
 * record with the given id, and the cell helpers put the 6-byte row, column and xf prefix from
 * cell() in front of their values. A test joins globals() with one sheet() per sheet name and
 * hands the result to openStream(), which wraps it in a compound file and opens it in a connected
 * file object. The memory helpers read the process's status fields and the allocator's counters
 * for the memory tests.
 */
#include "WorkbookFixtures.h"

#include "core/ProcessMemory.h"

#include <malloc.h>

namespace xls_fixture {

QByteArray globals(const QStringList& sheets, const QStringList& sharedStrings, const QByteArray& extra)
{
    QByteArray out = bof(0x0005);
    // The font the tests read back through GetFormatList: size 200 and name Arial.
    out += record(0x0031, u16(200) + u16(0) + u16(8) + u16(400) + QByteArray(6, '\0') + biffString("Arial", 1));
    // Sixteen zero-filled records of 20 bytes; the cell helpers default to xf 15.
    for (int i = 0; i < 16; ++i)
        out += record(0x00E0, QByteArray(20, '\0'));
    for (const QString& name : sheets)
        out += record(0x0085, u32(0) + u16(0) + biffString(name, 1));
    // With no shared strings, no table record is written at all; otherwise the count is written
    // twice, then the strings.
    if (!sharedStrings.isEmpty()) {
        QByteArray sst = u32(quint32(sharedStrings.size())) + u32(quint32(sharedStrings.size()));
        for (const QString& s : sharedStrings)
            sst += biffString(s);
        out += record(0x00FC, sst);
    }
    // `extra` lands after the table and just before EOF, so tests can add window, format or
    // reference records to the globals.
    return out + extra + eof();
}

QByteArray sheet(const QByteArray& records, quint16 type) { return bof(type) + records + eof(); }

QByteArray cell(quint16 row, quint16 col, quint16 xf) { return u16(row) + u16(col) + u16(xf); }

QByteArray rkRecord(quint16 row, quint16 col, quint32 rk, quint16 xf)
{
    return record(0x027E, cell(row, col, xf) + u32(rk));
}

QByteArray numberRecord(quint16 row, quint16 col, double value, quint16 xf)
{
    return record(0x0203, cell(row, col, xf) + f64(value));
}

QByteArray boolErrRecord(quint16 row, quint16 col, quint8 value, quint8 isError, quint16 xf)
{
    return record(0x0205, cell(row, col, xf) + u8(value) + u8(isError));
}

QByteArray labelSstRecord(quint16 row, quint16 col, quint32 index, quint16 xf)
{
    return record(0x00FD, cell(row, col, xf) + u32(index));
}

QByteArray rowRecord(quint16 row, quint16 height, quint16 options, quint16 xf)
{
    return record(0x0208, u16(row) + u16(0) + u16(1) + u16(height) + u16(0) + u16(0) + u16(options) + u16(xf));
}

QByteArray colInfoRecord(quint16 first, quint16 last, quint16 width, quint16 xf, quint16 options)
{
    return record(0x007D, u16(first) + u16(last) + u16(width) + u16(xf) + u16(options) + u16(0));
}

QByteArray mergedCellsRecord(const QList<std::array<quint16, 4>>& ranges)
{
    QByteArray body = u16(quint16(ranges.size()));
    for (const auto& r : ranges)
        body += u16(r[0]) + u16(r[1]) + u16(r[2]) + u16(r[3]);
    return record(0x00E5, body);
}

QByteArray numberResult(double value) { return f64(value); }

QByteArray formulaRecord(quint16 row, quint16 col, const QByteArray& result8, const QByteArray& tokens)
{
    // The 8-byte cached result, then zero option and reserved fields, then the token byte count;
    // cell() here uses xf 15.
    return record(0x0006, cell(row, col) + result8 + u16(0) + u32(0) + u16(quint16(tokens.size())) + tokens);
}

QByteArray localSupBook(quint16 sheets) { return record(0x01AE, u16(sheets) + u16(0x0401)); }
QByteArray addInSupBook() { return record(0x01AE, u16(1) + u16(0x3A01)); }
QByteArray externalSupBook(const QString& path, const QStringList& sheets)
{
    QByteArray body = u16(quint16(sheets.size())) + biffString(path);
    for (const QString& s : sheets)
        body += biffString(s);
    return record(0x01AE, body);
}
QByteArray externSheet(const QList<std::array<quint16, 3>>& refs)
{
    QByteArray body = u16(quint16(refs.size()));
    for (const auto& r : refs)
        body += u16(r[0]) + u16(r[1]) + u16(r[2]);
    return record(0x0017, body);
}
QByteArray externName(const QString& name)
{
    // The name's length goes in one byte and its characters go in as Latin-1 bytes, one per
    // character.
    return record(0x0023, u16(0) + u32(0) + u8(quint8(name.size())) + u8(0) + name.toLatin1() + u16(0));
}
QByteArray nameRecord(const QString& name)
{
    return record(0x0018,
        u16(0) + u8(0) + u8(quint8(name.size())) + u16(0) + u16(0) + u16(0) + QByteArray(4, '\0') + u8(0)
            + name.toLatin1());
}

namespace {

// True in AddressSanitizer builds, detected by the GCC macro or the Clang feature test; the memory
// readers then give -1.
bool residentSaysNothing()
{
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#endif
#endif
    return false;
}

long statusKiB(const char* field) { return residentSaysNothing() ? -1 : platform::processStatusKiB(field); }

} // namespace

long residentKiB() { return statusKiB("VmRSS"); }

long heapInUseKiB()
{
    if (residentSaysNothing())
        return -1;
    // glibc counters: bytes handed out from the arenas plus bytes in separately mapped blocks,
    // truncated to whole KiB.
    const struct mallinfo2 heap = mallinfo2();
    return long((heap.uordblks + heap.hblkhd) / 1024);
}

bool resetPeakResident() { return platform::resetPeakResident(); }

long peakResidentKiB() { return statusKiB("VmHWM"); }

std::unique_ptr<xls::TXLSFile> openStream(const QByteArray& stream)
{
    auto file = std::make_unique<xls::TXLSFile>();
    // Connect comes before any open, as it does in the tests that build their own object.
    file->Connect();
    QBuffer buffer;
    buffer.setData(compoundFileWith(stream));
    buffer.open(QIODevice::ReadOnly);
    file->OpenWorkbookStream(&buffer);
    return file;
}

} // namespace xls_fixture
