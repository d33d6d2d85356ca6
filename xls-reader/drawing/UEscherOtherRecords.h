#pragma once

// The drawing record kinds: what each record type becomes, what it keeps and
// where it registers in the workbook and sheet contexts when created.

#include "drawing/UEscherRecords.h"

#include <QByteArray>
#include <array>

namespace xls {

class TBaseClientData;
class TMsObj;
class TTXO;

namespace escher {
inline constexpr quint16 BStoreContainer = 0xF001;
inline constexpr quint16 SpgrContainer = 0xF003;
inline constexpr quint16 SpContainer = 0xF004;
inline constexpr quint16 SolverContainer = 0xF005;
inline constexpr quint16 Dgg = 0xF006;
inline constexpr quint16 BSE = 0xF007;
inline constexpr quint16 Dg = 0xF008;
inline constexpr quint16 Sp = 0xF00A;
inline constexpr quint16 OPT = 0xF00B;
inline constexpr quint16 ClientTextbox = 0xF00D;
inline constexpr quint16 ClientAnchor = 0xF010;
inline constexpr quint16 ClientData = 0xF011;
inline constexpr quint16 ConnectorRule = 0xF012;
inline constexpr quint16 AlignRule = 0xF013;
inline constexpr quint16 ArcRule = 0xF014;
inline constexpr quint16 CalloutRule = 0xF017;
inline constexpr quint16 SplitMenuColors = 0xF11E;
} // namespace escher

// ---- Containers ----------------------------------------------------------------

// The workbook's picture store.
class TEscherBStoreRecord : public TEscherContainerRecord {
public:
    TEscherBStoreRecord(const TEscherRecordHeader& aHeader, TEscherDwgGroupCache* aDwgGroupCache,
        TEscherDwgCache* aDwgCache, TEscherContainerRecord* aParent);
    ~TEscherBStoreRecord() override;
    // Orders the entries by body length, then by their identifiers.
    void SortEntries();
    // Entry Index (from 0) in file order, sorted or not: a sheet drawing
    // read after the sort still finds its pictures.
    TEscherRecord* FileEntry(int Index) const
    {
        return FFileOrder.empty() ? (*this)[Index] : FFileOrder[size_t(Index)];
    }

private:
    std::vector<TEscherRecord*> FFileOrder; // kept from the first sort on
};

class TEscherSpgrContainerRecord : public TEscherContainerRecord {
public:
    TEscherSpgrContainerRecord(const TEscherRecordHeader& aHeader, TEscherDwgGroupCache* aDwgGroupCache,
        TEscherDwgCache* aDwgCache, TEscherContainerRecord* aParent);
};

class TEscherSpContainerRecord : public TEscherContainerRecord {
public:
    using TEscherContainerRecord::TEscherContainerRecord;
    TEscherSPRecord* SP = nullptr;
    TEscherOPTRecord* Opt = nullptr;
    TEscherClientAnchorRecord* ClientAnchor = nullptr;
};

class TEscherSolverContainerRecord : public TEscherContainerRecord {
public:
    TEscherSolverContainerRecord(const TEscherRecordHeader& aHeader, TEscherDwgGroupCache* aDwgGroupCache,
        TEscherDwgCache* aDwgCache, TEscherContainerRecord* aParent);
    // Links every rule to its shapes (the shape index must be sorted).
    void FixPointers();
};

// ---- Atoms ----------------------------------------------------------------

struct TDgg {
    quint32 MaxShapeId = 0;
    quint32 FIDclCount = 0;
    quint32 ShapesSaved = 0;
    quint32 DwgSaved = 0;
};

struct TDg {
    quint32 ShapeCount = 0;
    quint32 MaxSpId = 0;
};

class TEscherDggRecord : public TEscherDataRecord {
public:
    TEscherDggRecord(const TEscherRecordHeader& aHeader, TEscherDwgGroupCache* aDwgGroupCache,
        TEscherDwgCache* aDwgCache, TEscherContainerRecord* aParent);
    ~TEscherDggRecord() override;
    TDgg FDgg() const;
};

// A picture-store entry.
class TEscherBSERecord : public TEscherDataRecord {
public:
    using TEscherDataRecord::TEscherDataRecord;
    // Appends the image bytes to aData and gives their kind.
    void SaveGraphicToStream(QByteArray& aData, TXlsImgTypes& aDataType) const;
    // Store order: body length first, then the 16 identifier bytes.
    int CompareRec(const TEscherBSERecord& aRecord) const;
};

class TEscherDgRecord : public TEscherDataRecord {
public:
    TEscherDgRecord(const TEscherRecordHeader& aHeader, TEscherDwgGroupCache* aDwgGroupCache,
        TEscherDwgCache* aDwgCache, TEscherContainerRecord* aParent);
    TDg Dg() const;
};

class TEscherSPRecord : public TEscherDataRecord {
public:
    TEscherSPRecord(const TEscherRecordHeader& aHeader, TEscherDwgGroupCache* aDwgGroupCache,
        TEscherDwgCache* aDwgCache, TEscherContainerRecord* aParent);
    quint32 ShapeId() const { return BodyCardinal(0); }
};

// A property table; with a blip reference it is a picture of the sheet.
class TEscherOPTRecord : public TEscherDataRecord {
public:
    TEscherOPTRecord(const TEscherRecordHeader& aHeader, TEscherDwgGroupCache* aDwgGroupCache,
        TEscherDwgCache* aDwgCache, TEscherContainerRecord* aParent);
    void AfterCreate() override;

