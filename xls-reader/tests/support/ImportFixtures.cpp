/*
 * Builds FONT, FORMAT and XF records from plain values by laying their fields end to end with the
 * BiffWriter helpers, and writes a finished workbook stream, wrapped in a compound file, to disk
 * for the grid import tests.
 */
#include "ImportFixtures.h"

#include "BiffWriter.h"
#include "CompoundFileWriter.h"

#include <QFile>
#include <stdexcept>

namespace xls_test {

QByteArray xfRecord(const XfSpec& Spec)
{
    const quint16 protection = Spec.Locked ? 1 : 0;
    // HAlign fills the low bits, below the fixed value at bit 4, and Rotation starts at bit 8;
    // e.g. HAlign 2 and Rotation 90 give 0x5A22.
    const quint16 alignment = quint16(Spec.HAlign | (2 << 4) | (Spec.Rotation << 8));
    // Pattern lands at bit 26 and up of the 32-bit fill word, so 1 gives 0x04000000.
    const quint32 fill = quint32(Spec.Pattern) << 26;
    // FgColor takes the low seven bits; e.g. the default 64 gives 0x20C0.
    const quint16 colors = quint16(Spec.FgColor | (65 << 7));
    return record(0x00E0,
        u16(Spec.Font) + u16(Spec.Format) + u16(protection) + u16(alignment) + u16(0) + u8(0) + u8(0) + u16(0)
            + u32(fill) + u16(colors));
}

QByteArray fontRecord(
    const QString& Name, quint16 Height, quint16 Color, quint16 Weight, quint16 Options, quint8 Underline)
{
    return record(0x0031,
        u16(Height) + u16(Options) + u16(Color) + u16(Weight) + u16(0) + u8(Underline) + u8(0) + u8(0) + u8(0)
            + biffString(Name, 1));
}

QByteArray formatRecord(quint16 Id, const QString& Format) { return record(0x041E, u16(Id) + biffString(Format)); }

void writeWorkbookFile(const QString& Path, const QByteArray& Stream)
{
    QFile file(Path);
    // A failed open or write throws, so a test cannot go on with a missing workbook file.
    if (!file.open(QIODevice::WriteOnly) || file.write(compoundFileWith(Stream)) < 0)
        throw std::runtime_error("cannot write the test workbook");
}

} // namespace xls_test
