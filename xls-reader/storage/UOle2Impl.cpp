#include "storage/UOle2Impl.h"

#include "base/XlsBytes.h"
#include "base/XlsMessages.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace xls {

namespace {

quint16 word(const quint8* d, int pos) { return GetWord(d, pos); }
quint32 cardinal(const quint8* d, int pos) { return GetCardinal(d, pos); }

[[noreturn]] void raiseFileInvalid(const QString& FileName) { XlsRaise(XlsFormat(msg::ErrFileIsInvalid, FileName)); }

[[noreturn]] void raiseExcelInvalid() { XlsRaise(msg::ErrExcelInvalid); }

[[noreturn]] void raiseInvalidOleOperation(const QString& streamName)
{
    XlsRaise(XlsFormat(msg::ErrInvalidOleOperation, streamName));
}

// Stream names compare ASCII letters without case; every other character
// must be equal.
bool sameStreamName(const QString& a, const QString& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a[i].unicode();
        char16_t y = b[i].unicode();
        if (x >= u'a' && x <= u'z')
            x = char16_t(x - 32);
        if (y >= u'a' && y <= u'z')
            y = char16_t(y - 32);
        if (x != y)
            return false;
    }
    return true;
}

} // namespace

// ---- TOle2Header ----------------------------------------------------------------

quint16 TOle2Header::uSectorShiftField() const { return word(Data.data(), 30); }
quint16 TOle2Header::uMiniSectorShift() const { return word(Data.data(), 32); }
quint32 TOle2Header::csectFat() const { return cardinal(Data.data(), 44); }
quint32 TOle2Header::sectDirStart() const { return cardinal(Data.data(), 48); }
quint32 TOle2Header::FulMiniSectorCutoff() const { return cardinal(Data.data(), 56); }
quint32 TOle2Header::sectMiniFatStart() const { return cardinal(Data.data(), 60); }
quint32 TOle2Header::csectMiniFat() const { return cardinal(Data.data(), 64); }
quint32 TOle2Header::sectDifStart() const { return cardinal(Data.data(), 68); }
quint32 TOle2Header::csectDif() const { return cardinal(Data.data(), 72); }

// ---- Allocation tables ----------------------------------------------------------------

quint32 TOle2AllocationTable::GetNextSector(quint32 Sect) const
{
    if (Sect >= Entries.size())
        raiseFileInvalid(FileName);
    return Entries[Sect];
}

quint32 TOle2AllocationTable::FindSector(quint32 StartSect, quint64 SectOfs)
{
    quint32 sect = StartSect;
    quint64 steps = SectOfs;
    if (LastFindSectorStart == qint64(StartSect) && LastFindSectorOfs >= 0 && SectOfs >= quint64(LastFindSectorOfs)) {
        sect = LastFindSectorRes;
        steps = SectOfs - quint64(LastFindSectorOfs);
    }
    // Each step is checked against the table, and the number of steps is
    // bounded by the caller's position inside a stream the file can hold.
    for (quint64 i = 0; i < steps; ++i)
        sect = GetNextSector(sect);
    LastFindSectorStart = StartSect;
    LastFindSectorOfs = qint64(SectOfs);
    LastFindSectorRes = sect;
    return sect;
}

void TOle2AllocationTable::ResetCache()
{
    LastFindSectorOfs = -1;
    LastFindSectorStart = -1;
    LastFindSectorRes = 0;
}

// ---- TOle2Directory ----------------------------------------------------------------

TOle2Directory::TOle2Directory(const quint8* aData)
{
    std::memcpy(Data.data(), aData, EntrySize);
    ulSize = xulSize();
}

QString TOle2Directory::NameOf(const quint8* entry)
{
    const int length = entry[64];
    if (length < 2 || length > 64)
        return QString();
    const int chars = (length - 2) / 2;
    QString name(chars, Qt::Uninitialized);
    for (int i = 0; i < chars; ++i)
        name[i] = QChar(char16_t(word(entry, 2 * i)));
    return name;
}

QString TOle2Directory::Name() const { return NameOf(Data.data()); }
quint32 TOle2Directory::LeftSibling(const quint8* entry) { return cardinal(entry, 68); }
quint32 TOle2Directory::RightSibling(const quint8* entry) { return cardinal(entry, 72); }
quint32 TOle2Directory::Child(const quint8* entry) { return cardinal(entry, 76); }
quint32 TOle2Directory::SectStart() const { return cardinal(Data.data(), 116); }
quint32 TOle2Directory::xulSize() const { return cardinal(Data.data(), 120); }

