/*
 * Turns a BIFF8 token array into formula text by walking the tokens once, in order. TTokenReader
 * does every bounded read. TFormulaWriter acts on each token, pushing operands onto a TOperandText
 * stack or combining the ones already there, and the top entry is written out once at the end as
 * the result. Operand text is kept as linked pieces in a single character buffer, so operators
 * join operands without copying them. For shared formulas, references with a relative row or
 * column can stay separate, giving a fixed text plus references that TSharedFormulaText::Text
 * moves for each cell; SharedFormulaCellText instead moves them while writing.
 */
#include "formulas/UXlsFormulaParser.h"

#include "cells/UXlsCellRecords.h"
#include "formulas/UFormulaContext.h"
#include "formulas/UXlsFormula.h"
#include "formulas/UXlsTokenArray.h"
#include "formulas/XlsFormulaMessages.h"
#include "text/UXlsStrings.h"
#include "base/XlsBytes.h"
#include "base/XlsMessages.h"

#include <QVarLengthArray>

#include <algorithm>
#include <cstring>

namespace xls {

namespace {

// These are token ids after normalised has folded them, so each token kind is matched by one value
// here.
constexpr quint8 tExp = 0x01, tTbl = 0x02, tAdd = 0x03, tRange = 0x11, tUplus = 0x12, tUminus = 0x13, tPercent = 0x14,
                 tParen = 0x15, tMissArg = 0x16, tStr = 0x17, tAttr = 0x19, tSheet = 0x1A, tEndSheet = 0x1B,
                 tErr = 0x1C, tBool = 0x1D, tInt = 0x1E, tNum = 0x1F, tArray = 0x20, tFunc = 0x21, tFuncVar = 0x22,
                 tName = 0x23, tRef = 0x24, tArea = 0x25, tMemArea = 0x26, tMemErr = 0x27, tMemNoMem = 0x28,
                 tMemFunc = 0x29, tRefErr = 0x2A, tAreaErr = 0x2B, tRefN = 0x2C, tAreaN = 0x2D, tMemAreaN = 0x2E,
                 tMemNoMemN = 0x2F, tNameX = 0x39, tRef3d = 0x3A, tArea3d = 0x3B, tRefErr3d = 0x3C, tAreaErr3d = 0x3D;

// Bits of the first data byte of a tAttr token that Attribute acts on.
constexpr quint8 AttrChoose = 0x04, AttrSum = 0x10, AttrSpace = 0x40;

// Operator texts indexed by id minus tAdd, so the ids tAdd through tRange must stay contiguous and
// in this order; for example id 0x05 selects index 2, "*".
constexpr QStringView BinaryOperators[]
    = {u"+", u"-", u"*", u"/", u"^", u"&", u"<", u"<=", u"=", u">=", u">", u"<>", u" ", u",", u":"};

// Folds the variants of an operand token onto one id: the top bit is dropped, and an id with bit
// 0x40 set keeps its low six bits with 0x20 added. For example 0x44 and 0x64 both become 0x24
// (tRef), while 0x03 stays 0x03.
quint8 normalised(quint8 Id)
{
    Id &= 0x7F;
    return (Id & 0x40) ? quint8((Id & 0x3F) | 0x20) : quint8(Id & 0x3F);
}

// An error code the table does not know is written as "#UNKNOWN!" rather than failing the formula.
QString errorText(quint8 Code)
{
    QString text;
    if (!ErrorCodeText(Code, text))
        text = QStringLiteral("#UNKNOWN!");
    return text;
}

// Formula text being written: UTF-16 in a buffer that holds a common
// formula without a heap block; the result is made from it once.
using TTextBuffer = QVarLengthArray<char16_t, 256>;

void appendText(TTextBuffer& Out, QStringView Text) { Out.append(Text.utf16(), Text.size()); }

// The buffer holds UTF-16 units, so it is reinterpreted as QChar for the single copy.
QString textOf(const TTextBuffer& Text) { return QString(reinterpret_cast<const QChar*>(Text.data()), Text.size()); }

// A string constant: in quotes, each quote doubled.
void appendQuoted(TTextBuffer& Out, QStringView Text)
{
    // For example, He said "hi" becomes "He said ""hi""".
    Out.append(u'"');
    for (const QChar c : Text) {
        if (c == u'"')
            Out.append(u'"');
        Out.append(c.unicode());
    }
    Out.append(u'"');
}

QString quotedString(QStringView Text)
{
    TTextBuffer out;
    appendQuoted(out, Text);
    return textOf(out);
}

// The decimal digits of Value.
void appendNumber(TTextBuffer& Out, unsigned Value)
{
    // Ten slots hold every 32-bit unsigned value; the digits are filled from the end, and the
    // do-while writes "0" for zero.
    char16_t digits[10];
    int first = 10;
    do {
        digits[--first] = char16_t(u'0' + Value % 10);
        Value /= 10;
    } while (Value > 0);
    Out.append(digits + first, 10 - first);
}

// "$" unless relative, column letters, "$" unless relative, row, appended
// to Out (every formula has several, so no string is made for each).
void appendCellReference(TTextBuffer& Out, quint16 Row, quint16 ColWord)
{
    // At most "$IV$".
    char16_t text[4];
    int size = 0;
    // Bit 0x4000 of the column word marks a relative column and bit 0x8000 a relative row; each
    // clear bit puts a "$" before that part. Example: ColWord 0xC01B and Row 4 give "AB5", since
    // 27 is at least 26, so the first letter is 'A' + 27/26 - 1 = 'A' and the second is 'A' +
    // 27%26 = 'B'.
    if (!(ColWord & 0x4000))
        text[size++] = u'$';
    const int col = ColWord & 0xFF; // 0 is A, 255 IV
    if (col >= 26)
        text[size++] = char16_t(u'A' + col / 26 - 1);
    text[size++] = char16_t(u'A' + col % 26);
    if (!(ColWord & 0x8000))
        text[size++] = u'$';
    Out.append(text, size);
    // Rows are stored from 0 and written from 1.
    appendNumber(Out, unsigned(Row) + 1);
}

void appendAreaReference(TTextBuffer& Out, quint16 Row1, quint16 Row2, quint16 Col1, quint16 Col2)
{
    // A span over every column (low bytes 0 and 0xFF) is written as whole rows, for example
    // absolute rows 0 to 2 give "$1:$3"; only the relative-row bits decide the "$".
    if ((Col1 & 0xFF) == 0 && (Col2 & 0xFF) == 0xFF) {
        if (!(Col1 & 0x8000))
            Out.append(u'$');
        appendNumber(Out, unsigned(Row1) + 1);
        Out.append(u':');
        if (!(Col2 & 0x8000))
            Out.append(u'$');
        appendNumber(Out, unsigned(Row2) + 1);
        return;
    }
    // A span over every row (0 to 0xFFFF) is written with column letters alone; only the
    // relative-column bits decide the "$".
    if (Row1 == 0 && Row2 == 0xFFFF) {
        if (!(Col1 & 0x4000))
            Out.append(u'$');
        appendText(Out, ColumnLetters((Col1 & 0xFF) + 1));
        Out.append(u':');
        if (!(Col2 & 0x4000))
            Out.append(u'$');
        appendText(Out, ColumnLetters((Col2 & 0xFF) + 1));
        return;
    }
    appendCellReference(Out, Row1, Col1);
    Out.append(u':');
    appendCellReference(Out, Row2, Col2);
}

// Bounded reads over the record body.
class TTokenReader {
public:
    TTokenReader(const quint8* Data, int DataSize)
        : FData(Data)
        , FSize(DataSize)
    {
    }

