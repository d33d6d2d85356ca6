#pragma once

// The names of a workbook's sheets, kept so that a duplicate name is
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
    int Count() const { return FCount; }
    void Clear();

private:
    QStringView Stored(quint32 Offset) const;
    // The slot of the name, or the free slot where it would go.
    size_t Find(QStringView aName) const;
    void Grow();

    // The names one after the other, each after its length (two units),
    // and a table of their offsets open to linear probing, at most half
    // full: a workbook of very many sheets loads in linear time and each
    // name costs little more than its text, with no allocation of its own.
    static constexpr quint32 Free = 0xFFFFFFFF;
    std::vector<char16_t> FNames;
    std::vector<quint32> FTable;
    int FCount = 0;
};

} // namespace xls