    // The picture-store entries its blip references name, in property order.
    std::vector<TEscherBSERecord*> BlipPtr;

    TClientAnchor GetAnchor();
    // Fails with "Error processing Escher record" unless there is exactly one
    // blip reference.
    void GetImageFromStream(QByteArray& Data, TXlsImgTypes& DataType) const;
};

class TEscherClientAnchorRecord : public TEscherDataRecord {
public:
    TEscherClientAnchorRecord(const TEscherRecordHeader& aHeader, TEscherDwgGroupCache* aDwgGroupCache,
        TEscherDwgCache* aDwgCache, TEscherContainerRecord* aParent);
    TClientAnchor Anchor() const;
};

class TEscherSplitMenuRecord : public TEscherDataRecord {
public:
    using TEscherDataRecord::TEscherDataRecord;
};

// A client-data atom: the OBJ that follows it becomes its client object.
class TEscherClientDataRecord : public TEscherDataRecord {
public:
    TEscherClientDataRecord(const TEscherRecordHeader& aHeader, TEscherDwgGroupCache* aDwgGroupCache,
        TEscherDwgCache* aDwgCache, TEscherContainerRecord* aParent);
    ~TEscherClientDataRecord() override;
    bool WaitingClientData(TClientType& ClientType) const override;
    void AssignClientData(std::unique_ptr<TBaseClientData> aClientData) override;

    TBaseClientData* ClientData() const { return FClientData.get(); }
    // The object id of its client object; 0 without one.
    quint16 ObjId() const;

protected:
    virtual TClientType ClientType() const { return TClientType::MsObj; }
    std::unique_ptr<TBaseClientData> FClientData;
};

// A client text box: the TXO that follows it holds the text.
class TEscherClientTextBoxRecord : public TEscherClientDataRecord {
public:
    using TEscherClientDataRecord::TEscherClientDataRecord;
    QString Value() const;

protected:
    TClientType ClientType() const override { return TClientType::TXO; }
};

// ---- Rules of the solver container ----------------------------------------------------------------

class TRuleRecord : public TEscherDataRecord {
public:
    using TEscherDataRecord::TEscherDataRecord;
    virtual void FixPointers() = 0;

protected:
    // The shape with that id in the sorted shape index, or none.
    TEscherSPRecord* FindShape(quint32 aShapeId) const;
};

struct TConnectorRule {
    quint32 RuleId = 0;
    std::array<quint32, 3> SpIds{};
    quint32 CpA = 0;
    quint32 CpB = 0;
};

class TEscherConnectorRuleRecord : public TRuleRecord {
public:
    using TRuleRecord::TRuleRecord;
    TConnectorRule FConnectorRule() const;
    void FixPointers() override;
    std::array<TEscherSPRecord*, 3> Shapes{};
};

class TEscherAlignRuleRecord : public TRuleRecord {
public:
    // Refused: creation fails with the not-implemented message.
    TEscherAlignRuleRecord(const TEscherRecordHeader& aHeader, TEscherDwgGroupCache* aDwgGroupCache,
        TEscherDwgCache* aDwgCache, TEscherContainerRecord* aParent);
    void FixPointers() override { }
};

struct TArcRule {
    quint32 RuleId = 0;
    quint32 SpId = 0;
};
using TCalloutRule = TArcRule;

class TEscherArcRuleRecord : public TRuleRecord {
public:
    using TRuleRecord::TRuleRecord;
    TArcRule FArcRule() const { return {BodyCardinal(0), BodyCardinal(4)}; }
    void FixPointers() override { Shape = FindShape(FArcRule().SpId); }
    TEscherSPRecord* Shape = nullptr;
};

class TEscherCalloutRuleRecord : public TRuleRecord {
public:
    using TRuleRecord::TRuleRecord;
    TCalloutRule FCalloutRule() const { return {BodyCardinal(0), BodyCardinal(4)}; }
    void FixPointers() override { Shape = FindShape(FCalloutRule().SpId); }
    TEscherSPRecord* Shape = nullptr;
};

} // namespace xls
