#pragma once

// What formula text needs from the layers above the formulas: the workbook's
// sheet names and defined names, and the ARRAY or TABLE record that a cell's
// tExp or tTbl token points at. The sheet's cell table and the workbook
// globals provide them.

#include <QString>

namespace xls {

class TArrayRecord;
class TTableRecord;

// The workbook as the external references see it.
class TFormulaBook {
public:
    virtual int SheetCount() const = 0;
    virtual QString GetSheetName(int Index) const = 0;
    virtual int NameCount() const = 0;
    virtual QString NameText(int Index) const = 0;

protected:
    ~TFormulaBook() = default;
};

// A sheet as the formula text sees it.
class TFormulaContext {
public:
    // Names and sheet prefixes, from the workbook's external references.
    virtual QString GetName(int ExternSheet, int NameId) const = 0;
    virtual QString GetSheetName(int SheetNumber) const = 0;
    // The ARRAY or TABLE record of the formula at the cell.
    virtual const TArrayRecord& ArrayFormula(int Row, int Col) = 0;
    virtual const TTableRecord& TableFormula(int Row, int Col) = 0;

protected:
    ~TFormulaContext() = default;
};

} // namespace xls
