#pragma once

// Walking the token array of a formula: the rewrite that makes a shared
// formula's relative references absolute for one of its cells.

#include "base/XlsMessages.h"

#include <QtGlobal>

namespace xls {

// A token the walker does not handle. Kept apart from the reader's other
// failures because a shared formula that holds one is kept unexpanded.
class ETokenException : public EExcelException {
public:
    explicit ETokenException(quint8 aToken);
    quint8 Token;
};

// Rewrites the TokenLength bytes of tokens at Tokens in place for the cell
// at (Row, Col), counted from 0: relative-offset tokens become plain ones and
// every relative row or column gets the cell's row or column added (16-bit,
// wrapping). Raises ETokenException for a token it cannot step over and
// "Error reading record" when a token runs past the array.
void ArrangeSharedTokens(quint8* Tokens, int TokenLength, int Row, int Col);

// A reference's row and column words moved for the cell at (Row, Col) as
// ArrangeSharedTokens moves them: the row when the column word marks it
// relative (0x8000), the column word when it marks the column relative
// (0x4000), both 16-bit, wrapping.
inline void ArrangeReference(quint16& RowWord, quint16& ColWord, int Row, int Col)
{
    if (ColWord & 0x8000)
        RowWord = quint16(RowWord + Row);
    if (ColWord & 0x4000)
        ColWord = quint16(ColWord + Col);
}

// Size in bytes of the token at Pos (Tokens holds TokenLength bytes).
int TokenSize(const quint8* Tokens, int TokenLength, int Pos);

} // namespace xls
