/*
 * Builds the fuzz seeds from record bytes. globals writes the workbook globals with a shared
 * string table, worksheet writes one sheet of cells and linked records, and seedWorkbookStream
 * joins the two. seedFiles wraps those streams in compound files, one with the default layout and
 * one with chains numbered downwards and a second stream, and also returns the bare streams.
 */
#include "SeedWorkbooks.h"

#include "BiffWriter.h"
#include "CompoundFileWriter.h"

namespace xls_test {

namespace {

QByteArray globals(bool large)
{
    QByteArray out = bof(0x0005);
    out += record(0x0042, u16(1252));                                                  // CODEPAGE
    out += record(0x003D, QByteArray(10, '\0') + u16(0) + u16(0) + u16(1) + u16(600)); // WINDOW1
    out += record(0x0022, u16(0));                                                     // DATEMODE
    out += record(0x0031, QByteArray(14, '\0') + biffString("Arial", 1));              // FONT
    out += record(0x00E0, QByteArray(20, '\0'));                                       // XF
    out += record(0x0085, u32(0) + u16(0) + biffString("Sheet1", 1));                  // BOUNDSHEET
    // These three strings plus the rich one below make the four strings the small table counts;
    // worksheet labels use indexes 0 to 3 of them.
    QByteArray strings = biffString("alpha") + biffString("beta")
        + biffString(QString::fromUtf16(u"\u0416\u0438\u0437\u043d\u044c"), 2, true);
    // a rich string with far-east data
    strings += u16(4) + u8(0x0C) + u16(1) + u32(2) + "rich" + u16(1) + u16(1) + "FE";
    if (!large) {
        out += record(0x00FC, u32(6) + u32(4) + strings);
    } else {
        // 8-bit characters that go on in a CONTINUE record with 16-bit ones
        QByteArray first = strings + u16(600) + u8(0) + QByteArray(300, 'x');
        // The continuation opens with a new width byte, and the 300 16-bit characters after it
        // complete the 600.
        QByteArray second = u8(1);
        for (int i = 0; i < 300; ++i)
            second += u16(0x0416);
        // A plain string after the split one checks that the reader picks up correctly once the
        // split string ends.
        second += biffString("after");
        // The large table has six strings: the four shared with the small one, the split string
        // and "after".
        out += record(0x00FC, u32(8) + u32(6) + first);
        out += record(0x003C, second);
    }
    out += eof();
    return out;
}

QByteArray worksheet(bool large)
{
    QByteArray out = bof(0x0010);
    // The row bound equals the number of rows written, 200 or 6.
    out += record(0x0200, u32(0) + u32(large ? 200 : 6) + u16(0) + u16(4) + u16(0)); // DIMENSIONS
    out += record(0x0055, u16(8));                                                   // DEFCOLWIDTH
    const int rows = large ? 200 : 6;
    // Every ROW record comes before any cell record.
    for (int r = 0; r < rows; ++r)
        out += record(0x0208, u16(quint16(r)) + u16(0) + u16(4) + u16(300) + u16(0) + u16(0) + u16(0x0100) + u16(15));
    for (int r = 0; r < rows; ++r) {
        // Each row has a shared-string label in column A, cycling through string indexes 0 to 3,
        // and the number r * 1.5 in column B; e.g. row 5 holds string 1 and 7.5.
        out += record(0x00FD, labelSstBody(quint16(r), 0, 15, quint32(r % 4)));
        out += record(0x0203, numberBody(quint16(r), 1, 15, r * 1.5));
    }
    out += record(0x0204, u16(0) + u16(2) + u16(15) + biffString("label"));
    out += record(0x00D6, u16(1) + u16(2) + u16(15) + biffString("rstr") + u16(1) + u16(0) + u16(1));
    // A formula with a text result, followed directly by its string record.
    out += record(0x0006, formulaTextResultBody(2, 2)) + record(0x0207, biffString("text result"));
    // Here another record stands between the formula and its string record, so the reader has to
    // look past it.
    out += record(0x0006, formulaTextResultBody(3, 2)) + record(0x0221, QByteArray(14, '\0'))
        + record(0x0207, biffString("array result"));
    // A third formula, followed by a different record and no string record.
    out += record(0x0006, formulaTextResultBody(4, 2)) + record(0x0236, QByteArray(16, '\0'));
    // Two XF and value pairs fill columns 0 and 1 of row 5; the trailing 1 is the last column.
    out += record(0x00BD, u16(5) + u16(0) + u16(15) + u32(0x3FF00000) + u16(15) + u32(0x192) + u16(1)); // MULRK
    out += record(0x01B8, QByteArray(32, '\0')) + record(0x0800, QByteArray(12, '\0')); // HLINK + tooltip
    out += record(0x01B6, QByteArray(18, '\0')) + record(0x003C, u8(0) + "note")
        + record(0x003C, QByteArray(16, '\0'));                        // TXO
    out += record(0x023E, u16(0x06B6) + QByteArray(16, '\0'));         // WINDOW2
    out += record(0x00A0, u16(3) + u16(4));                            // SCL
    // One merged range covering rows 0 to 1 and columns 0 to 1, in the same field order that
    // mergedRangesStream uses.
    out += record(0x00E5, u16(1) + u16(0) + u16(1) + u16(0) + u16(1)); // MERGEDCELLS
    out += eof();
    return out;
}

} // namespace

// The globals come first and the worksheet straight after them.
QByteArray seedWorkbookStream(bool large) { return globals(large) + worksheet(large); }

std::vector<SeedFile> seedFiles()
{
    std::vector<SeedFile> seeds;
    seeds.push_back({QStringLiteral("small-container.xls"), compoundFileWith(seedWorkbookStream(false))});
    seeds.push_back({QStringLiteral("large-container.xls"), compoundFileWith(seedWorkbookStream(true))});
    CompoundOptions reversed;
    reversed.reverseSectors = true;
    // Chains numbered downwards make every chain jump backwards, which the default layout never
    // does.
    CompoundFileWriter writer(reversed);
    writer.addStream(QStringLiteral("Workbook"), seedWorkbookStream(true));
    // A second stream beside Workbook gives the directory more than one stream entry.
    writer.addStream(QStringLiteral("\x05SummaryInformation"), QByteArray(200, '\0'));
    seeds.push_back({QStringLiteral("reversed-container.xls"), writer.build()});
    // Bare streams let the fuzz target start from record data without any container.
    seeds.push_back({QStringLiteral("small-stream.bin"), seedWorkbookStream(false)});
    seeds.push_back({QStringLiteral("large-stream.bin"), seedWorkbookStream(true)});
    return seeds;
}

} // namespace xls_test