    // Every read checks its range first and raises ErrReadingRecord instead of reading past the
    // body.
    void Need(int Pos, int Count) const
    {
        if (Pos < 0 || Count < 0 || Pos + Count > FSize)
            XlsRaise(msg::ErrReadingRecord);
    }
    quint8 Byte(int Pos) const
    {
        Need(Pos, 1);
        return FData[Pos];
    }
    quint16 Word(int Pos) const
    {
        Need(Pos, 2);
        return GetWord(FData, Pos);
    }
    double Double(int Pos) const
    {
        Need(Pos, 8);
        return GetDouble(FData, Pos);
    }
    // A BIFF8 string at Pos; Size is its stored size.
    QString String(bool TwoByteCount, int Pos, int& Size) const
    {
        QString text;
        qint64 stored = 0;
        ReadBiffString(TwoByteCount, FData, FSize, Pos, false, 0, text, stored);
        // Size receives the bytes the string takes in the body, so a caller can step past it.
        Size = int(stored);
        return text;
    }
    const quint8* Data() const { return FData; }
    int Size() const { return FSize; }

private:
    const quint8* FData;
    int FSize;
};

using TMovedReferences = QVarLengthArray<TMovedReference, 16>;

// The fewest characters a moved reference is written with ("A1").
constexpr int MovedReferenceLeast = 2;

void appendMovedReference(TTextBuffer& Out, TMovedReference Ref, int Row, int Col)
{
    // Ref is taken by value, so moving its corners for this cell leaves the stored reference
    // unchanged for the next cell. An Area is written as tArea writes it, whole rows or columns
    // included; an Area3d is written as two cells joined by ":", its sheet prefix already sitting
    // in the fixed text.
    ArrangeReference(Ref.Row1, Ref.Col1, Row, Col);
    if (Ref.Kind == TMovedReference::Cell) {
        appendCellReference(Out, Ref.Row1, Ref.Col1);
        return;
    }
    ArrangeReference(Ref.Row2, Ref.Col2, Row, Col);
    if (Ref.Kind == TMovedReference::Area) {
        appendAreaReference(Out, Ref.Row1, Ref.Row2, Ref.Col1, Ref.Col2);
        return;
    }
    appendCellReference(Out, Ref.Row1, Ref.Col1);
    Out.append(u':');
    appendCellReference(Out, Ref.Row2, Ref.Col2);
}

[[noreturn]] void raiseTooLong()
{
    // Raised with kind Unsupported and the limit in the message.
    XlsRaise(XlsFormat(ErrFormulaTooLong, MaxFormulaTextLength), TXlsErrorKind::Unsupported);
}

// The operand stack. Each entry is a chain of pieces, texts written into one
// buffer (and, for a shared formula, references moved per cell), linked in
// their order; an operator links its operands and its own text in a few
// steps, however long they are, and the text is put together once at the
// end. Whitespace from space tokens waits for the next push.
class TOperandText {
public:
    int Count() const { return int(FEntries.size()); }

