/*
 * Keeps sheet names in a vector sorted by Compare, so one binary search tells Add both whether a
 * name is a duplicate and where a new one goes.
 */
#include "USheetNameList.h"

#include "XlsMessages.h"

namespace xls {

int TSheetNameList::Compare(const QString& a, const QString& b)
{
    // Length decides first, so "Sheet10" sorts after "Sheet9"; equal lengths then compare unit by
    // unit, so "a" and "A" are different names.
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const char16_t x = a[i].unicode();
        const char16_t y = b[i].unicode();
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

bool TSheetNameList::FindFullString(const QString& aName, int& Index) const
{
    int low = 0;
    int high = Count() - 1;
    while (low <= high) {
        const int mid = (low + high) / 2;
        // The full name, root plus number, is what is compared: root "Sheet" with number 2 matches
        // "Sheet2".
        const int c = Compare(FList[size_t(mid)].FullName(), aName);
        if (c < 0)
            low = mid + 1;
        else if (c > 0)
            high = mid - 1;
        else {
            Index = mid;
            return true;
        }
    }
    // On a miss low is the first entry that sorts after aName, so inserting there keeps the vector
    // sorted.
    Index = low;
    return false;
}

void TSheetNameList::Add(const QString& aName)
{
    int index = 0;
    if (FindFullString(aName, index))
        XlsRaise(XlsFormat(msg::ErrDuplicatedSheetName, aName.toUtf8().constData()));
    // New names are stored with number 0, so FullName gives them back unchanged.
    FList.insert(FList.begin() + index, TWideContainer{aName, 0});
}

} // namespace xls
