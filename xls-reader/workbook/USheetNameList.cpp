/*
 * Keeps sheet names in one flat buffer of UTF-16 units, with an open-addressing hash table of
 * offsets into that buffer, so Add finds a duplicate with a single probe sequence. The table size
 * is always a power of two, starting at 16 and doubling, and Add grows it before it would become
 * more than half full.
 */
#include "workbook/USheetNameList.h"

#include "base/XlsMessages.h"

#include <QHash>
#include <algorithm>

namespace xls {

void TSheetNameList::Clear()
{
    FNames = {};
    FTable = {};
    FCount = 0;
}

QStringView TSheetNameList::Stored(quint32 Offset) const
{
    const char16_t* stored = FNames.data() + Offset;
    // The length takes two units, low then high: 70000 is stored as 0x1170 and 1.
    const qsizetype length = qsizetype(stored[0]) | qsizetype(stored[1]) << 16;
    return QStringView(stored + 2, length);
}

size_t TSheetNameList::Find(QStringView aName) const
{
    const size_t mask = FTable.size() - 1;
    // The mask works because the size is a power of two. The loop ends because at least half the
    // slots are always Free.
    for (size_t i = qHash(aName) & mask;; i = (i + 1) & mask)
        if (FTable[i] == Free || Stored(FTable[i]) == aName)
            return i;
}

void TSheetNameList::Grow()
{
    const std::vector<quint32> old = std::move(FTable);
    // Each old offset is placed again by hash. The text in FNames stays where it is, so offsets
    // remain valid.
    FTable.assign(std::max<size_t>(16, old.size() * 2), Free);
    for (const quint32 offset : old)
        if (offset != Free)
            FTable[Find(Stored(offset))] = offset;
}

void TSheetNameList::Add(const QString& aName)
{
    const QString name = TWideContainer{aName, 0}.FullName();
    // Room first, so that the one search finds the name or its slot.
    if (size_t(FCount + 1) * 2 > FTable.size())
        Grow();
    const size_t slot = Find(name);
    if (FTable[slot] != Free)
        XlsRaise(XlsFormat(msg::ErrDuplicatedSheetName, aName));
    // Offsets must stay below Free, so the sentinel can never be taken for a stored name.
    if (FNames.size() + 2 + size_t(name.size()) >= Free)
        XlsRaise(msg::ErrExcelInvalid); // more names than a file can hold
    const auto offset = quint32(FNames.size());
    FNames.push_back(char16_t(name.size() & 0xFFFF)); // the length in two units
    FNames.push_back(char16_t(quint32(name.size()) >> 16));
    FNames.insert(FNames.end(), name.utf16(), name.utf16() + name.size());
    FTable[slot] = offset;
    ++FCount;
}

} // namespace xls
