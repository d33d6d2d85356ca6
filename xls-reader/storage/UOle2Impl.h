#pragma once

// Reader of OLE2 compound files: opens the container on a stream owned by the
// caller, selects one named stream and hands out its bytes in order.
//
// The container is outside input: every sector number, count and size taken
// from it is checked against what the stream can hold, and every chain walk
// is bounded, so a damaged or hostile file fails with one of the reader's
// messages instead of reading past a buffer, reserving memory for a made-up
// count or walking a cycle forever.

#include "storage/UXlsProtect.h"

#include <QIODevice>
#include <QString>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

namespace xls {

inline constexpr quint32 OLE_FREESECT = 0xFFFFFFFF;   // sector or DIFAT slot not in use
inline constexpr quint32 OLE_ENDOFCHAIN = 0xFFFFFFFE; // end of a chain
inline constexpr quint32 OLE_FATSECT = 0xFFFFFFFD;    // sector holds FAT entries
inline constexpr quint32 OLE_DIFSECT = 0xFFFFFFFC;    // sector holds DIFAT entries

enum STGTY : quint8 {
    STGTY_INVALID = 0,
    STGTY_STORAGE = 1,
    STGTY_STREAM = 2,
    STGTY_LOCKBYTES = 3,
    STGTY_PROPERTY = 4,
    STGTY_ROOT = 5,
};

enum DECOLOR : quint8 { DECOLOR_RED = 0, DECOLOR_BLACK = 1 };

// The first 76 bytes of the container header and what follows from them.
class TOle2Header {
public:
    static constexpr int HeaderDataSize = 76;
    static constexpr int DifatInHeader = 109;
    static constexpr std::array<quint8, 8> FileSignature{0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

    std::array<quint8, HeaderDataSize> Data{};
    qint64 StartOfs = 0;
    quint32 SectorSize = 512;
    quint32 uSectorShift = 9;
    quint32 ulMiniSectorCutoff = 4096;
    bool NotXls97 = false;

    quint16 uSectorShiftField() const;
    quint16 uMiniSectorShift() const;
    quint32 csectFat() const;
    quint32 sectDirStart() const;
    quint32 FulMiniSectorCutoff() const;
    quint32 sectMiniFatStart() const;
    quint32 csectMiniFat() const;
    quint32 sectDifStart() const;
    quint32 csectDif() const;

    quint32 MiniSectorSize() const { return 1u << uMiniSectorShift(); }
    // Stream position of sector Sect. Sectors follow the header sector, so
    // for 512-byte sectors this is StartOfs + 512 + Sect * 512.
    qint64 SectToStPos(quint32 Sect) const { return StartOfs + qint64(SectorSize) * (qint64(Sect) + 1); }
};

// An allocation table (FAT or MiniFAT) held in memory, with chain walking.
// Both tables remember their last answer so that sequential reads take one
// step per new sector. A sector number beyond the table is damage: it fails
// with the message for a file that cannot be read, naming FileName.
class TOle2AllocationTable {
public:
    explicit TOle2AllocationTable(const QString& aFileName)
        : FileName(aFileName)
    {
    }
    std::vector<quint32> Entries;

    quint32 GetNextSector(quint32 Sect) const;
    quint32 FindSector(quint32 StartSect, quint64 SectOfs);
    void ResetCache();

private:
    const QString& FileName;
    qint64 LastFindSectorOfs = -1;
    qint64 LastFindSectorStart = -1;
    quint32 LastFindSectorRes = 0;
};

class TOle2FAT : public TOle2AllocationTable {
public:
    TOle2FAT(const TOle2Header& aHeader, const QString& aFileName)
        : TOle2AllocationTable(aFileName)
        , Header(aHeader)
    {
    }
    const TOle2Header& Header;
};

class TOle2MiniFAT : public TOle2AllocationTable {
public:
    TOle2MiniFAT(const TOle2Header& aHeader, const QString& aFileName)
        : TOle2AllocationTable(aFileName)
        , Header(aHeader)
    {
    }
    const TOle2Header& Header;
};

// One 128-byte directory entry, kept as read.
class TOle2Directory {
public:
    static constexpr int EntrySize = 128;
    explicit TOle2Directory(const quint8* aData);

    std::array<quint8, EntrySize> Data{};
    qint64 ulSize = 0;

    QString Name() const;
    quint8 ObjectType() const { return TypeOf(Data.data()); }
    static quint8 TypeOf(const quint8* entry) { return entry[66]; }
    // Entries of the tree of a storage's children (0xFFFFFFFF, past any
    // directory, when none).
    static quint32 LeftSibling(const quint8* entry);
    static quint32 RightSibling(const quint8* entry);
    static quint32 Child(const quint8* entry);
    quint32 SectStart() const;
    quint32 xulSize() const;
    static QString NameOf(const quint8* entry);
};

// Sectors of the container as the stream reads them. A sector not held is
// read together with the sectors that follow it in the file as long as its
// chain goes on to them (up to WindowBytes), so a stream written in one run
// is read in a few large reads instead of a seek and a read per sector.
// Reads past the end of the file give zero bytes.
class TSectorBuffer {
public:
    static constexpr quint32 WindowBytes = 256 * 1024;

    TSectorBuffer(const TOle2Header& aHeader, QIODevice* aDataStream, const TOle2FAT& aFAT, quint64 aFileSectors);

