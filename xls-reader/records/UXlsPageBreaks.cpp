#include "records/UXlsPageBreaks.h"

#include "text/XlsMessages.h"

#include <algorithm>

namespace xls {

template <typename TData> void TPageBreakList<TData>::AddRecord(const TBaseRecord& aRecord)
{
    if (aRecord.DataSize() < 2)
        return;
    const quint8* data = aRecord.Data();
    const int stated = GetWord(data, 0);
    const int count = std::min(stated, (aRecord.DataSize() - 2) / 6);
    for (int i = 0; i < count; ++i) {
        const int pos = 2 + 6 * i;
        const TData entry{GetWord(data, pos), GetWord(data, pos + 2), GetWord(data, pos + 4)};
        int index = 0;
        if (Find(entry.Key(), index))
            continue; // a second break on the same row or column
        FList.insert(FList.begin() + index, std::make_unique<TPageBreak<TData>>(TPageBreak<TData>{entry}));
    }
}

template <typename TData> bool TPageBreakList<TData>::Find(quint16 Key, int& Index)
{
    if (!Sorted) {
        std::stable_sort(FList.begin(), FList.end(),
                         [](const auto& a, const auto& b) { return a->BreakData.Key() < b->BreakData.Key(); });
        Sorted = true;
    }
    const auto at = std::lower_bound(FList.begin(), FList.end(), Key,
                                     [](const auto& item, quint16 key) { return item->BreakData.Key() < key; });
    Index = int(at - FList.begin());
    return at != FList.end() && (*at)->BreakData.Key() == Key;
}

template class TPageBreakList<THBreakData>;
template class TPageBreakList<TVBreakData>;

} // namespace xls
