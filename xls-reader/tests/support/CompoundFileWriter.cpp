/*
 * Lays the streams and storages out as a compound file. build puts streams shorter than miniCutoff
 * into a mini stream chained by a mini FAT, and gives the others whole sectors. It then solves how
 * many FAT and DIFAT sectors are needed, since they take sectors themselves. Sector numbers are
 * handed out from sectorBase in a fixed order: FAT, DIFAT, directory, mini FAT, root data, then
 * the large streams. Finally it writes the header, the tables, the data and a directory linked by
 * child and right fields. build fills the layout members, and dirEntryOffset and fatEntryOffset
 * read them, so those offsets are valid only after build.
 */
#include "CompoundFileWriter.h"

#include <QtEndian>
#include <algorithm>
#include <stdexcept>

namespace xls_test {

namespace {

// Special sector numbers used in the tables: a free slot, the end of a chain, a sector holding
// FAT, a sector holding DIFAT.
constexpr quint32 kFree = 0xFFFFFFFF;
constexpr quint32 kEnd = 0xFFFFFFFE;
constexpr quint32 kFatSect = 0xFFFFFFFD;
constexpr quint32 kDifSect = 0xFFFFFFFC;

void put16(QByteArray& b, qint64 pos, quint16 v) { qToLittleEndian(v, b.data() + pos); }
void put32(QByteArray& b, qint64 pos, quint32 v) { qToLittleEndian(v, b.data() + pos); }

quint32 ceilDiv(quint64 a, quint64 b) { return quint32((a + b - 1) / b); }

// Fills one 128-byte directory entry in a buffer that is already zeroed, so the name's terminator
// and the untouched fields stay zero. Names are cut at 31 units, and the length field counts bytes
// with the terminator: "Root Entry" gives (10 + 1) * 2 = 22. Offset 72 is the right field and
// offset 76 the child field, as build links them. All three sibling and child fields start free.
void writeEntry(QByteArray& out, qint64 pos, const QString& name, quint8 type, quint32 start, quint32 size)
{
    for (int i = 0; i < name.size() && i < 31; ++i)
        put16(out, pos + 2 * i, name[i].unicode());
    put16(out, pos + 64, quint16((qMin<int>(int(name.size()), 31) + 1) * 2));
    out[pos + 66] = char(type);
    out[pos + 67] = 1;
    put32(out, pos + 68, kFree);
    put32(out, pos + 72, kFree);
    put32(out, pos + 76, kFree);
    put32(out, pos + 116, start);
    put32(out, pos + 120, size);
}

} // namespace

CompoundFileWriter::CompoundFileWriter(CompoundOptions options)
    : options_(options)
{
}

// Input order fixes both the directory index (input i is entry i + 1) and the order in which
// sector numbers are handed out. A '/' in the name places the stream under the storage of that
// path.
void CompoundFileWriter::addStream(const QString& name, const QByteArray& data) { input_.push_back({name, data}); }

void CompoundFileWriter::addStorage(const QString& name) { input_.push_back({name, {}, true}); }

// Four entries fit a 512-byte sector, so index 5 is at byte 128 of the second directory sector. at
// throws std::out_of_range when the index is past the sectors build allocated.
qint64 CompoundFileWriter::dirEntryOffset(int index) const
{
    const int perSector = sectorSize() / 128;
    return sectorOffset(dirSectors.at(size_t(index / perSector))) + (index % perSector) * 128;
}

qint64 CompoundFileWriter::fatEntryOffset(quint32 sect) const
{
    const quint32 perSector = quint32(sectorSize() / 4);
    // Subtracting the pages below sectorBase maps sector numbers onto the FAT sectors actually
    // written. Example: 512-byte sectors (128 entries each) and sectorBase 256 put sector 300 in
    // slot 2 - 2 = 0, at byte 44 * 4 = 176.
    const quint32 slot = sect / perSector - options_.sectorBase / perSector;
    return sectorOffset(fatSectors.at(slot)) + (sect % perSector) * 4;
}

QByteArray CompoundFileWriter::build()
{
    const quint32 ss = quint32(sectorSize());
    const quint32 perFat = ss / 4;
    const quint32 miniSize = 64;
    // The range below sectorBase must cover whole FAT pages, because those pages are listed as
    // free and never written.
    if (options_.sectorBase % perFat != 0)
        throw std::logic_error("sectorBase must be a multiple of the FAT entries per sector");

    // Mini stream: the small streams one after the other, each on whole mini sectors.
    QByteArray miniStream;
    std::vector<quint32> miniFat;
    streams.clear();
    for (const auto& [name, data, storage] : input_) {
        if (storage)
            continue;
        StreamLayout layout;
        layout.size = quint32(data.size());
        // Only streams strictly shorter than the cutoff go in the mini stream. An empty stream is
        // mini, with no sectors and start kEnd.
        layout.mini = quint32(data.size()) < options_.miniCutoff;
        if (layout.mini) {
            // A 100-byte stream takes ceil(100 / 64) = 2 mini sectors.
            const quint32 count = ceilDiv(quint64(data.size()), miniSize);
            const quint32 first = quint32(miniFat.size());
            for (quint32 i = 0; i < count; ++i)
                layout.sectors.push_back(first + i);
            // With reverseSectors a chain runs from its highest number down, so only the links
            // give the order.
            if (options_.reverseSectors)
                std::reverse(layout.sectors.begin(), layout.sectors.end());
            miniFat.resize(first + count, kFree);
            for (quint32 i = 0; i < count; ++i)
                miniFat[layout.sectors[i]] = i + 1 < count ? layout.sectors[i + 1] : kEnd;
            layout.start = count ? layout.sectors.front() : kEnd;
            // The mini stream grows to cover every mini sector allocated so far, and the tail of
            // the last piece stays zero.
            miniStream.resize(qsizetype(miniFat.size()) * miniSize, '\0');
            for (quint32 i = 0; i < count; ++i) {
                const QByteArray piece = data.mid(qsizetype(i) * miniSize, miniSize);
                std::copy(piece.begin(), piece.end(), miniStream.begin() + qsizetype(layout.sectors[i]) * miniSize);
            }
        }
        streams[name] = layout;
    }

    // One entry per input plus the root: 3 inputs with 512-byte sectors give 4 entries, one
    // sector.
    const quint32 dirCount = ceilDiv(input_.size() + 1, ss / 128);
    const quint32 miniFatCount = ceilDiv(quint64(miniFat.size()) * 4, ss);
    const quint32 rootCount = ceilDiv(quint64(miniStream.size()), ss);
    quint32 bigData = 0;
    for (const auto& [name, data, storage] : input_)
        if (!storage && !streams[name].mini)
            bigData += ceilDiv(quint64(data.size()), ss);
    const quint32 others = dirCount + miniFatCount + rootCount + bigData;
    const quint32 baseSlots = options_.sectorBase / perFat;
    // The header holds at most 109 DIFAT entries. A smaller headerDifatSlots forces DIFAT sectors
    // to appear sooner.
    const quint32 headerSlots = quint32(std::min(options_.headerDifatSlots, 109));

    quint32 fatCount = 1, difCount = 0;
    // FAT and DIFAT sectors need FAT entries themselves, so both counts are recomputed until they
    // stop changing. Example: 200 other sectors with base 0 give 201 sectors with one FAT sector,
    // so 2 FAT sectors; 202 sectors still fit in 2 FAT sectors, so the loop stops. Each DIFAT
    // sector lists perFat - 1 FAT sectors, since its last slot links to the next DIFAT sector.
    for (;;) {
        const quint32 total = options_.sectorBase + others + fatCount + difCount;
        const quint32 newFat = ceilDiv(total, perFat) - baseSlots;
        const quint32 listed = baseSlots + newFat;
        const quint32 newDif = listed > headerSlots ? ceilDiv(listed - headerSlots, perFat - 1) : 0;
        if (newFat == fatCount && newDif == difCount)
            break;
        fatCount = newFat;
        difCount = newDif;
    }

    quint32 next = options_.sectorBase;
    // Numbers are consecutive from sectorBase. FAT and DIFAT lists are never reversed, so only the
    // chained data can run backwards.
    auto allocate = [&](quint32 count, bool reversible) {
        std::vector<quint32> list;
        for (quint32 i = 0; i < count; ++i)
            list.push_back(next++);
        if (reversible && options_.reverseSectors)
            std::reverse(list.begin(), list.end());
        return list;
    };
    fatSectors = allocate(fatCount, false);
    difatSectors = allocate(difCount, false);
    dirSectors = allocate(dirCount, true);
    miniFatSectors = allocate(miniFatCount, true);
    root = StreamLayout{};
    root.sectors = allocate(rootCount, true);
    root.size = quint32(miniStream.size());
    root.start = rootCount ? root.sectors.front() : kEnd;
    for (auto& [name, data, storage] : input_) {
        if (storage)
            continue;
        StreamLayout& layout = streams[name];
        if (layout.mini)
            continue;
        layout.sectors = allocate(ceilDiv(quint64(data.size()), ss), true);
        layout.start = layout.sectors.empty() ? kEnd : layout.sectors.front();
    }
    const quint32 totalSectors = next;

    // The table covers the pages below sectorBase too, so sector numbers index it directly. Only
    // the pages from baseSlots on are written out.
    std::vector<quint32> fat(size_t(baseSlots + fatCount) * perFat, kFree);
    auto chain = [&](const std::vector<quint32>& list) {
        for (size_t i = 0; i < list.size(); ++i)
            fat[list[i]] = i + 1 < list.size() ? list[i + 1] : kEnd;
    };
    for (quint32 s : fatSectors)
        fat[s] = kFatSect;
    for (quint32 s : difatSectors)
        fat[s] = kDifSect;
    chain(dirSectors);
    chain(miniFatSectors);
    chain(root.sectors);
    for (auto& [name, layout] : streams)
        if (!layout.mini)
            chain(layout.sectors);

    // Room for every sector number below next, the unused ones below sectorBase included, plus one
    // more sector's worth for the header.
    QByteArray out(qsizetype(totalSectors + 1) * ss, '\0');
    // Header
    const quint8 signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::copy(signature, signature + 8, out.begin());
    put16(out, 24, 0x003E);
    // The major version follows the sector size: 4 when sectorShift is 12, 3 otherwise.
    put16(out, 26, options_.sectorShift == 12 ? 4 : 3);
    put16(out, 28, 0xFFFE);
    put16(out, 30, options_.sectorShift);
    put16(out, 32, 6);
    put32(out, 44, fatCount);
    put32(out, 48, dirSectors.front());
    put32(out, 56, options_.miniCutoff);
    put32(out, 60, miniFatSectors.empty() ? kEnd : miniFatSectors.front());
    put32(out, 64, miniFatCount);
    put32(out, 68, difatSectors.empty() ? kEnd : difatSectors.front());
    put32(out, 72, difCount);
    // baseSlots free entries come first so that list position i names FAT page i.
    std::vector<quint32> difatList(baseSlots, kFree);
    difatList.insert(difatList.end(), fatSectors.begin(), fatSectors.end());
    for (int i = 0; i < 109; ++i) {
        quint32 v = kFree;
        if (quint32(i) < headerSlots && size_t(i) < difatList.size())
            v = difatList[size_t(i)];
        else if (options_.endHeaderDifat && quint32(i) == std::min<quint32>(headerSlots, quint32(difatList.size())))
            v = kEnd;
        put32(out, 76 + 4 * i, v);
    }
    // DIFAT sectors
    size_t listPos = std::min<size_t>(headerSlots, difatList.size());
    // Entries that did not fit the header go on in DIFAT sectors, continuing from where the header
    // stopped.
    for (size_t d = 0; d < difatSectors.size(); ++d) {
        const qint64 base = sectorOffset(difatSectors[d]);
        for (quint32 i = 0; i + 1 < perFat; ++i)
            put32(out, base + 4 * i, listPos < difatList.size() ? difatList[listPos++] : kFree);
        put32(out, base + 4 * (perFat - 1), d + 1 < difatSectors.size() ? difatSectors[d + 1] : kEnd);
    }
    // FAT sectors
    for (quint32 f = 0; f < fatCount; ++f)
        for (quint32 i = 0; i < perFat; ++i)
            put32(out, sectorOffset(fatSectors[f]) + 4 * i, fat[size_t(baseSlots + f) * perFat + i]);
    // MiniFAT
    std::vector<quint32> miniFatPadded = miniFat;
    // Padded with free entries to whole mini FAT sectors. With no mini FAT sectors the padded
    // table is empty and nothing is written.
    miniFatPadded.resize(size_t(miniFatCount) * perFat, kFree);
    for (size_t i = 0; i < miniFatPadded.size(); ++i)
        put32(out, sectorOffset(miniFatSectors[i / perFat]) + 4 * qint64(i % perFat), miniFatPadded[i]);
    // Mini stream and big streams
    auto writeChain = [&](const std::vector<quint32>& list, const QByteArray& data) {
        for (size_t i = 0; i < list.size(); ++i) {
            // Data is cut into sector-sized pieces in chain order, and the last short piece leaves
            // the rest of its sector zero.
            const QByteArray piece = data.mid(qsizetype(i) * ss, ss);
            std::copy(piece.begin(), piece.end(), out.begin() + sectorOffset(list[i]));
        }
    };
    // The mini stream is stored as the root entry's data.
    writeChain(root.sectors, miniStream);
    for (const auto& [name, data, storage] : input_)
        if (!storage && !streams[name].mini)
            writeChain(streams[name].sectors, data);
    // Directory: entry i + 1 is input i. Each storage's children hang from
    // its child field, each child from the right field of the one before.
    writeEntry(out, dirEntryOffset(0), QStringLiteral("Root Entry"), 5, root.start, root.size);
    // For each storage path, the byte offset of the field that takes the next child's index. That
    // is the storage's child field for its first child, then the previous sibling's right field.
    // The empty path stands for the root.
    std::map<QString, qint64> lastLink{{QString(), dirEntryOffset(0) + 76}}; // by storage path
    for (size_t i = 0; i < input_.size(); ++i) {
        const Input& in = input_[i];
        const qint64 entry = dirEntryOffset(int(i + 1));
        const qsizetype slash = in.name.lastIndexOf(u'/');
        const QString parent = slash < 0 ? QString() : in.name.left(slash);
        // "a/b/c" gives parent "a/b" and leaf "c". A name without a slash hangs from the root.
        const QString leaf = in.name.mid(slash + 1);
        if (in.storage) {
            // A storage has no data (start 0, size 0) and registers its own child field for what
            // it holds.
            writeEntry(out, entry, leaf, 1, 0, 0);
            lastLink[in.name] = entry + 76;
        } else {
            const StreamLayout& layout = streams[in.name];
            writeEntry(out, entry, leaf, 2, layout.start, layout.size);
        }
        const auto link = lastLink.find(parent);
        if (link == lastLink.end())
            throw std::logic_error("a storage must be added before what it holds");
        // The index goes into the waiting field, then this entry's right field waits for the next
        // sibling, so siblings form a chain to the right.
        put32(out, link->second, quint32(i + 1));
        link->second = entry + 72;
    }
    return out;
}

// One stream under the given name, with default options.
QByteArray compoundFileWith(const QByteArray& stream, const QString& name)
{
    CompoundFileWriter writer;
    writer.addStream(name, stream);
    return writer.build();
}

} // namespace xls_test
