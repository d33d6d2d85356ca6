#pragma once

// Walking the token array of a formula: the rewrite that makes a shared
// formula's relative references absolute for one of its cells.

#include "text/XlsMessages.h"

#include <QtGlobal>

namespace xls {

// A token the walker does not handle.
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

// Size in bytes of the token at Pos (Tokens holds TokenLength bytes).
int TokenSize(const quint8* Tokens, int TokenLength, int Pos);

} // namespace xls
