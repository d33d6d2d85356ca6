// Workbooks whose container or records are out of the ordinary, imported as
// the viewer imports them: what the grid shows, or the message the user
// reads, which names the file.
#include "ImportFixtures.h"
#include "WorkbookFixtures.h"

#include "ExpectMessage.h"
#include "import/GridExcelIO.h"

#include "grid/TDataGrid.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <functional>
#include <stdexcept>
#include <gtest/gtest.h>

using namespace xls_fixture;
using namespace xls_test;

namespace {

void put32(QByteArray& bytes, qint64 pos, quint32 value) { qToLittleEndian(value, bytes.data() + pos); }

struct Import {
    QTemporaryDir dir;
    platform::TDataGrid grid;
    xls::TGridExcelIO io;
    const platform::FormatSettings enUS = platform::FormatSettings::englishUS();
    Import()
    {
        io.FormatSettings = &enUS;
        io.SetDataGrid(&grid);
        io.Options().ImportCellProperties = true;
    }
    QString write(const QByteArray& container)
    {
        const QString path = dir.filePath("book.xls");
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(container) != container.size())
            throw std::runtime_error("cannot write the test workbook");
        return path;
    }
    QString invalid(const QString& path) const { return QStringLiteral("The file \"%1\" is invalid").arg(path); }
};

QByteArray oneSheet(const QByteArray& cells) { return globals({"Data"}) + sheet(cells); }

} // namespace

// Some writers store formula cells under the record id older versions used
// for them; they are formula cells all the same.
TEST(ContainerImport, FormulasUnderTheOlderRecordIdAreCells)
{
    const QByteArray tokens = u8(0x1E) + u16(3);                                           // =3
    const QByteArray sum = u8(0x44) + u16(3) + u16(0xC000) + u8(0x1E) + u16(1) + u8(0x04); // =A4-1
    const QByteArray cells = numberRecord(0, 0, 1)
        + record(0x0406, cell(3, 0) + f64(3) + u16(0) + u32(0) + u16(quint16(tokens.size())) + tokens)
        + record(0x0406, cell(3, 1) + f64(2) + u16(0) + u32(0) + u16(quint16(sum.size())) + sum)
        // A text result, given by the STRING record after the formula.
        + record(0x0406, formulaTextResultBody(3, 2)) + record(0x0207, biffString("38353"));
    Import im;
    const QString path = im.write(compoundFileWith(oneSheet(cells)));
    im.io.XLSImport(path);
    EXPECT_EQ(im.grid.Cells(1, 4), "=3");
    EXPECT_EQ(im.grid.Cells(2, 4), "=A4-1");

    xls::TXLSFile file;
    file.Connect();
    file.OpenFile(path);
    EXPECT_EQ(file.GetCellValue(4, 1), QVariant(3.0));
    EXPECT_EQ(file.GetCellValue(4, 2), QVariant(2.0));
    EXPECT_EQ(file.GetCellValue(4, 3), QVariant(QStringLiteral("38353")));
    EXPECT_EQ(file.GetCellFormula(4, 2), "=A4-1");
    file.Disconnect();
}

// The workbook is the stream named so in the root storage: a stream of that
// name deeper down (an embedded object's) is not the file's workbook.
TEST(ContainerImport, TheWorkbookStreamIsTakenFromTheRootStorageOnly)
{
    const QByteArray embedded = oneSheet(numberRecord(0, 0, 42));
    {
        SCOPED_TRACE("an older version's stream at the root, a workbook in an embedded object");
        CompoundFileWriter writer;
        writer.addStream("Book", QByteArray(600, 'b'));
        writer.addStorage("ObjectPool");
        writer.addStorage("ObjectPool/_1234");
        writer.addStream("ObjectPool/_1234/Workbook", embedded);
        Import im;
        im.grid.SetCells(1, 1, "kept");
        const QString path = im.write(writer.build());
        EXPECT_XLS_MESSAGE(im.io.XLSImport(path), im.invalid(path));
        EXPECT_EQ(im.grid.Cells(1, 1), "kept");
    }
    {
        SCOPED_TRACE("a workbook at the root and one in an embedded object");
        CompoundFileWriter writer;
        writer.addStorage("ObjectPool");
        writer.addStorage("ObjectPool/_1234");
        writer.addStream("ObjectPool/_1234/Workbook", embedded);
        writer.addStream("Workbook", oneSheet(numberRecord(0, 0, 7)));
        Import im;
        im.io.XLSImport(im.write(writer.build()));
        EXPECT_EQ(im.grid.Cells(1, 1), "7");
    }
}

// A damaged container is refused with the reader's message for a file it
// cannot read, naming the file.
TEST(ContainerImport, DamagedContainersAreRefusedNamingTheFile)
{
    const QByteArray stream = oneSheet(numberRecord(0, 0, 1));
    struct Case {
        const char* name;
        std::function<QByteArray()> build;
    };
    const Case cases[] = {
        {"another stream's chain runs past the allocation table",
            [&] {
                CompoundFileWriter writer;
                writer.addStream("Workbook", stream);
                writer.addStream("Other", QByteArray(9000, 'x'));
                QByteArray bytes = writer.build();
                put32(bytes, writer.fatEntryOffset(writer.streams["Other"].sectors[0]), 0x00FFFFFF);
                return bytes;
            }},
        {"the workbook's own chain runs past the allocation table",
            [&] {
                QByteArray cells;
                for (quint16 r = 0; r < 300; ++r)
                    cells += numberRecord(r, 0, r);
                CompoundFileWriter writer; // a stream of 24 sectors, cut after the first
                writer.addStream("Workbook", oneSheet(cells));
                QByteArray bytes = writer.build();
                put32(bytes, writer.fatEntryOffset(writer.streams["Workbook"].sectors[0]), 0x00FFFFFF);
                return bytes;
            }},
        {"the workbook entry is a storage",
            [&] {
                CompoundFileWriter writer;
                writer.addStorage("Workbook");
                writer.addStream("Workbook/Workbook", stream);
                return writer.build();
            }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Import im;
        const QString path = im.write(c.build());
        EXPECT_XLS_MESSAGE(im.io.XLSImport(path), im.invalid(path));
    }
    // The same file, mended, opens.
    Import im;
    im.io.XLSImport(im.write(compoundFileWith(stream)));
    EXPECT_EQ(im.grid.Cells(1, 1), "1");
}
