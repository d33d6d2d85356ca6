#include "workbook/UExcelRecords.h"
#include "workbook/URecordFactory.h"

#include "storage/UOle2Impl.h"
#include "base/XlsMessages.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace xls {

namespace {

constexpr quint16 BofGlobals = 0x0005;

// Copies what the stream reads while it lives (see TOle2File::StartCopy).
class SectionCopy {
public:
    SectionCopy(TOle2File& aStream, std::vector<quint8>& Into, const TRecordHeader& Header, qint64 Limit)
        : Stream(aStream)
    {
        // The BOF record's header, read already, as it was stored.
        Into.assign({quint8(Header.Id), quint8(Header.Id >> 8), quint8(Header.Size), quint8(Header.Size >> 8)});
        Stream.StartCopy(Into, Limit);
    }
    ~SectionCopy() { Stream.StopCopy(); }
    SectionCopy(const SectionCopy&) = delete;
    SectionCopy& operator=(const SectionCopy&) = delete;

private:
    TOle2File& Stream;
};

} // namespace

TWorkbook::TWorkbook()
    : FGlobals(std::make_unique<TWorkbookGlobals>())
    , FSheets(FGlobals.get())
{
}

TWorkbook::~TWorkbook()
{
    FSheets.Clear(); // before the globals they refer to
}

void TWorkbook::LoadFromStream(TOle2File& DataStream)
{
    FSheets.Clear();
    FGlobals->Clear();

    TRecordHeader header;
    ReadRecordHeader(DataStream, header);
    std::vector<quint8> bytes; // of the section being read
    while (!DataStream.NextEof(3) && header.Id != 0) {
        const quint16 id = header.Id;
        const qint64 start = DataStream.Position() - 4;
        try {
            // A small sheet section is kept as its bytes once read: they are
            // copied while it reads, up to the limit.
            std::optional<SectionCopy> copy;
            if (id == xlr::BOF && FSmallSectionBytes > 0)
                copy.emplace(DataStream, bytes, header, std::min<qint64>(FSmallSectionBytes, 0xFFFFFFFF));
            std::unique_ptr<TBaseRecord> record = ReadNextRecord(DataStream, header);
            if (id == xlr::BOF) {
                std::unique_ptr<TBOFRecord> bof = TakeAs<TBOFRecord>(record);
                TSST* sst = &FGlobals->SST();
                if (bof->BOFType() == BofGlobals) {
                    copy.reset();
                    FGlobals->LoadFromStream(DataStream, header, std::move(bof), sst);
                } else {
                    if (FSheets.Count() == 0)
                        FSheets.Reserve(FGlobals->SheetCount());
                    TDrawingGroup* group = FGlobals->DrawingGroup();
                    std::unique_ptr<TSheet> section
                        = ReadSheetSection(DataStream, header, std::move(bof), FGlobals.get(), group, sst);
                    copy.reset();
                    if (FSmallSectionBytes > 0 && DataStream.CopyIsWhole()
                        && qint64(bytes.size()) == DataStream.Position() - start)
                        FSheets.AddKept(bytes, start, DataStream.Length(), sst, group); // the object goes
                    else
                        FSheets.Add(std::move(section));
                }
            } else if (id != xlr::EOF_) {
                XlsRaise(msg::ErrExcelInvalid); // only EOF records lie between substreams
            }

            const int boundSheets = FGlobals->SheetCount();
            if (boundSheets > 0 && FSheets.Count() >= boundSheets)
                break;
        } catch (EExcelException& e) {
            e.SetRecordIfUnknown(id, start); // what the failure did not say itself
            throw;
        }
    }
    FGlobals->SST().Sort();
    FGlobals->DrawingGroup()->SortStore();
}

void TWorkbook::SetActiveSheet(int Index)
{
    FGlobals->SetActiveSheet(Index);
    FSheets.Select(Index);
}

bool TWorkbook::IsWorksheet(int Index) const
{
    return Index >= 0 && Index < FSheets.Count() && FSheets[Index]->AsWorkSheet() != nullptr;
}

} // namespace xls