    // The bytes of sector SectNo (one sector long), valid until the next Load.
    const quint8* Load(quint32 SectNo);
    // Number of sectors held from SectNo on, each the next one's chain
    // predecessor (contiguous in Load's bytes); 0 when SectNo is not held.
    quint32 HeldFrom(quint32 SectNo) const
    {
        return SectNo >= First && SectNo - First < Count ? Count - (SectNo - First) : 0;
    }

private:
    const TOle2Header& Header;
    QIODevice* DataStream;
    const TOle2FAT& FAT;
    quint64 FileSectors;
    std::vector<quint8> Data;
    quint32 First = 0;
    quint32 Count = 0; // sectors held, from First on
};

class TOle2File {
public:
    // Opens the container that starts at the stream's current position;
    // aFileName names the file in the messages (none for a stream in memory).
    explicit TOle2File(QIODevice* aStream, const QString& aFileName = QString());
    // A stream of StreamLength bytes of which only the Size bytes at Offset
    // are held, from Bytes (not copied; they outlive the object): reading
    // starts at Offset, and a read outside them fails with "End of file
    // reached...". For reading again a part of a stream read before.
    TOle2File(const quint8* Bytes, qint64 Size, qint64 Offset, qint64 StreamLength);
    ~TOle2File();
    TOle2File(const TOle2File&) = delete;
    TOle2File& operator=(const TOle2File&) = delete;

    // Selects the stream of that name among the entries of the root storage
    // (an embedded object's streams lie deeper and are not looked at). None,
    // or an entry of that name that is no stream, fails with "The file ...
    // is invalid".
    void SelectStream(const QString& StreamName);
    // Copies the next Count bytes of the stream; fails with "End of file
    // reached..." past its end. Bytes inside the run of sectors last read are
    // copied straight from it.
    void ReadMem(void* aBuffer, qint64 Count)
    {
        if (Count > 0 && StreamPos >= SpanStart && Count <= SpanEnd - StreamPos && !FCopy) {
            std::memcpy(aBuffer, SpanData + (StreamPos - SpanStart), size_t(Count));
            StreamPos += Count;
            return;
        }
        ReadMemCopying(aBuffer, Count);
    }
    // From now on the bytes read are also appended to Into, as long as it
    // stays within Limit bytes: a read that would take it beyond ends the
    // copy (CopyIsWhole turns false). StopCopy ends it; Into outlives it.
    void StartCopy(std::vector<quint8>& Into, qint64 Limit);
    void StopCopy() { FCopy = nullptr; }
    bool CopyIsWhole() const { return FCopyWhole; }
    bool NextEof(qint64 Count) const { return StreamPos + Count >= StreamLength; }

    qint64 Position() const { return PreparedForWrite ? 0 : StreamPos; }
    qint64 Length() const { return StreamLength; }
    QString FileName() const { return FFileName; }
    // The container's encryption state: no password and no engine, made when
    // first asked for, since nothing in the reader decrypts.
    TEncryptionData& Encryption()
    {
        if (!FEncryption)
            FEncryption = std::make_unique<TEncryptionData>();
        return *FEncryption;
    }

    // Checks every chain that a save of the streams other than OStreamName
    // would walk (they must all lie inside the FAT) and marks the container
    // prepared: reads fail from then on. This program only reads, so nothing
    // is copied or written.
    void PrepareForWrite(const QString& OStreamName);

    bool IsPreparedForWrite() const { return PreparedForWrite; }

private:
    void ReadHeader();
    void LoadFAT();
    bool AppendFatSlot(quint32 slot, quint64 maxSlots);
    void LoadMiniFAT();
    std::vector<quint8> ReadSector(quint32 Sect) const;
    void ReadBytesAt(qint64 Pos, quint8* Buffer, qint64 Count) const;

    // The directory's bytes, read once along its chain.
    const std::vector<quint8>& Directory();
    qint64 DirectoryEntries() { return qint64(Directory().size()) / TOle2Directory::EntrySize; }
    const quint8* DirectoryEntry(qint64 Index) { return Directory().data() + Index * TOle2Directory::EntrySize; }
    // Index of the root storage's entry named Name; -1 when there is none.
    qint64 FindInRootStorage(const QString& Name);
    void CheckChain(quint32 Start, qint64 Size);

    void ReadMemCopying(void* aBuffer, qint64 Count);
    void ReadMemFromSectors(void* aBuffer, qint64 Count);
    void ReadBigStream(quint8* Buffer, qint64 Count);
    void ReadMiniStream(quint8* Buffer, qint64 Count);

    // Big sector that holds the index-th sector of the root's chain (the mini
    // stream). The chain is remembered as far as it was walked, so mini
    // sectors in any order cost no walk from the start.
    quint32 RootSector(quint64 Index);

    qint64 Capacity() const { return qint64(FileSectors) * Header.SectorSize; }
    qint64 RootLength() const;

    QIODevice* FStream;
    QString FFileName;
    TOle2Header Header;
    TOle2FAT FAT{Header, FFileName};
    TOle2MiniFAT MiniFAT{Header, FFileName};
    std::unique_ptr<TSectorBuffer> SectorBuffer;
    std::unique_ptr<TOle2Directory> ROOT;
    std::unique_ptr<TEncryptionData> FEncryption;
    std::unique_ptr<TOle2Directory> DIR;
    qint64 StreamPos = 0;
    qint64 StreamLength = 0; // of the selected stream, as far as the container can hold it
    // Stream bytes SpanStart..SpanEnd held contiguously at SpanData (inside
    // the sector buffer, valid until its next Load); empty when SpanEnd is 0.
    const quint8* SpanData = nullptr;
    qint64 SpanStart = 0;
    qint64 SpanEnd = 0;
    bool PreparedForWrite = false;
    quint64 FileSectors = 0; // sectors the stream holds after the header: the bound of every chain walk
    std::vector<quint8> FDirectory;
    bool DirectoryRead = false;
    std::vector<quint32> RootChain;
    bool HeldBytesOnly = false; // made over held bytes: no container behind
    std::vector<quint8>* FCopy = nullptr;
    qint64 FCopyLimit = 0;
    bool FCopyWhole = true;
};

} // namespace xls