    void Need(int Entries) const
    {
        // Raises ErrStringStackEmpty when a token needs more operands than the stack holds, as a
        // malformed token array would.
        if (Count() < Entries)
            XlsRaise(msg::ErrStringStackEmpty);
    }

    // Characters written so far, a moved reference counted at its fewest.
    qsizetype Written() const { return FChars.size() + MovedReferenceLeast * qsizetype(FMoved.size()); }

    // A new entry: the pending whitespace, then what the caller writes into
    // the buffer handed out, up to EndOperand.
    TTextBuffer& BeginOperand()
    {
        // FOpen marks where this entry's text starts, so EndOperand makes one piece of the
        // whitespace and the caller's text.
        FOpen = int(FChars.size());
        if (!FSpaces.isEmpty())
            appendText(FChars, FSpaces);
        ClearPending();
        return FChars;
    }
    void EndOperand()
    {
        const int piece = addPiece(FOpen, int(FChars.size()) - FOpen);
        FEntries.append({piece, piece});
    }
    void PushOperand(QStringView Text)
    {
        appendText(BeginOperand(), Text);
        EndOperand();
    }
    // A new entry without the pending whitespace (which is dropped).
    void PushPlain(QStringView Text)
    {
        // Pending whitespace is dropped here, not written.
        ClearPending();
        const int piece = textPiece(Text);
        FEntries.append({piece, piece});
    }
    // A new entry: the pending whitespace and Prefix, then a reference that
    // each cell of a shared formula moves.
    void PushMoved(QStringView Prefix, const TMovedReference& Ref)
    {
        appendText(BeginOperand(), Prefix);
        // The prefix, with pending whitespace, becomes one piece and the reference another piece
        // of Length -1 whose Start indexes FMoved; the entry spans both.
        const int head = addPiece(FOpen, int(FChars.size()) - FOpen);
        FMoved.push_back(Ref);
        const int moved = addPiece(int(FMoved.size()) - 1, -1);
        link(head, moved);
        FEntries.append({head, moved});
    }

