#pragma once

#include <cstdint>

namespace platform {

// Font style bits of a cell, combined with '|'.
enum TFontStyle : unsigned {
    fsBold = 1,
    fsItalic = 2,
    fsUnderline = 4,
    fsStrikeOut = 8,
};
using TFontStyles = unsigned;

// Horizontal alignment of a cell's text.
enum class TAlignment { taLeftJustify, taCenter, taRightJustify };

// Vertical alignment of the texts of a grid.
enum class TVAlignment { vtaTop, vtaCenter, vtaBottom };

// What the grid shows and lets the user do; combined with '|'.
enum TGridOption : unsigned {
    goFixedVertLine = 1u << 0,
    goFixedHorzLine = 1u << 1,
    goVertLine = 1u << 2,
    goHorzLine = 1u << 3,
    goRangeSelect = 1u << 4,
    goRowSizing = 1u << 5,
    goColSizing = 1u << 6,
    goRowMoving = 1u << 7,
    goColMoving = 1u << 8,
    goEditing = 1u << 9,
    goRowSelect = 1u << 10,
};
using TGridOptions = unsigned;

// The editor a cell gets when it is edited.
enum class TEditorType { edNormal, edComboList };

// Where a printed item (date, time, page number, title) sits on the page.
enum class TPrintPosition { ppNone, ppTopLeft, ppTopCenter, ppTopRight, ppBottomLeft, ppBottomCenter, ppBottomRight };

// Which cell lines are printed.
enum class TPrintBorders { pbNoborder, pbSingle, pbHorizontal, pbVertical };

// Whether the printed sheet is scaled to the page width.
enum class TFitToPage { fpNever, fpAlways };

enum class TPrintOrientation { poPortrait, poLandscape };

// A cell address packed into one key: row in the high half, column in the low.
inline std::uint64_t cellKey(int col, int row)
{
    return (std::uint64_t(std::uint32_t(row)) << 32) | std::uint32_t(col);
}
inline int keyCol(std::uint64_t key) { return int(std::uint32_t(key)); }
inline int keyRow(std::uint64_t key) { return int(std::uint32_t(key >> 32)); }

} // namespace platform
