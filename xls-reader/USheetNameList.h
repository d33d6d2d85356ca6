#pragma once

// The names of a workbook's sheets, kept sorted so that a duplicate name is
// found at once.

#include <QString>
#include <vector>

namespace xls {

// A name: a root and a number (0 for names loaded from a file).
struct TWideContainer {
    QString S;
    int n = 0;
    QString FullName() const { return n == 0 ? S : S + QString::number(n); }
};

class TSheetNameList {
public:
    // Adds a name; "Sheet name already exists: %s" when it is there
    // (compared exactly: letter case counts).
    void Add(const QString& aName);
    // Binary search by full name: true with its index, else false with the
    // index where it would go.
    bool FindFullString(const QString& aName, int& Index) const;
    int Count() const { return int(FList.size()); }
    const TWideContainer& operator[](int Index) const { return FList[size_t(Index)]; }
    void Clear() { FList.clear(); }

    // The list's order: the shorter name first, then by the first differing
    // UTF-16 code unit.
    static int Compare(const QString& a, const QString& b);

private:
    std::vector<TWideContainer> FList;
};

} // namespace xls
