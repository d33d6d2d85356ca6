#pragma once

// The built-in function table of BIFF8 formulas: one row per function index
// 0..367, with its name, argument counts and flags. Indexes without a
// worksheet function hold a placeholder name.

#include <QStringView>
#include <QtGlobal>

namespace xls {

struct TFunctionEntry {
    const char16_t* Name;
    quint8 MinArgCount;
    quint8 MaxArgCount; // 30 for open-ended lists
    quint16 Flags;      // FunctionVolatile, FunctionReturnsReference, FunctionArray
};

inline constexpr quint16 FunctionVolatile = 0x001;
inline constexpr quint16 FunctionReturnsReference = 0x100;
inline constexpr quint16 FunctionArray = 0x200;
inline constexpr int FunctionCount = 368;
// The function index of an add-in call (tFuncVar).
inline constexpr int AddInFunctionIndex = 255;

// Row Index of the table; raises the range message outside 0..367.
const TFunctionEntry& FunctionEntry(int Index);

} // namespace xls