    // The two top entries joined: left, pending blanks, operator, right.
    void Binary(QStringView Op)
    {
        // Example: with "A1" and "2" on top, Binary("+") links A1's tail to a new piece holding
        // pending blanks and "+", links that piece to "2", and leaves one entry "A1+2"; no
        // characters are copied.
        Need(2);
        const TEntry right = FEntries.back();
        FEntries.removeLast();
        TEntry& left = FEntries.back();
        const int op = textPiece(FSpaces, Op);
        link(left.Tail, op);
        link(op, right.Head);
        left.Tail = right.Tail;
        ClearPending();
    }
    // Pending blanks and Text in front of the top entry.
    void Prefix(QStringView Text)
    {
        Need(1);
        // The blanks go before the sign, so a stored space in front of "-A1" is kept.
        const int piece = textPiece(FSpaces, Text);
        link(piece, FEntries.back().Head);
        FEntries.back().Head = piece;
        ClearPending();
    }
    void Percent()
    {
        Need(1);
        // The "%" follows the operand, with pending blanks before it.
        append(FEntries.back(), textPiece(FSpaces, u"%"));
        ClearPending();
    }
    void Paren()
    {
        Need(1);
        TEntry& top = FEntries.back();
        // Parentheses use their own blanks: FPreSpaces before "(" and FPostSpaces before ")".
        const int open = textPiece(FPreSpaces, u"(");
        link(open, top.Head);
        top.Head = open;
        append(top, textPiece(FPostSpaces, u")"));
        ClearPending();
    }
    // The top Count entries become one: pending blanks, Name, "(", the
    // entries joined with ",", ")". With a name entry under them (add-in
    // calls) that entry comes after Name and before "(". Count 0 pushes a
    // new entry.
    void Call(QStringView Name, int Count, bool NameBelow)
    {
        // Example: an add-in call with name entry N and arguments a and b takes three entries and
        // links "", N, "(", a, ",", b, ")", giving "N(a,b)"; with no arguments taken is 1 and the
        // "(" is appended after N.
        const int taken = Count + (NameBelow ? 1 : 0);
        Need(taken);
        // With nothing taken, the whole call is written as one new entry, pending blanks first.
        if (taken == 0) {
            TTextBuffer& out = BeginOperand();
            appendText(out, Name);
            appendText(out, u"()");
            EndOperand();
            return;
        }
        const int first = this->Count() - taken;
        // The head piece holds pending blanks and Name, plus "(" unless the parenthesis must come
        // after the name entry.
        TEntry call{textPiece(FSpaces, Name, NameBelow ? u"" : u"("), -1};
        call.Tail = call.Head;
        for (int i = first; i < this->Count(); ++i) {
            if (i > first)
                append(call, textPiece(NameBelow && i == first + 1 ? u"(" : u","));
            link(call.Tail, FEntries[i].Head);
            call.Tail = FEntries[i].Tail;
        }
        if (NameBelow && taken == 1)
            append(call, textPiece(u"("));
        append(call, textPiece(u")"));
        // The taken entries are replaced by the single call entry.
        FEntries.resize(first);
        FEntries.append(call);
        ClearPending();
    }

    // Which is 0 for blanks before the next operand or operator, 1 for those before "(" and any
    // other value for those before ")".
    void SetSpaces(int Which, const QString& Text)
    {
        (Which == 0 ? FSpaces : Which == 1 ? FPreSpaces : FPostSpaces) = Text;
    }

    // The length of the top entry's fixed text, after "=" unless Braced.
    qsizetype TakenLength(bool Braced) const
    {
        Need(1);
        qsizetype length = Braced ? 0 : 1;
        const TEntry& top = FEntries.back();
        // Every chain is walked from Head until it reaches Tail; a moved-reference piece has
        // Length -1 and counts as 0 here.
        for (int p = top.Head;; p = FPieces[p].Next) {
            length += std::max(FPieces[p].Length, 0);
            if (p == top.Tail)
                return length;
        }
    }
    // Writes that text to To (TakenLength characters), and adds the
    // references moved per cell to Moved with their places in it.
    void TakeInto(bool Braced, char16_t* To, TMovedReferences& Moved) const
    {
        // To must hold TakenLength(Braced) characters; a moved reference writes nothing and
        // records At, the count of fixed characters before it.
        Need(1);
        int at = 0;
        if (!Braced)
            To[at++] = u'=';
        const TEntry& top = FEntries.back();
        for (int p = top.Head;; p = FPieces[p].Next) {
            const TPiece& piece = FPieces[p];
            if (piece.Length >= 0) {
                if (piece.Length > 0)
                    std::memcpy(To + at, FChars.data() + piece.Start, sizeof(char16_t) * size_t(piece.Length));
                at += piece.Length;
            } else {
                Moved.push_back(FMoved[piece.Start]);
                Moved.back().At = at;
            }
            if (p == top.Tail)
                break;
        }
    }

private:
    // Text of Length characters at Start of FChars; a Length of -1 is the
    // moved reference Start.
    struct TPiece {
        // Start indexes FChars, or FMoved when Length is -1; Next is the following piece of the
        // chain, -1 at its end.
        int Start;
        int Length;
        int Next;
    };
    struct TEntry {
        // First and last piece of the entry's chain.
        int Head;
        int Tail;
    };

    int addPiece(int Start, int Length)
    {
        FPieces.append({Start, Length, -1});
        return int(FPieces.size()) - 1;
    }
    // Concatenates up to three texts into one piece; a single character is appended directly.
    int textPiece(QStringView A, QStringView B = {}, QStringView C = {})
    {
        const int start = int(FChars.size());
        for (const QStringView text : {A, B, C})
            if (text.size() == 1)
                FChars.append(text.front().unicode());
            else if (!text.isEmpty())
                appendText(FChars, text);
        return addPiece(start, int(FChars.size()) - start);
    }
    void link(int From, int To) { FPieces[From].Next = To; }
    void append(TEntry& Entry, int Piece)
    {
        link(Entry.Tail, Piece);
        Entry.Tail = Piece;
    }
    void ClearPending()
    {
        if (!FSpaces.isEmpty())
            FSpaces.clear();
        if (!FPreSpaces.isEmpty())
            FPreSpaces.clear();
        if (!FPostSpaces.isEmpty())
            FPostSpaces.clear();
    }

