#pragma once

// Formula tokens to text: a BIFF8 parsed expression (tokens in reverse
// Polish order) written back as the text a spreadsheet shows: "=" and the
// expression with operands, operators, parentheses, blanks and line breaks as
// stored, references in A1 notation, names, calls and constants. Numbers are
// always written in fixed English (United States) form.

#include <QString>
#include <QtGlobal>

#include <string>
#include <vector>

namespace xls {

class TFormulaContext;

// The longest formula text written: the most a formula of a workbook in
// this format holds. A longer one fails with ErrFormulaTooLong once that
// many characters are written, so that a cell's text costs no more than the
// few bytes of its record can stand for.
inline constexpr int MaxFormulaTextLength = 1024;
inline constexpr const char* ErrFormulaTooLong = "The formula text is longer than %d characters";

// The formula text of the tokens at Start of Data (DataSize bytes; the token
// length is the word before Start, the extra data of array constants and
// memory areas follows the tokens). A cell of an array formula or data table
// gives its text in braces without a leading "=". Lookups of names, sheets,
// array and table formulas go through Context. Raises ETokenException for a
// token it does not know, and the reader's messages for everything else.
QString TokensToFormulaText(const quint8* Data, int DataSize, int Start, TFormulaContext& Context);

// A reference in a shared formula's text that each of its cells moves for
// itself (relative rows and columns are offsets from the cell).
struct TMovedReference {
    enum TKind : quint8 { Cell, Area, Area3d };
    int At = 0; // characters of the fixed text before it
    TKind Kind = Cell;
    quint16 Row1 = 0, Row2 = 0, Col1 = 0, Col2 = 0;
};

// The text of a shared formula (its body PData of aDataSize bytes), written
// once for all of its cells: the fixed text, and the references that each
// cell moves. The writing raises as TokensToFormulaText does, and gives up
// when even the fixed text is too long.
class TSharedFormulaText {
public:
    TSharedFormulaText(const quint8* PData, int aDataSize, TFormulaContext& Context);
    // The text for the cell at (Row, Col), from 0: what TokensToFormulaText
    // gives for the tokens ExpandSharedFormula makes for that cell. Fails
    // with ErrFormulaTooLong when longer than MaxFormulaTextLength.
    QString Text(int Row, int Col) const;

private:
    std::u16string FText;
    std::vector<TMovedReference> FMoved;
};

// The text of a shared formula (its body PData of aDataSize bytes) for its
// cell at (Row, Col), written for that cell alone: the same text as
// TSharedFormulaText gives, at the cost of walking the tokens again.
QString SharedFormulaCellText(const quint8* PData, int aDataSize, int Row, int Col, TFormulaContext& Context);

// A number as formula text: 15 significant digits, "." as decimal point,
// scientific form (1E-5, 1E15) outside 0.0001 <= |x| < 1E15.
QString FormulaNumberText(double Value);

} // namespace xls
