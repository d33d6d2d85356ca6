#pragma once

// The spreadsheet interface through which a workbook is read without
// knowing its file format. Rows, columns and sheets count from 1.

#include "text/UXlMessages.h"
#include "cells/UXlsXF.h"

#include <QString>
#include <QVariant>

#include <vector>

namespace xls {

class TExcelFile {
public:
    TExcelFile() = default;
    virtual ~TExcelFile() = default;
    TExcelFile(const TExcelFile&) = delete;
    TExcelFile& operator=(const TExcelFile&) = delete;

    virtual QVariant GetCellValue(int aRow, int aCol) = 0;
    // The formula text of a formula cell ("=...", or "{=...}" for a cell of
    // an array formula or data table); empty for any other cell.
    virtual QString GetCellFormula(int aRow, int aCol) = 0;
    // The value, format index (-1 where there is no cell) and formula flag
    // of the cells aFirstCol..aLastCol of a row in one walk, for reading
    // every cell of a sheet (Values[0] is aFirstCol's).
    virtual void GetRowValuesX(int aRow, int aFirstCol, int aLastCol, std::vector<TXlsCellValue>& Values) = 0;
    virtual int ActiveSheet() const = 0;
    virtual void SetActiveSheet(int Value) = 0;
    virtual QString ActiveSheetName() const = 0;
    virtual int GetColumnWidth(int aCol) = 0;
    virtual int GetColumnWidthHiddenIsZero(int aCol) = 0;
    virtual int GetRowHeight(int aRow) = 0;
    virtual int DefaultColWidth() const = 0;
    virtual int DefaultRowHeight() const = 0;
    virtual int GetColumnFormat(int aColumn) = 0;
    virtual int GetRowFormat(int aRow) = 0;
    virtual int GetCellFormat(int aRow, int aCol) = 0;
    virtual quint32 GetColorPalette(TColorPaletteRange Index) const = 0;
    virtual TXlFormat GetFormatList(int index) = 0;
    virtual int SheetZoom() const = 0;
    virtual quint8 PrintOptions() const = 0;
    virtual TXlsCellRange GetCellMergedBounds(int aRow, int aCol) = 0;
    // Whether a merged range crosses the row (else no cell of it is merged).
    virtual bool RowHasMergedCells(int aRow) = 0;
    virtual bool Options1904Dates() const = 0;
    virtual void Connect() = 0;
    virtual void Disconnect() = 0;
    virtual void OpenFile(const QString& FileName) = 0;
    virtual void CloseFile() = 0;
    virtual int SheetCount() const = 0;
    virtual void SelectSheet(int SheetNo) = 0;
    virtual QVariant GetCellData(int aRow, int aColOffset) = 0;
    virtual int MaxRow() const = 0;
    virtual int MaxCol() const = 0;
    virtual bool IsEmptyRow(int aRow) const = 0;
    virtual void ParseComments() = 0;
    virtual int GetRowOutlineLevel(int aRow) = 0;
    virtual int DefaultFormatId() const = 0;

    // Comments of a row; aPos counts them from 0 in file order.
    virtual int GetCommentsCount(int Row) = 0;
    virtual QString GetCommentText(int Row, int aPos) = 0;
    virtual int GetCommentColumn(int Row, int aPos) = 0;
    // Pictures: with Row below 1, all pictures of the sheet, aPos from 0.
    // GetPicture appends the picture's bytes to Pic (when given) and gives
    // its kind and its anchor with 1-based cells.
    virtual int GetPicturesCount(int Row) = 0;
    virtual void GetPicture(int Row, int aPos, QByteArray* Pic, TXlsImgTypes& PicType, TClientAnchor& Anchor) = 0;
};

} // namespace xls