// ---- TSectorBuffer ----------------------------------------------------------------

TSectorBuffer::TSectorBuffer(
    const TOle2Header& aHeader, QIODevice* aDataStream, const TOle2FAT& aFAT, quint64 aFileSectors)
    : Header(aHeader)
    , DataStream(aDataStream)
    , FAT(aFAT)
    , FileSectors(aFileSectors)
{
}

const quint8* TSectorBuffer::Load(quint32 SectNo)
{
    const quint32 size = Header.SectorSize;
    if (SectNo >= First && SectNo - First < Count)
        return Data.data() + size_t(SectNo - First) * size;
    // The run of sectors that the chain takes in file order from SectNo,
    // bounded by the window and by the sectors the file holds.
    const quint32 maxRun = WindowBytes / size;
    quint32 run = 1;
    while (run < maxRun && quint64(SectNo) + run < FileSectors && quint64(SectNo) + run - 1 < FAT.Entries.size()
        && FAT.Entries[SectNo + run - 1] == SectNo + run)
        ++run;
    Count = 0;
    Data.resize(size_t(run) * size);
    const qint64 pos = Header.SectToStPos(SectNo);
    qint64 got = 0;
    if (pos < DataStream->size() && DataStream->seek(pos))
        got = std::max<qint64>(0, DataStream->read(reinterpret_cast<char*>(Data.data()), qint64(Data.size())));
    // A container cut short reads as zeros.
    std::fill(Data.begin() + got, Data.end(), 0);
    First = SectNo;
    Count = run;
    return Data.data();
}

// ---- TOle2File ----------------------------------------------------------------

TOle2File::TOle2File(QIODevice* aStream, const QString& aFileName)
    : FStream(aStream)
    , FFileName(aFileName)
{
    ReadHeader();
    LoadFAT();
    LoadMiniFAT();
    std::vector<quint8> dirSector = ReadSector(Header.sectDirStart());
    ROOT = std::make_unique<TOle2Directory>(dirSector.data());
    SectorBuffer = std::make_unique<TSectorBuffer>(Header, FStream, FAT, FileSectors);
}

TOle2File::TOle2File(const quint8* Bytes, qint64 Size, qint64 Offset, qint64 aStreamLength)
    : FStream(nullptr)
    , StreamPos(Offset)
    , StreamLength(aStreamLength)
    , SpanData(Bytes)
    , SpanStart(Offset)
    , SpanEnd(Offset + Size)
    , HeldBytesOnly(true)
{
}

TOle2File::~TOle2File() = default;

void TOle2File::StartCopy(std::vector<quint8>& Into, qint64 Limit)
{
    FCopy = &Into;
    FCopyLimit = Limit;
    FCopyWhole = true;
}

void TOle2File::ReadMemCopying(void* aBuffer, qint64 Count)
{
    if (Count > 0 && StreamPos >= SpanStart && Count <= SpanEnd - StreamPos) {
        std::memcpy(aBuffer, SpanData + (StreamPos - SpanStart), size_t(Count));
        StreamPos += Count;
    } else {
        ReadMemFromSectors(aBuffer, Count);
    }
    if (!FCopy || Count <= 0)
        return;
    if (qint64(FCopy->size()) + Count > FCopyLimit) {
        FCopy = nullptr;
        FCopyWhole = false;
        return;
    }
    const auto* bytes = static_cast<const quint8*>(aBuffer);
    FCopy->insert(FCopy->end(), bytes, bytes + Count);
}

void TOle2File::ReadHeader()
{
    Header.StartOfs = FStream->pos();
    if (FStream->size() - Header.StartOfs < TOle2Header::HeaderDataSize)
        raiseFileInvalid(FileName());
    if (FStream->read(reinterpret_cast<char*>(Header.Data.data()), TOle2Header::HeaderDataSize)
        != TOle2Header::HeaderDataSize)
        raiseFileInvalid(FileName());
    if (!std::equal(TOle2Header::FileSignature.begin(), TOle2Header::FileSignature.end(), Header.Data.begin()))
        raiseFileInvalid(FileName());
    // Only the two sector sizes of the published format are read; any other
    // shift would size buffers and tables by an untrusted power of two.
    const quint16 shift = Header.uSectorShiftField();
    if (shift != 9 && shift != 12)
        raiseFileInvalid(FileName());
    if (Header.uMiniSectorShift() > shift)
        raiseFileInvalid(FileName());
    Header.uSectorShift = shift;
    Header.SectorSize = 1u << shift;
    Header.ulMiniSectorCutoff = Header.FulMiniSectorCutoff();
    const qint64 firstSector = Header.SectToStPos(0);
    const qint64 dataBytes = FStream->size() - firstSector;
    FileSectors = dataBytes <= 0 ? 0 : quint64((dataBytes + Header.SectorSize - 1) / Header.SectorSize);
}

