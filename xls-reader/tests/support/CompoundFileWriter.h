#pragma once

// Test-only writer of OLE2 compound files, with knobs for the unusual but
// valid layouts the reader must follow. Tests patch the bytes it returns to
// make damaged containers; the layout it reports says where things are.

#include <QByteArray>
#include <QString>
#include <map>
#include <vector>

namespace xls_test {

struct CompoundOptions {
    quint16 sectorShift = 9;
    quint32 miniCutoff = 4096;
    // Sector numbers below this stay unused: their DIFAT slots are free
    // (0xFFFFFFFF). A multiple of the FAT entries per sector.
    quint32 sectorBase = 0;
    // DIFAT slots used in the header; the rest go to DIFAT sectors.
    int headerDifatSlots = 109;
    // Write 0xFFFFFFFE right after the last used header slot.
    bool endHeaderDifat = false;
    // Number each chain's sectors downwards, so chains jump backwards.
    bool reverseSectors = false;
};

struct StreamLayout {
    bool mini = false;
    quint32 start = 0;
    quint32 size = 0;
    std::vector<quint32> sectors; // big or mini sector numbers in chain order
};

class CompoundFileWriter {
public:
    explicit CompoundFileWriter(CompoundOptions options = {});

    // Entries are named by their path from the root storage, "/" between the
    // names; a storage comes before what it holds. The directory is a tree
    // as the format has it: a storage's first child, the others as right
    // siblings of the one before.
    void addStream(const QString& name, const QByteArray& data);
    void addStorage(const QString& name);
    QByteArray build();

    // Filled by build().
    std::map<QString, StreamLayout> streams;
    StreamLayout root; // the mini stream
    std::vector<quint32> dirSectors;
    std::vector<quint32> miniFatSectors;
    std::vector<quint32> fatSectors;
    std::vector<quint32> difatSectors;

    qint64 sectorOffset(quint32 sect) const { return qint64(sect + 1) * sectorSize(); }
    // File offset of directory entry `index` (0 is the root entry).
    qint64 dirEntryOffset(int index) const;
    // File offset of FAT entry `sect`.
    qint64 fatEntryOffset(quint32 sect) const;
    int sectorSize() const { return 1 << options_.sectorShift; }

private:
    CompoundOptions options_;
    struct Input {
        QString name;
        QByteArray data;
        bool storage = false;
    };
    std::vector<Input> input_;
};

// A container holding one stream, by default the workbook stream.
QByteArray compoundFileWith(const QByteArray& stream, const QString& name = QStringLiteral("Workbook"));

} // namespace xls_test
