#include "workbook/USheetNameList.h"

#include "base/XlsMessages.h"

namespace xls {

int TSheetNameList::Compare(const QString& a, const QString& b)
{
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

bool TSheetNameList::FindFullString(const QString& aName) const { return FList.contains(aName); }

void TSheetNameList::Add(const QString& aName)
{
    const QString name = TWideContainer{aName, 0}.FullName();
    if (FList.contains(name))
        XlsRaise(XlsFormat(msg::ErrDuplicatedSheetName, aName));
    FList.insert(name);
}

} // namespace xls
