/*
 * Builds each worksheet's table of notes, filed by row, and resolves each note's link to its
 * drawing object. A note's text is then read through that link. FixDwgIds must run after the
 * sheet's drawing is loaded, or GetText finds no link and gives an empty text.
 */
#include "drawing/UXlsNotes.h"

#include "drawing/UEscherOtherRecords.h"
#include "drawing/UXlsEscher.h"
#include "base/XlsMessages.h"

namespace xls {

void TNoteRecord::FixDwgIds(const TDrawing& Drawing)
{
    // ObjId is -1 for a short record, and such a note is left unlinked.
    const int id = ObjId();
    Dwg = id < 0 ? nullptr : Drawing.FindObjId(quint16(id));
}

QString TNoteRecord::GetText() const
{
    if (!Dwg)
        return {};
    // Only a container at the root of the client record is searched for a text box; any other root
    // gives an empty text.
    auto* shape = dynamic_cast<TEscherContainerRecord*>(Dwg->FindRoot());
    if (!shape)
        return {};
    TEscherClientTextBoxRecord* textBox = shape->FindRec<TEscherClientTextBoxRecord>();
    return textBox ? textBox->Value() : QString();
}

void TNoteList::AddRecord(std::unique_ptr<TNoteRecord> aRecord)
{
    const size_t row = aRecord->Row();
    // Example: a first note at row 5 grows an empty table to six entries, with rows 0 to 4 left
    // null.
    if (row >= FRows.size())
        FRows.resize(row + 1);
    if (!FRows[row])
        FRows[row] = std::make_unique<TNoteRecordList>();
    FRows[row]->TBaseRecordList::Add(std::move(aRecord));
}

void TNoteList::FixDwgIds(const TDrawing& Drawing)
{
    for (const auto& row : FRows)
        if (row)
            for (int i = 0; i < row->Count(); ++i)
                row->GetItems(i)->FixDwgIds(Drawing);
}

const TNoteRecordList* TNoteList::Row(int aRow) const
{
    // A row past the last note, or a negative one, gives null, the same as a row without notes.
    if (aRow < 0 || aRow >= Count())
        return nullptr;
    return FRows[size_t(aRow)].get();
}

} // namespace xls