void TOle2File::ReadBytesAt(qint64 Pos, quint8* Buffer, qint64 Count) const
{
    std::memset(Buffer, 0, size_t(Count));
    if (Pos < FStream->size() && FStream->seek(Pos))
        FStream->read(reinterpret_cast<char*>(Buffer), Count);
}

std::vector<quint8> TOle2File::ReadSector(quint32 Sect) const
{
    std::vector<quint8> data(Header.SectorSize);
    ReadBytesAt(Header.SectToStPos(Sect), data.data(), qint64(data.size()));
    return data;
}

// Appends one DIFAT slot's worth of FAT entries. A free slot keeps its place
// with free entries. Returns false once the bound is reached.
bool TOle2File::AppendFatSlot(quint32 slot, quint64 maxSlots)
{
    const quint32 perSector = Header.SectorSize / 4;
    if (FAT.Entries.size() / perSector >= maxSlots)
        return false;
    if (slot == OLE_FREESECT) {
        FAT.Entries.insert(FAT.Entries.end(), perSector, OLE_FREESECT);
        return true;
    }
    std::vector<quint8> sector = ReadSector(slot);
    for (quint32 i = 0; i < perSector; ++i)
        FAT.Entries.push_back(cardinal(sector.data(), int(4 * i)));
    return true;
}

void TOle2File::LoadFAT()
{
    // Every FAT sector is a sector of this stream: a header that claims more
    // is damaged or made up, and is refused before anything is sized by it.
    if (Header.csectFat() > FileSectors)
        raiseExcelInvalid();
    const quint32 perSector = Header.SectorSize / 4;
    // Bound on the table: the slots that map the sectors this stream holds.
    // Later slots (free ones included) describe only sectors past the end of
    // the file, so they are neither loaded nor padded.
    const quint64 maxSlots = (FileSectors + perSector - 1) / perSector;
    FAT.Entries.reserve(size_t(maxSlots) * perSector);

    std::array<quint8, TOle2Header::DifatInHeader * 4> headerDifat{};
    ReadBytesAt(Header.StartOfs + TOle2Header::HeaderDataSize, headerDifat.data(), qint64(headerDifat.size()));
    for (int i = 0; i < TOle2Header::DifatInHeader; ++i) {
        const quint32 slot = cardinal(headerDifat.data(), 4 * i);
        if (slot == OLE_ENDOFCHAIN)
            break;
        if (!AppendFatSlot(slot, maxSlots))
            return;
    }

    // DIFAT sectors outside the header. A real chain visits distinct sectors
    // of the file, so a walk longer than the file's sector count is a cycle
    // (and the walk ends anyway once the table maps every sector).
    quint32 difSector = Header.sectDifStart();
    const quint32 steps = Header.csectDif();
    for (quint32 step = 0; step < steps; ++step) {
        if (difSector == OLE_ENDOFCHAIN || step > FileSectors)
            raiseExcelInvalid();
        if (FAT.Entries.size() / perSector >= maxSlots)
            return;
        std::vector<quint8> sector = ReadSector(difSector);
        for (quint32 i = 0; i + 1 < perSector; ++i) {
            const quint32 slot = cardinal(sector.data(), int(4 * i));
            if (slot == OLE_ENDOFCHAIN || !AppendFatSlot(slot, maxSlots))
                break;
        }
        difSector = cardinal(sector.data(), int(4 * (perSector - 1)));
    }
}

void TOle2File::LoadMiniFAT()
{
    // The MiniFAT ends where its chain ends: some writers state more MiniFAT
    // sectors than they wrote (or none at all), and such files open in Excel.
    // A walk longer than the file's sector count can only be a cycle.
    const quint32 steps = Header.csectMiniFat();
    const quint32 perSector = Header.SectorSize / 4;
    MiniFAT.Entries.reserve(size_t(std::min<quint64>(steps, FileSectors)) * perSector + 16);
    quint32 sect = Header.sectMiniFatStart();
    for (quint32 step = 0; step < steps && sect != OLE_ENDOFCHAIN; ++step) {
        if (step >= FileSectors)
            raiseExcelInvalid();
        std::vector<quint8> sector = ReadSector(sect);
        for (quint32 i = 0; i < perSector; ++i)
            MiniFAT.Entries.push_back(cardinal(sector.data(), int(4 * i)));
        if (step + 1 < steps)
            sect = FAT.GetNextSector(sect);
    }
}

