#pragma once

// The BIFF side of a drawing object: the OBJ record (with an embedded chart
// or the IMDATA record that may follow it) and the TXO record with its text.
// Each keeps the CONTINUE parts after its own data that carry further
// drawing bytes, for the drawing to read next.

#include "records/URecordSource.h"
#include "records/UXlsBaseRecords.h"
#include "text/UXlMessages.h"

#include <memory>

namespace xls {

class TOle2File;
class TSST;
class TObjRecord;
class TTXORecord;
class TBOFRecord;

// A chart embedded in a drawing object: a chart substream of its own, read
// by the sheets' layer above, which makes it (TDrawingRecordSource).
class TEmbeddedChart {
public:
    virtual ~TEmbeddedChart() = default;
    virtual void LoadFromStream(
        TOle2File& DataStream, TRecordHeader& RecordHeader, std::unique_ptr<TBOFRecord> First, TSST* SST)
        = 0;
    // The CONTINUE records that followed the chart's EOF.
    virtual std::unique_ptr<TContinueRecord> TakeRemainingData() = 0;
};

// What the drawing needs of the layer above: records, and an empty section
// for an embedded chart.
class TDrawingRecordSource : public TRecordSource {
public:
    virtual std::unique_ptr<TEmbeddedChart> MakeEmbeddedChart() const = 0;
};

class TBaseClientData {
public:
    TBaseClientData() = default;
    virtual ~TBaseClientData();
    TBaseClientData(const TBaseClientData&) = delete;
    TBaseClientData& operator=(const TBaseClientData&) = delete;

    virtual quint16 Id() const { return 0; }
    virtual void Clear();
    // First is the OBJ or TXO record just read; the object owns it.
    virtual void LoadFromStream(TOle2File& DataStream, TRecordHeader& RecordHeader, std::unique_ptr<TBaseRecord> First,
        TSST* SST, const TDrawingRecordSource& Records)
        = 0;

    // CONTINUE parts after the object's own data, or none.
    std::unique_ptr<TContinueRecord> RemainingData;
};

class TMsObj : public TBaseClientData {
public:
    TMsObj();
    ~TMsObj() override;
    // The object id of the common-object sub-record; 0 without one.
    quint16 Id() const override;
    void Clear() override;
    void LoadFromStream(TOle2File& DataStream, TRecordHeader& RecordHeader, std::unique_ptr<TBaseRecord> First,
        TSST* SST, const TDrawingRecordSource& Records) override;

    TObjRecord* ObjRecord() const { return FObjRecord.get(); }
    TEmbeddedChart* Chart() const { return FChart.get(); }
    TBaseRecord* ImData() const { return FImData.get(); }

private:
    void ScanSubRecords(TBaseRecord& First);

    std::unique_ptr<TObjRecord> FObjRecord;
    std::unique_ptr<TEmbeddedChart> FChart;
    std::unique_ptr<TBaseRecord> FImData;
};

class TTXO : public TBaseClientData {
public:
    TTXO();
    ~TTXO() override;
    void Clear() override;
    void LoadFromStream(TOle2File& DataStream, TRecordHeader& RecordHeader, std::unique_ptr<TBaseRecord> First,
        TSST* SST, const TDrawingRecordSource& Records) override;

    // The text, read anew on each call; the runs are dropped.
    QString Value();
    // Text and formatting runs; the parts after them become the remaining data.
    void GetTextAndRuns(QString& Text, TRTFRunList& Runs);

    TTXORecord* TXORecord() const { return FTXO.get(); }

private:
    std::unique_ptr<TTXORecord> FTXO;
};

} // namespace xls