    // Text of every piece in the order written, not in formula order.
    TTextBuffer FChars;
    QVarLengthArray<TPiece, 64> FPieces;
    // Formulas rarely nest deeper than this.
    QVarLengthArray<TEntry, 16> FEntries;
    // References kept for each cell, indexed by the Start of their pieces.
    TMovedReferences FMoved;
    // Buffer position where the open operand began.
    int FOpen = 0;
    // Pending whitespace from space attributes: before the next operand or operator, before "(",
    // and before ")".
    QString FSpaces, FPreSpaces, FPostSpaces;
};

class TFormulaWriter {
public:
    TFormulaWriter(const TTokenReader& Reader, TFormulaContext& Context, bool InArray)
        : R(Reader)
        , Cells(Context)
        , FInArray(InArray)
    {
    }

    // Writes the tokens of a shared formula: references relative to the
    // cell are left to be moved for each cell (RunShared).
    void ForSharedFormula() { FShared = true; }
    // Writes the tokens of a shared formula for its cell at (Row, Col):
    // references relative to the cell are moved for it as they are written.
    void ForSharedFormulaCell(int Row, int Col)
    {
        FShared = true;
        FArrange = true;
        FRow = Row;
        FCol = Col;
    }

    QString Run(int Start)
    {
        // The result starts with "=" unless a tExp or tTbl token made the formula braced.
        Write(Start);
        QString text(Stack.TakenLength(FBraced), Qt::Uninitialized);
        TMovedReferences none; // nothing is left to move
        Stack.TakeInto(FBraced, reinterpret_cast<char16_t*>(text.data()), none);
        return text;
    }
    void RunShared(int Start, std::u16string& Text, std::vector<TMovedReference>& Moved)
    {
        // The fixed text goes to Text and each reference left for the cells goes to Moved, its At
        // being its place in Text.
        Write(Start);
        Text.resize(size_t(Stack.TakenLength(FBraced)));
        TMovedReferences moved;
        Stack.TakeInto(FBraced, Text.data(), moved);
        Moved.assign(moved.begin(), moved.end());
    }

private:
    void pushOperand(QStringView Text) { Stack.PushOperand(Text); }
    void Write(int Start)
    {
        // The token length is the word just before Start; the whole token range is checked before
        // any token is read, and extra data begins right after it.
        const int length = R.Word(Start - 2);
        const int end = Start + length;
        R.Need(Start, length);
        FExtra = end;
        int pos = Start;
        while (pos < end) {
            const quint8 raw = R.Byte(pos);
            // Token returns the data bytes after the id, so pos advances by that count plus one
            // for the id byte.
            const int size = Token(raw, normalised(raw), pos + 1);
            pos += size + 1;
            // The length is checked after each token so an oversized formula fails early; each
            // moved reference counts at its fewest characters.
            if (Stack.Written() > MaxFormulaTextLength)
                raiseTooLong();
        }
    }
    // True when a reference is left to be moved for each cell: in a shared
    // formula, one with a relative row or column, unless written for one
    // cell, when it is moved now (arrange).
    bool moved(quint16 ColWords) const { return FShared && !FArrange && (ColWords & 0xC000); }
    void arrange(quint16& RowWord, quint16& ColWord) const
    {
        // Corners are moved as they are read only when writing for a single cell of a shared
        // formula.
        if (FArrange)
            ArrangeReference(RowWord, ColWord, FRow, FCol);
    }

