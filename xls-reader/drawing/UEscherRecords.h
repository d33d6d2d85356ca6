#pragma once

// The Office drawing record tree: every record has an 8-byte header (version
// and instance, type, body length); a container's body is its children. The
// tree is read from the bytes of MSODRAWINGGROUP / MSODRAWING records and
// their CONTINUE parts, and may stop in the middle of any record to resume
// from the next BIFF record.
//
// Lengths come from the file: bodies grow only as their bytes are found,
// nesting is bounded, and a child that overruns its container fails.

#include "records/UXlsBaseRecords.h"
#include "text/UXlMessages.h"

#include <QByteArray>
#include <memory>
#include <vector>

namespace xls {

class TBaseClientData;
class TEscherContainerRecord;
class TEscherBStoreRecord;
class TEscherDggRecord;
class TEscherDgRecord;
class TEscherSolverContainerRecord;
class TEscherSpgrContainerRecord;
class TEscherClientAnchorRecord;
class TEscherSPRecord;
class TEscherClientDataRecord;
class TEscherOPTRecord;

// Deepest nesting of containers accepted in a drawing.
inline constexpr int MaxEscherDepth = 64;

struct TEscherRecordHeader {
    quint16 Pre = 0; // low 4 bits: version (0xF: container); high 12 bits: instance
    quint16 Id = 0;
    qint32 Size = 0;
};

// Reads a record header across continuations; a header that does not fit
// fails with "Error reading record", a length of 2 GB or more with
// "Error reading Excel records. File invalid".
TEscherRecordHeader ReadEscherHeader(const TBaseRecord*& aRecord, int& aPos);

// What a client record waits for after its atom.
enum class TClientType { None, MsObj, TXO };

// Workbook context: the picture store and the drawing-group atom.
struct TEscherDwgGroupCache {
    TEscherBStoreRecord* BStore = nullptr;
    TEscherDggRecord* Dgg = nullptr;
};

// Sheet context, shared by the records of one sheet drawing. The drawing
// group gets one without indexes, where nothing registers.
struct TEscherDwgCache {
    bool HasIndexes = false;
    bool Destroying = false;
    quint16 MaxObjId = 0;
    TEscherDgRecord* Dg = nullptr;
    TEscherSolverContainerRecord* Solver = nullptr;
    TEscherSpgrContainerRecord* Patriarch = nullptr;
    std::vector<TEscherClientAnchorRecord*> Anchor;
    std::vector<TEscherSPRecord*> Shape; // sorted by shape id at the end of the load
    bool ShapeSorted = false;
    std::vector<TEscherClientDataRecord*> Obj;
    std::vector<TEscherOPTRecord*> Blip; // the sheet's pictures, in file order

    void Reset();
};

class TEscherRecord {
public:
    TEscherRecord(const TEscherRecordHeader& aHeader, TEscherDwgGroupCache* aDwgGroupCache, TEscherDwgCache* aDwgCache,
        TEscherContainerRecord* aParent);
    virtual ~TEscherRecord() = default;
    TEscherRecord(const TEscherRecord&) = delete;
    TEscherRecord& operator=(const TEscherRecord&) = delete;

    // Called once the record is completely read.
    virtual void AfterCreate() { }
    // Reads body bytes from aRecord at aPos, moving on into its CONTINUE parts.
    virtual void Load(const TBaseRecord*& aRecord, int& aPos) = 0;
    virtual qint64 TotalSizeNoSplit() const { return 8; }
    // Complete when all of the body is read; more than that is a fault.
    bool Loaded() const;
    virtual bool WaitingClientData(TClientType& ClientType) const;
    virtual void AssignClientData(std::unique_ptr<TBaseClientData> aClientData);

    // The record directly under the sheet's patriarch that holds this one.
    TEscherRecord* FindRoot();
    TEscherSpgrContainerRecord* Patriarch() const;

    quint16 Instance() const { return quint16(Pre >> 4); }
    TEscherContainerRecord* Parent() const { return FParent; }

    quint16 Pre;
    quint16 Id;
    qint32 TotalDataSize;
    qint64 LoadedDataSize = 0;

protected:
    TEscherContainerRecord* FParent;
    TEscherDwgGroupCache* DwgGroupCache;
    TEscherDwgCache* DwgCache;
    int FDepth;
};

// An atom: its body bytes.
class TEscherDataRecord : public TEscherRecord {
public:
    using TEscherRecord::TEscherRecord;
    void Load(const TBaseRecord*& aRecord, int& aPos) override;
    qint64 TotalSizeNoSplit() const override { return 8 + qint64(TotalDataSize); }

    const QByteArray& Data() const { return FData; }
    // Views on the body: bytes not (yet) there read as 0.
    quint16 BodyWord(int Pos) const;
    quint32 BodyCardinal(int Pos) const;

protected:
    QByteArray FData;
};

class TEscherContainerRecord : public TEscherRecord {
public:
    using TEscherRecord::TEscherRecord;
    ~TEscherContainerRecord() override;
    void Load(const TBaseRecord*& aRecord, int& aPos) override;
    qint64 TotalSizeNoSplit() const override { return 8 + LoadedDataSize; }
    bool WaitingClientData(TClientType& ClientType) const override;
    void AssignClientData(std::unique_ptr<TBaseClientData> aClientData) override;

    int Count() const { return int(FContainedRecords.size()); }
    TEscherRecord* operator[](int Index) const { return FContainedRecords[size_t(Index)].get(); }
    // Fails with "Error loading Escher record" when empty.
    TEscherRecord* LastRecord() const;
    // The first direct child of class T, or none.
    template <typename T> T* FindRec() const
    {
        for (const auto& child : FContainedRecords)
            if (auto* typed = dynamic_cast<T*>(child.get()))
                return typed;
        return nullptr;
    }

protected:
    std::vector<std::unique_ptr<TEscherRecord>>& ContainedRecords() { return FContainedRecords; }

private:
    std::vector<std::unique_ptr<TEscherRecord>> FContainedRecords;
};

// Creates the record of the class that the header's type selects, with its
// set-up in the contexts (drawing/UEscherOtherRecords.h).
std::unique_ptr<TEscherRecord> CreateEscherRecord(const TEscherRecordHeader& aHeader,
    TEscherDwgGroupCache* aDwgGroupCache, TEscherDwgCache* aDwgCache, TEscherContainerRecord* aParent);

// Raises the platform's invalid-typecast error.
[[noreturn]] void RaiseInvalidTypecast();

} // namespace xls
