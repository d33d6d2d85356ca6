#pragma once

// The names of a workbook's sheets, kept so that a duplicate name is
// found at once.

#include <QSet>
#include <QString>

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
    // True when a name with this full name is in the list (kept for the
    // interface; Add does its own search).
    bool FindFullString(const QString& aName) const;
    int Count() const { return int(FList.size()); }
    void Clear() { FList.clear(); }

    // The list's order: the shorter name first, then by the first differing
    // UTF-16 code unit.
    static int Compare(const QString& a, const QString& b);

private:
    // Full names, hashed: a workbook of very many sheets loads in linear
    // time and each name costs little more than its text.
    QSet<QString> FList;
};

} // namespace xls
