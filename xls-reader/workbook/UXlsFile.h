#pragma once

// The workbook file object: the spreadsheet interface over a workbook read
// from an Excel 97-2003 file, with the 1-based conventions of the interface.
// Also the picture-size routine of the grid import and the checksum of a
// placeable metafile header.

#include "workbook/UExcelFile.h"

#include <QByteArray>
#include <QIODevice>
#include <memory>
#include <span>

namespace xls {

class TWorkbook;
class TWorkSheet;
class TSheet;

class TXLSFile : public TExcelFile {
public:
    explicit TXLSFile(QObject* aAdapter = nullptr, bool aAllowOverwritingFiles = false);
    ~TXLSFile() override;

    QVariant GetCellValue(int aRow, int aCol) override;
    QString GetCellFormula(int aRow, int aCol) override;
    void GetRowValuesX(int aRow, int aFirstCol, int aLastCol, std::vector<TXlsCellValue>& Values) override;
    int ActiveSheet() const override { return FActiveSheet; }
    void SetActiveSheet(int Value) override { FActiveSheet = Value; }
    QString ActiveSheetName() const override;
    int GetColumnWidth(int aCol) override;
    int GetColumnWidthHiddenIsZero(int aCol) override;
    int GetRowHeight(int aRow) override;
    int DefaultColWidth() const override;
    int DefaultRowHeight() const override;
    int GetColumnFormat(int aColumn) override;
    int GetRowFormat(int aRow) override;
    int GetCellFormat(int aRow, int aCol) override;
    quint32 GetColorPalette(TColorPaletteRange Index) const override;
    TXlFormat GetFormatList(int index) override;
    int SheetZoom() const override;
    quint8 PrintOptions() const override;
    TXlsCellRange GetCellMergedBounds(int aRow, int aCol) override;
    bool RowHasMergedCells(int aRow) override;
    bool Options1904Dates() const override;
    void Connect() override;
    void Disconnect() override;
    void OpenFile(const QString& FileName) override;
    void CloseFile() override { }
    int SheetCount() const override;
    void SelectSheet(int SheetNo) override;
    QVariant GetCellData(int aRow, int aColOffset) override;
    int MaxRow() const override;
    int MaxCol() const override;
    bool IsEmptyRow(int aRow) const override;
    void ParseComments() override { }
    int GetRowOutlineLevel(int aRow) override;
    int DefaultFormatId() const override { return 15; }
    int GetCommentsCount(int Row) override;
    QString GetCommentText(int Row, int aPos) override;
    int GetCommentColumn(int Row, int aPos) override;
    int GetPicturesCount(int Row) override;
    void GetPicture(int Row, int aPos, QByteArray* Pic, TXlsImgTypes& PicType, TClientAnchor& Anchor) override;

    // The locale settings that built-in date formats follow (null: the
    // user's); not owned.
    void SetFormatSettings(const platform::FormatSettings* Settings) { FFormatSettings = Settings; }

    // Loads a workbook from a compound file given as a stream; FileName
    // names it in the messages.
    void OpenWorkbookStream(QIODevice* Stream, const QString& FileName = QString());

    // The loaded model (none before Connect or after Disconnect).
    TWorkbook* Workbook() const { return FWorkbook.get(); }

private:
    TWorkbook& Loaded() const;
    TSheet* ActiveSection() const;
    TWorkSheet* ActiveWorkSheet() const;

    QObject* FAdapter; // never set in this program: the import creates the object itself
    int FActiveSheet = 0;
    std::unique_ptr<TWorkbook> FWorkbook;
    int FirstColumn = 0;
    bool AllowOverwritingFiles;
    const platform::FormatSettings* FFormatSettings = nullptr;
};

// The size in pixels of the rectangle a picture anchor covers on the sheet
// File addresses (columns and rows of the anchor counted from 1).
void GetAnchorPixelSize(TExcelFile& File, const TClientAnchor& Anchor, int& Width, int& Height);

} // namespace xls
