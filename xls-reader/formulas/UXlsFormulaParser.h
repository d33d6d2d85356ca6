#pragma once

// Formula tokens to text: a BIFF8 parsed expression (tokens in reverse
// Polish order) written back as the text a spreadsheet shows: "=" and the
// expression with operands, operators, parentheses, blanks and line breaks as
// stored, references in A1 notation, names, calls and constants. Numbers are
// always written in fixed English (United States) form.

#include <QString>
#include <QtGlobal>

namespace xls {

class TFormulaContext;

// The formula text of the tokens at Start of Data (DataSize bytes; the token
// length is the word before Start, the extra data of array constants and
// memory areas follows the tokens). A cell of an array formula or data table
// gives its text in braces without a leading "=". Lookups of names, sheets,
// array and table formulas go through Context. Raises ETokenException for a
// token it does not know, and the reader's messages for everything else.
QString TokensToFormulaText(const quint8* Data, int DataSize, int Start, TFormulaContext& Context);

// The formula text of a cell linked to a shared formula (its body PData of
// aDataSize bytes, the cell's FORMULA body Body), read where the shared
// formula is stored: the same text as TokensToFormulaText gives for the
// tokens ExpandSharedFormula makes for the cell, once that expansion has
// succeeded (as it has for every linked cell).
QString SharedFormulaText(const quint8* Body, const quint8* PData, int aDataSize, TFormulaContext& Context);

// A number as formula text: 15 significant digits, "." as decimal point,
// scientific form (1E-5, 1E15) outside 0.0001 <= |x| < 1E15.
QString FormulaNumberText(double Value);

} // namespace xls