    // Acts on one token; returns the number of data bytes after its id.
    int Token(quint8 Raw, quint8 Id, int P)
    {
        // Binary operators join the two top entries; the ids tAdd to tRange index BinaryOperators.
        if (Id >= tAdd && Id <= tRange) {
            Stack.Binary(BinaryOperators[Id - tAdd]);
            return 0;
        }
        switch (Id) {
        case tExp: {
            if (FInArray)
                throw ETokenException(Raw); // an array formula never refers to another
            // The array formula's tokens are written by a nested writer whose "=" ends up inside
            // the braces, as "{=...}"; FBraced then drops the outer "=".
            const QString inner = ArrayFormulaText(R.Word(P), R.Word(P + 2));
            Stack.PushPlain(u'{' + inner + u'}');
            FBraced = true;
            return 4;
        }
        case tTbl:
            // A data table is written as "{=TABLE(" with the input cells from the table record,
            // then ")}".
            Stack.PushPlain(
                u'{' + QStringLiteral("=TABLE(") + TableInputs(R.Word(P), R.Word(P + 2)) + QStringLiteral(")}"));
            FBraced = true;
            return 4;
        case tUplus: Stack.Prefix(u"+"); return 0;
        case tUminus: Stack.Prefix(u"-"); return 0;
        case tPercent: Stack.Percent(); return 0;
        case tParen: Stack.Paren(); return 0;
        // An omitted argument is an empty operand, so Call still places a comma for it.
        case tMissArg: pushOperand(QStringView()); return 0;
        case tStr: {
            int size = 0;
            const QString text = R.String(false, P, size);
            appendQuoted(Stack.BeginOperand(), text);
            Stack.EndOperand();
            return size;
        }
        case tAttr: return Attribute(P);
        case tSheet:
        case tEndSheet: return 0;
        case tErr: pushOperand(errorText(R.Byte(P))); return 1;
        // Byte 1 is TRUE; any other value is FALSE.
        case tBool: pushOperand(R.Byte(P) == 1 ? u"TRUE" : u"FALSE"); return 1;
        case tInt:
            // The word is unsigned, so it gives 0 to 65535.
            appendNumber(Stack.BeginOperand(), R.Word(P));
            Stack.EndOperand();
            return 2;
        case tNum: pushOperand(FormulaNumberText(R.Double(P))); return 8;
        case tArray:
            // The values come from the extra data after the tokens; the seven data bytes of the
            // token itself are only checked and skipped.
            pushOperand(ArrayConstant());
            R.Need(P, 7);
            return 7;
        case tFunc: {
            // A fixed-count function takes exactly MaxArgCount operands.
            const TFunctionEntry& f = FunctionEntry(R.Word(P));
            Stack.Call(f.Name, f.MaxArgCount, false);
            return 2;
        }
        case tFuncVar: {
            // The low seven bits count operands and the low fifteen bits index the function. For
            // an add-in call the first counted operand is the name entry, so a count of 3 means
            // two arguments.
            const int count = R.Byte(P) & 0x7F;
            const int index = R.Word(P + 1) & 0x7FFF;
            if (index == AddInFunctionIndex) {
                Stack.Call(QStringView(), count - 1 > 0 ? count - 1 : 0, true);
            } else {
                Stack.Call(FunctionEntry(index).Name, count, false);
            }
            return 3;
        }
        case tName:
            // Name indexes are stored from 1, hence the subtraction.
            pushOperand(Cells.GetName(-1, int(R.Word(P)) - 1));
            R.Need(P, 4);
            return 4;
        case tRef:
        case tRefN: {
            quint16 row = R.Word(P), col = R.Word(P + 2);
            // In a shared formula a reference with a relative part becomes a moved piece;
            // otherwise it is written now, first moved for its cell when arranging.
            if (moved(col)) {
                Stack.PushMoved({}, {0, TMovedReference::Cell, row, 0, col, 0});
            } else {
                arrange(row, col);
                appendCellReference(Stack.BeginOperand(), row, col);
                Stack.EndOperand();
            }
            return 4;
        }
        case tArea:
        case tAreaN: {
            quint16 row1 = R.Word(P), row2 = R.Word(P + 2), col1 = R.Word(P + 4), col2 = R.Word(P + 6);
            // If either corner has a relative part, the whole area moves.
            if (moved(col1 | col2)) {
                Stack.PushMoved({}, {0, TMovedReference::Area, row1, row2, col1, col2});
            } else {
                arrange(row1, col1);
                arrange(row2, col2);
                appendAreaReference(Stack.BeginOperand(), row1, row2, col1, col2);
                Stack.EndOperand();
            }
            return 8;
        }
        case tMemArea:
        case tMemAreaN: {
            // Memory tokens write nothing. tMemArea and tMemAreaN also consume a count word and
            // count eight-byte entries of extra data, so later array constants read from the right
            // offset; for example, count 2 advances FExtra by 18.
            R.Need(P, 6);
            const int count = R.Word(FExtra);
            R.Need(FExtra, 2 + 8 * count);
            FExtra += 2 + 8 * count;
            return 6;
        }
        case tMemErr:
        case tMemNoMem:
        case tMemNoMemN: R.Need(P, 6); return 6;
        case tMemFunc: R.Need(P, 2); return 2;
        case tRefErr:
            R.Need(P, 4);
            // A reference that points nowhere is written as "#REF!" and its data is skipped.
            pushOperand(u"#REF!");
            return 4;
        case tAreaErr:
            R.Need(P, 8);
            pushOperand(u"#REF!");
            return 8;
        case tNameX: {
            R.Need(P, 6);
            const int sheetRef = R.Word(P);
            // The sheet prefix goes in front of the name; the name index is stored from 1.
            pushOperand(Cells.GetSheetName(sheetRef) + Cells.GetName(sheetRef, int(R.Word(P + 2)) - 1));
            return 6;
        }
        case tRef3d: {
            // The sheet prefix is part of the fixed text even when the reference moves.
            const QString prefix = Cells.GetSheetName(R.Word(P));
            quint16 row = R.Word(P + 2), col = R.Word(P + 4);
            if (moved(col)) {
                Stack.PushMoved(prefix, {0, TMovedReference::Cell, row, 0, col, 0});
            } else {
                arrange(row, col);
                TTextBuffer& out = Stack.BeginOperand();
                appendText(out, prefix);
                appendCellReference(out, row, col);
                Stack.EndOperand();
            }
            return 6;
        }
        case tArea3d: {
            const QString prefix = Cells.GetSheetName(R.Word(P));
            // A 3-D area is always written as two cells joined by ":", never in the whole-row or
            // whole-column form.
            quint16 row1 = R.Word(P + 2), row2 = R.Word(P + 4), col1 = R.Word(P + 6), col2 = R.Word(P + 8);
            if (moved(col1 | col2)) {
                Stack.PushMoved(prefix, {0, TMovedReference::Area3d, row1, row2, col1, col2});
            } else {
                arrange(row1, col1);
                arrange(row2, col2);
                TTextBuffer& out = Stack.BeginOperand();
                appendText(out, prefix);
                appendCellReference(out, row1, col1);
                out.append(u':');
                appendCellReference(out, row2, col2);
                Stack.EndOperand();
            }
            return 10;
        }
        case tRefErr3d:
            R.Need(P, 6);
            pushOperand(u"#REF!");
            return 6;
        case tAreaErr3d:
            R.Need(P, 10);
            pushOperand(u"#REF!");
            return 10;
        // Any other id raises ETokenException with the raw byte.
        default: throw ETokenException(Raw);
        }
    }