// The directory chain holds distinct sectors of the file: a walk longer than
// the file's sector count is a cycle.
const std::vector<quint8>& TOle2File::Directory()
{
    if (DirectoryRead)
        return FDirectory;
    quint32 sect = Header.sectDirStart();
    quint64 visited = 0;
    while (sect != OLE_ENDOFCHAIN) {
        if (++visited > FileSectors)
            raiseExcelInvalid();
        const std::vector<quint8> sector = ReadSector(sect);
        FDirectory.insert(FDirectory.end(), sector.begin(), sector.end());
        sect = FAT.GetNextSector(sect);
    }
    DirectoryRead = true;
    return FDirectory;
}

// The root storage's entries are the tree under the root entry's child,
// linked through the left and right siblings. Each entry is visited once, so
// links that point back, or past the directory, cost no more than the
// directory holds.
qint64 TOle2File::FindInRootStorage(const QString& Name)
{
    const qint64 count = DirectoryEntries();
    if (count == 0)
        return -1;
    std::vector<bool> seen(size_t(count), false);
    std::vector<quint32> pending{TOle2Directory::Child(DirectoryEntry(0))};
    while (!pending.empty()) {
        const quint32 index = pending.back();
        pending.pop_back();
        if (index == 0 || qint64(index) >= count || seen[index])
            continue;
        seen[index] = true;
        const quint8* entry = DirectoryEntry(index);
        if (sameStreamName(TOle2Directory::NameOf(entry), Name))
            return index;
        pending.push_back(TOle2Directory::LeftSibling(entry));
        pending.push_back(TOle2Directory::RightSibling(entry));
    }
    return -1;
}

void TOle2File::SelectStream(const QString& StreamName)
{
    if (PreparedForWrite || HeldBytesOnly)
        raiseInvalidOleOperation(StreamName);
    const qint64 index = FindInRootStorage(StreamName);
    if (index < 0 || TOle2Directory::TypeOf(DirectoryEntry(index)) != STGTY_STREAM)
        raiseFileInvalid(FileName());
    DIR = std::make_unique<TOle2Directory>(DirectoryEntry(index));
    StreamPos = 0;
    SpanEnd = 0;
    // A stream can hold no more than the container holds: a larger stated
    // size (a damaged or hostile entry) is cut to that, so that a chain that
    // cycles cannot hand out more bytes than the file has.
    const bool inMiniStream = quint64(DIR->ulSize) < Header.ulMiniSectorCutoff;
    StreamLength = std::min<qint64>(DIR->ulSize, inMiniStream ? RootLength() : Capacity());
    FAT.ResetCache();
    MiniFAT.ResetCache();
}

qint64 TOle2File::RootLength() const { return std::min<qint64>(ROOT->ulSize, Capacity()); }

void TOle2File::ReadMemFromSectors(void* aBuffer, qint64 Count)
{
    if (HeldBytesOnly && Count > 0) // outside the held bytes
        XlsRaise(XlsFormat(msg::ErrEofReached, int(std::clamp<qint64>(Count, 0, INT_MAX))), TXlsErrorKind::Invalid,
            {.Offset = StreamPos, .Expected = Count, .Found = 0});
    SpanEnd = 0; // the sector buffer may load other sectors below
    if (PreparedForWrite)
        raiseInvalidOleOperation(QString());
    if (Count <= 0 || !DIR)
        return;
    const qint64 length = Length();
    if (StreamPos + Count > length) {
        const qint64 missing = StreamPos + Count - length;
        XlsRaise(XlsFormat(msg::ErrEofReached, int(std::min<qint64>(missing, INT_MAX))), TXlsErrorKind::Invalid,
            {.Offset = StreamPos, .Expected = Count, .Found = length - StreamPos});
    }
    quint8* buffer = static_cast<quint8*>(aBuffer);
    if (quint64(DIR->ulSize) >= Header.ulMiniSectorCutoff)
        ReadBigStream(buffer, Count);
    else
        ReadMiniStream(buffer, Count);
}

