/*
 * Measures and rewrites BIFF8 formula token arrays so that a shared formula can be expanded for
 * one of its cells. TokenSize reads the id at a position and returns the token's length in bytes,
 * raising ETokenException for an id it cannot step over. ArrangeSharedTokens walks the array with
 * it, checks that each token fits, and rewrites reference tokens in place through arrangeRef and
 * arrangeArea, which both pass row and column word pairs to ArrangeReference. baseToken folds the
 * value and array class ids onto the reference class, so one case covers all three classes.
 */
#include "formulas/UXlsTokenArray.h"

#include "base/XlsBytes.h"

#include "text/UXlsStrings.h"

namespace xls {

// The message carries the token id, and the Unsupported kind keeps this apart from plain read
// errors.
ETokenException::ETokenException(quint8 aToken)
    : EExcelException(XlsFormat(msg::ErrTokenNotSupported, unsigned(aToken)), TXlsErrorKind::Unsupported)
    , Token(aToken)
{
}

namespace {

// Token ids, reference class (0x20..0x3F); the value and array classes
// (0x40..0x7F) share their low five bits.
constexpr quint8 tExp = 0x01, tTbl = 0x02, tStr = 0x17, tAttr = 0x19, tErr = 0x1C, tBool = 0x1D, tInt = 0x1E,
                 tNum = 0x1F;
constexpr quint8 tArray = 0x20, tFunc = 0x21, tFuncVar = 0x22, tName = 0x23, tRef = 0x24, tArea = 0x25, tMemArea = 0x26,
                 tMemErr = 0x27, tMemNoMem = 0x28, tMemFunc = 0x29, tMemAreaN = 0x2E, tMemNoMemN = 0x2F, tRefErr = 0x2A,
                 tAreaErr = 0x2B, tRefN = 0x2C, tAreaN = 0x2D, tNameX = 0x39, tRef3d = 0x3A, tArea3d = 0x3B,
                 tRefErr3d = 0x3C, tAreaErr3d = 0x3D;
constexpr quint8 tAttrChoose = 0x04;

// Keeps the low five bits and sets the reference class: 0x44 (value class) and 0x64 (array class)
// both become 0x24.
quint8 baseToken(quint8 id) { return quint8((id & 0x1F) | 0x20); }

// A cell reference: row word at Pos, column word at Pos + 2.
void arrangeRef(quint8* Tokens, int Pos, int Row, int Col)
{
    // Both words are read before either is written, because ArrangeReference reads the flag bits
    // of the column word to decide whether to move the row.
    quint16 row = GetWord(Tokens, Pos), col = GetWord(Tokens, Pos + 2);
    ArrangeReference(row, col, Row, Col);
    SetWord(Tokens, Pos, row);
    SetWord(Tokens, Pos + 2, col);
}

// An area: first row, last row, first column word, last column word.
void arrangeArea(quint8* Tokens, int Pos, int Row, int Col)
{
    // The first row pairs with the first column word and the last row with the last, since each
    // column word holds the relative flags for its own row.
    quint16 row1 = GetWord(Tokens, Pos), row2 = GetWord(Tokens, Pos + 2);
    quint16 col1 = GetWord(Tokens, Pos + 4), col2 = GetWord(Tokens, Pos + 6);
    ArrangeReference(row1, col1, Row, Col);
    ArrangeReference(row2, col2, Row, Col);
    SetWord(Tokens, Pos, row1);
    SetWord(Tokens, Pos + 2, row2);
    SetWord(Tokens, Pos + 4, col1);
    SetWord(Tokens, Pos + 6, col2);
}

void requireBytes(int TokenLength, int Pos, int Size)
{
    // With Pos 10, Size 5 and TokenLength 14 the sum is 15, which is more than 14, so the read
    // message is raised.
    if (Pos + Size > TokenLength)
        XlsRaise(msg::ErrReadingRecord);
}

} // namespace

int TokenSize(const quint8* Tokens, int TokenLength, int Pos)
{
    // The fixed sizes include the id byte: tInt is the id plus a 16-bit word, and tNum is the id
    // plus an 8-byte double.
    const quint8 id = Tokens[Pos];
    if (id >= 0x03 && id <= 0x16)
        return 1; // operators, parentheses, missing argument
    switch (id) {
    case tExp:
    case tTbl: return 5;
    // The size of the BIFF string after the id, plus one byte for the id.
    case tStr: return 1 + int(BiffStringSize(false, Tokens, TokenLength, Pos + 1, false, 0));
    case tAttr: {
        // The id, the option byte and the count word must all be present before the option byte
        // and the count are read.
        requireBytes(TokenLength, Pos, 4);
        if (Tokens[Pos + 1] & tAttrChoose)
            return 4 + 2 * (GetWord(Tokens, Pos + 2) + 1); // the jump table
        return 4;
    }
    case tErr:
    case tBool: return 2;
    case tInt: return 3;
    case tNum: return 9;
    default: break;
    }
    // Ids that no case above matched, such as 0x00, 0x18 and 0x1A, land here along with everything
    // above 0x7F.
    if (id < 0x20 || id > 0x7F)
        throw ETokenException(id);
    switch (baseToken(id)) {
    case tArray: return 8;
    case tFunc: return 3;
    case tFuncVar: return 4;
    case tName: return 5;
    case tRef:
    case tRefErr:
    case tRefN: return 5;
    case tArea:
    case tAreaErr:
    case tAreaN: return 9;
    case tNameX: return 7;
    // The memory tokens of every class: their range lists lie in the extra
    // data after the tokens, which the expansion copies unchanged.
    case tMemArea:
    case tMemErr:
    case tMemNoMem:
    case tMemAreaN:
    case tMemNoMemN: return 7;
    case tMemFunc: return 3;
    case tRef3d:
    case tRefErr3d: return 7;
    case tArea3d:
    case tAreaErr3d: return 11;
    // Base ids in range with no case, for example 0x30 through 0x38, raise the same exception.
    default: throw ETokenException(id);
    }
}

void ArrangeSharedTokens(quint8* Tokens, int TokenLength, int Row, int Col)
{
    int pos = 0;
    while (pos < TokenLength) {
        // The size is taken before the bounds check, so a token that claims more bytes than are
        // left raises the read error and is never rewritten.
        const int size = TokenSize(Tokens, TokenLength, pos);
        requireBytes(TokenLength, pos, size);
        const quint8 id = Tokens[pos];
        // Only operand ids of 0x20 and above can hold references; operators and constants are only
        // stepped over.
        if (id >= 0x20) {
            switch (baseToken(id)) {
            case tRefN:
                // Subtracting 8 turns the relative-offset form into the plain one of the same
                // class: 0x2C becomes 0x24 and 0x4C becomes 0x44.
                Tokens[pos] = quint8(id - 8);
                arrangeRef(Tokens, pos + 1, Row, Col);
                break;
            case tAreaN:
                Tokens[pos] = quint8(id - 8);
                arrangeArea(Tokens, pos + 1, Row, Col);
                break;
            case tRef:
            // Plain references also go through ArrangeReference, which moves only the words whose
            // flags mark them relative.
            case tRefErr: arrangeRef(Tokens, pos + 1, Row, Col); break;
            case tArea:
            case tAreaErr: arrangeArea(Tokens, pos + 1, Row, Col); break;
            case tRef3d:
            // Two bytes follow the id before the cell words, so the 3d forms start their words at
            // pos + 3.
            case tRefErr3d: arrangeRef(Tokens, pos + 3, Row, Col); break;
            case tArea3d:
            case tAreaErr3d: arrangeArea(Tokens, pos + 3, Row, Col); break;
            default: break;
            }
        }
        pos += size;
    }
}

} // namespace xls