    int Attribute(int P)
    {
        const quint8 flags = R.Byte(P);
        const quint16 value = R.Word(P + 1);
        // A choose attribute carries a jump table of value+1 words after its three bytes, which is
        // checked and skipped; for example, value 3 gives 3 + 6 + 2 = 11 bytes.
        if (flags & AttrChoose) {
            const int size = 3 + 2 * value + 2;
            R.Need(P, size);
            return size;
        }
        if (flags & AttrSum) {
            // A sum attribute wraps the top operand in a one-argument call of function entry 4.
            Stack.Call(FunctionEntry(4).Name, 1, false);
        } else if (flags & AttrSpace) {
            // The high byte is how many characters and the low byte is the kind: even kinds give
            // spaces and odd kinds carriage returns. kind/2 picks the slot: 0-1 before an operand
            // or operator, 2-3 before "(", 4-5 before ")". Higher kinds are ignored.
            const int count = value >> 8;
            const int kind = value & 0xFF;
            if (kind <= 5)
                Stack.SetSpaces(kind / 2, QString(count, (kind % 2) ? QChar(13) : QChar(u' ')));
        }
        // Other attributes only skip their three data bytes.
        return 3;
    }

    QString ArrayConstant()
    {
        // Dimensions are stored less one, a byte for columns and a word for rows; stored 1 and 1
        // give a 2x2 constant such as "{1,2;3,4}", with rows split by ";" and columns by ",".
        const int cols = R.Byte(FExtra) + 1;
        const int rows = R.Word(FExtra + 1) + 1;
        FExtra += 3;
        QString text = QStringLiteral("{");
        for (int r = 0; r < rows; ++r) {
            if (r > 0)
                text += u';';
            for (int c = 0; c < cols; ++c) {
                if (c > 0)
                    text += u',';
                // Each value is a type byte and its data: 1 is an 8-byte number, 2 a string with a
                // two-byte count, and 4 a boolean or 16 an error code in the first of 8 bytes. Any
                // other type raises ETokenException.
                const quint8 type = R.Byte(FExtra);
                ++FExtra;
                switch (type) {
                case 1:
                    text += FormulaNumberText(R.Double(FExtra));
                    FExtra += 8;
                    break;
                case 2: {
                    int size = 0;
                    text += quotedString(R.String(true, FExtra, size));
                    FExtra += size;
                    break;
                }
                case 4:
                    R.Need(FExtra, 8);
                    text += R.Byte(FExtra) == 1 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
                    FExtra += 8;
                    break;
                case 16:
                    R.Need(FExtra, 8);
                    text += errorText(R.Byte(FExtra));
                    FExtra += 8;
                    break;
                default: throw ETokenException(type);
                }
            }
        }
        return text + u'}';
    }