void TOle2File::ReadBigStream(quint8* Buffer, qint64 Count)
{
    const quint32 sectorSize = Header.SectorSize;
    quint32 sect = FAT.FindSector(DIR->SectStart(), quint64(StreamPos) / sectorSize);
    while (Count > 0) {
        const quint8* bytes = SectorBuffer->Load(sect);
        // The sectors held from here on follow each other in the chain, so
        // the stream bytes they hold are contiguous there.
        const qint64 spanStart = StreamPos / sectorSize * sectorSize;
        SpanData = bytes;
        SpanStart = spanStart;
        SpanEnd = std::min<qint64>(spanStart + qint64(SectorBuffer->HeldFrom(sect)) * sectorSize, StreamLength);
        const quint32 inSector = quint32(StreamPos % sectorSize);
        const qint64 n = std::min<qint64>(Count, sectorSize - inSector);
        std::memcpy(Buffer, bytes + inSector, size_t(n));
        Buffer += n;
        Count -= n;
        StreamPos += n;
        if (Count > 0) // one step from the cached sector
            sect = FAT.FindSector(DIR->SectStart(), quint64(StreamPos) / sectorSize);
    }
}

void TOle2File::ReadMiniStream(quint8* Buffer, qint64 Count)
{
    const quint32 miniSize = Header.MiniSectorSize();
    const quint32 perBig = Header.SectorSize / miniSize;
    const qint64 rootLength = RootLength();
    SpanEnd = 0;
    quint32 mini = MiniFAT.FindSector(DIR->SectStart(), quint64(StreamPos) / miniSize);
    while (Count > 0) {
        // A mini sector outside the mini stream is damage, not data.
        if (qint64(mini) * miniSize >= rootLength)
            raiseExcelInvalid();
        const quint32 big = RootSector(mini / perBig);
        const quint8* bytes = SectorBuffer->Load(big);
        const quint32 inMini = quint32(StreamPos % miniSize);
        const quint32 start = (mini % perBig) * miniSize + inMini;
        const qint64 n = std::min<qint64>(Count, miniSize - inMini);
        std::memcpy(Buffer, bytes + start, size_t(n));
        Buffer += n;
        Count -= n;
        StreamPos += n;
        if (Count > 0)
            mini = MiniFAT.FindSector(DIR->SectStart(), quint64(StreamPos) / miniSize);
    }
}

quint32 TOle2File::RootSector(quint64 Index)
{
    // Index is below the root's length in sectors (checked by the caller).
    if (RootChain.empty())
        RootChain.push_back(ROOT->SectStart());
    while (RootChain.size() <= Index)
        RootChain.push_back(FAT.GetNextSector(RootChain.back()));
    return RootChain[size_t(Index)];
}

// Walks the chain of a stream of Size bytes as a copy would, checking every
// step against the FAT; the size is bounded by what the file holds.
void TOle2File::CheckChain(quint32 Start, qint64 Size)
{
    const qint64 sectors = (std::min<qint64>(Size, Capacity()) + Header.SectorSize - 1) / Header.SectorSize;
    quint32 sect = Start;
    for (qint64 i = 0; i < sectors && sect != OLE_ENDOFCHAIN; ++i) {
        if (i + 1 < sectors)
            sect = FAT.GetNextSector(sect);
    }
}

void TOle2File::PrepareForWrite(const QString& OStreamName)
{
    if (PreparedForWrite || HeldBytesOnly)
        raiseInvalidOleOperation(QString());
    SpanEnd = 0;
    // The stream left out is the root storage's; every other big stream,
    // however deep, is copied.
    const qint64 output = FindInRootStorage(OStreamName);
    for (qint64 i = 1; i < DirectoryEntries(); ++i) {
        const TOle2Directory dir(DirectoryEntry(i));
        if (i != output && dir.ObjectType() == STGTY_STREAM && quint64(dir.ulSize) >= Header.ulMiniSectorCutoff)
            CheckChain(dir.SectStart(), dir.ulSize);
    }

    // The MiniFAT chain, walked to its end; longer than the file is a cycle.
    quint32 sect = Header.sectMiniFatStart();
    quint64 steps = 0;
    while (sect != OLE_ENDOFCHAIN) {
        if (++steps > FileSectors)
            raiseExcelInvalid();
        sect = FAT.GetNextSector(sect);
    }
    CheckChain(ROOT->SectStart(), ROOT->ulSize);

    if (output < 0 || TOle2Directory::TypeOf(DirectoryEntry(output)) != STGTY_STREAM)
        raiseInvalidOleOperation(QString());
    PreparedForWrite = true;
}

} // namespace xls
