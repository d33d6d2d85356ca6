#include "workbook/UExcelRecords.h"

#include "storage/UOle2Impl.h"
#include "base/XlsMessages.h"

namespace xls {

namespace {

constexpr quint16 BofGlobals = 0x0005;
constexpr quint16 BofWorksheet = 0x0010;
constexpr quint16 BofChart = 0x0020;

} // namespace

TSheet* TSheetList::Add(std::unique_ptr<TSheet> Sheet)
{
    FList.push_back(std::move(Sheet));
    return FList.back().get();
}

void TSheetList::Clear() { FList.clear(); }

TWorkbook::TWorkbook()
    : FGlobals(std::make_unique<TWorkbookGlobals>())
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
    while (!DataStream.NextEof(3) && header.Id != 0) {
        const quint16 id = header.Id;
        const qint64 start = DataStream.Position() - 4;
        try {
            std::unique_ptr<TBaseRecord> record = ReadNextRecord(DataStream, header);
            if (id == xlr::BOF) {
                std::unique_ptr<TBOFRecord> bof = TakeAs<TBOFRecord>(record);
                TSST* sst = &FGlobals->SST();
                switch (bof->BOFType()) {
                case BofGlobals: FGlobals->LoadFromStream(DataStream, header, std::move(bof), sst); break;
                case BofWorksheet:
                    FSheets.Add(std::make_unique<TWorkSheet>(FGlobals.get()))
                        ->LoadFromStream(DataStream, header, std::move(bof), sst);
                    break;
                case BofChart:
                    FSheets.Add(std::make_unique<TXlChart>(FGlobals.get()))
                        ->LoadFromStream(DataStream, header, std::move(bof), sst);
                    break;
                default:
                    FSheets.Add(std::make_unique<TXlUnsupportedSheet>(FGlobals.get()))
                        ->LoadFromStream(DataStream, header, std::move(bof), sst);
                    break;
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
    for (int i = 0; i < FSheets.Count(); ++i)
        FSheets[i]->SetSelected(false);
    FGlobals->SetActiveSheet(Index);
    if (Index >= 0 && Index < FSheets.Count())
        FSheets[Index]->SetSelected(true);
}

bool TWorkbook::IsWorksheet(int Index) const
{
    return Index >= 0 && Index < FSheets.Count() && FSheets[Index]->AsWorkSheet() != nullptr;
}

} // namespace xls