    QString ArrayFormulaText(int Row, int Col)
    {
        const TArrayRecord& array = Cells.ArrayFormula(Row, Col);
        TTokenReader reader(array.Data(), array.DataSize());
        // The array record's tokens start at offset 14, their length word at 12.
        return TFormulaWriter(reader, Cells, true).Run(14);
    }

    QString TableInputs(int Row, int Col)
    {
        // Reads the table record's body directly: the first input cell from the words at 8 and 10,
        // and a second from 12 and 14 only when bit 0x08 of the word at 6 is set; the comma is
        // written either way.
        const TTableRecord& table = Cells.TableFormula(Row, Col);
        const TTokenReader reader(table.Data(), table.DataSize());
        TTextBuffer text;
        appendCellReference(text, reader.Word(8), reader.Word(10));
        text.append(u',');
        if (reader.Word(6) & 0x08)
            appendCellReference(text, reader.Word(12), reader.Word(14));
        return textOf(text);
    }

    // Reader over the body that the tokens and their extra data come from.
    const TTokenReader& R;
    TFormulaContext& Cells;
    bool FInArray;
    TOperandText Stack;
    // Offset of the next unread extra data; tArray and memory-area tokens consume it in token
    // order.
    int FExtra = 0;
    // Set by tExp and tTbl, so the text is written without its leading "=".
    bool FBraced = false;
    // Relative references may be kept as moved pieces instead of being written.
    bool FShared = false;
    // Relative references are moved for FRow, FCol as they are read.
    bool FArrange = false;
    int FRow = 0, FCol = 0;
};

} // namespace

QString FormulaNumberText(double Value)
{
    // Zero, positive or negative, is written as "0".
    if (Value == 0)
        return QStringLiteral("0");
    // Up to 15 significant digits with "." as the decimal point, whatever the locale.
    QString text = QString::number(Value, 'g', 15);
    const qsizetype e = text.indexOf(u'e');
    if (e < 0)
        return text;
    // The exponent is rewritten without "+" and leading zeros: "1e-05" becomes "1E-5" and "1e+15"
    // becomes "1E15".
    QString exponent = text.mid(e + 1);
    const bool negative = exponent.startsWith(u'-');
    exponent.remove(0, 1); // the sign
    while (exponent.size() > 1 && exponent.startsWith(u'0'))
        exponent.remove(0, 1);
    return text.left(e) + u'E' + (negative ? QStringLiteral("-") : QString()) + exponent;
}

QString TokensToFormulaText(const quint8* Data, int DataSize, int Start, TFormulaContext& Context)
{
    const TTokenReader reader(Data, DataSize);
    return TFormulaWriter(reader, Context, false).Run(Start);
}

TSharedFormulaText::TSharedFormulaText(const quint8* PData, int aDataSize, TFormulaContext& Context)
{
    // The shared formula's body from its token length on, laid out as a
    // FORMULA body is from its offset 20.
    if (aDataSize < 10)
        XlsRaiseInvalidRecord(xlr::SHRFMLA);
    // The eight bytes before the token length are skipped, so the token length is the word at 0
    // and the tokens start at 2, as Write expects.
    const TTokenReader reader(PData + 8, aDataSize - 8);
    TFormulaWriter writer(reader, Context, false);
    writer.ForSharedFormula();
    // FText receives the fixed text and FMoved the references each cell moves.
    writer.RunShared(2, FText, FMoved);
}

QString SharedFormulaCellText(const quint8* PData, int aDataSize, int Row, int Col, TFormulaContext& Context)
{
    if (aDataSize < 10)
        XlsRaiseInvalidRecord(xlr::SHRFMLA);
    const TTokenReader reader(PData + 8, aDataSize - 8);
    TFormulaWriter writer(reader, Context, false);
    // Relative references are moved for (Row, Col) while writing, so none is left and Run is
    // enough.
    writer.ForSharedFormulaCell(Row, Col);
    return writer.Run(2);
}

QString TSharedFormulaText::Text(int Row, int Col) const
{
    TTextBuffer text;
    size_t from = 0;
    // Fixed text up to each reference's At is copied, then the reference is written for this cell,
    // with the length checked each time. Example: FText "=+1" with one reference at At 1 gives
    // "=", the reference, then "+1".
    for (const TMovedReference& moved : FMoved) {
        text.append(FText.data() + from, qsizetype(size_t(moved.At) - from));
        from = size_t(moved.At);
        appendMovedReference(text, moved, Row, Col);
        if (text.size() > MaxFormulaTextLength)
            raiseTooLong();
    }
    // The rest of the fixed text after the last reference.
    text.append(FText.data() + from, qsizetype(FText.size() - from));
    if (text.size() > MaxFormulaTextLength)
        raiseTooLong();
    return textOf(text);
}

} // namespace xls
