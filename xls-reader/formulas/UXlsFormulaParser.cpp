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

#include <cstring>

namespace xls {

namespace {

constexpr quint8 tExp = 0x01, tTbl = 0x02, tAdd = 0x03, tRange = 0x11, tUplus = 0x12, tUminus = 0x13, tPercent = 0x14,
                 tParen = 0x15, tMissArg = 0x16, tStr = 0x17, tAttr = 0x19, tSheet = 0x1A, tEndSheet = 0x1B,
                 tErr = 0x1C, tBool = 0x1D, tInt = 0x1E, tNum = 0x1F, tArray = 0x20, tFunc = 0x21, tFuncVar = 0x22,
                 tName = 0x23, tRef = 0x24, tArea = 0x25, tMemArea = 0x26, tMemErr = 0x27, tMemNoMem = 0x28,
                 tMemFunc = 0x29, tRefErr = 0x2A, tAreaErr = 0x2B, tRefN = 0x2C, tAreaN = 0x2D, tMemAreaN = 0x2E,
                 tMemNoMemN = 0x2F, tNameX = 0x39, tRef3d = 0x3A, tArea3d = 0x3B, tRefErr3d = 0x3C, tAreaErr3d = 0x3D;

constexpr quint8 AttrChoose = 0x04, AttrSum = 0x10, AttrSpace = 0x40;

constexpr QStringView BinaryOperators[]
    = {u"+", u"-", u"*", u"/", u"^", u"&", u"<", u"<=", u"=", u">=", u">", u"<>", u" ", u",", u":"};

quint8 normalised(quint8 Id)
{
    Id &= 0x7F;
    return (Id & 0x40) ? quint8((Id & 0x3F) | 0x20) : quint8(Id & 0x3F);
}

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

QString textOf(const TTextBuffer& Text) { return QString(reinterpret_cast<const QChar*>(Text.data()), Text.size()); }

// A string constant: in quotes, each quote doubled.
void appendQuoted(TTextBuffer& Out, QStringView Text)
{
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
    if (!(ColWord & 0x4000))
        text[size++] = u'$';
    const int col = ColWord & 0xFF; // 0 is A, 255 IV
    if (col >= 26)
        text[size++] = char16_t(u'A' + col / 26 - 1);
    text[size++] = char16_t(u'A' + col % 26);
    if (!(ColWord & 0x8000))
        text[size++] = u'$';
    Out.append(text, size);
    appendNumber(Out, unsigned(Row) + 1);
}

void appendAreaReference(TTextBuffer& Out, quint16 Row1, quint16 Row2, quint16 Col1, quint16 Col2)
{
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
        Size = int(stored);
        return text;
    }
    const quint8* Data() const { return FData; }
    int Size() const { return FSize; }

private:
    const quint8* FData;
    int FSize;
};

// The operand stack in one buffer: in reverse Polish order the operands an
// operator takes are the topmost entries and lie side by side at the end of
// the buffer, so an operator writes its text in place around them instead of
// building new strings. Whitespace from space tokens waits for the next push.
class TOperandText {
public:
    // The buffer begins with the "=" of the result, so a formula that ends
    // as one entry is handed out as it stands.
    TOperandText() { FText.append(u'='); }

    // The top entry, after "=" unless Braced. The last step: with entries
    // below it, the character in front of it becomes its "=".
    QString Take(bool Braced)
    {
        Need(1);
        const int top = Braced ? FStarts.back() : FStarts.back() - 1;
        if (!Braced && top > 0)
            FText[top] = u'=';
        return QString(reinterpret_cast<const QChar*>(FText.data() + top), FText.size() - top);
    }

    int Count() const { return int(FStarts.size()); }

    void Need(int Entries) const
    {
        if (Count() < Entries)
            XlsRaise(msg::ErrStringStackEmpty);
    }

    // Starts a new entry with the pending whitespace in front.
    void BeginOperand()
    {
        FStarts.push_back(int(FText.size()));
        if (!FSpaces.isEmpty())
            appendText(FText, FSpaces);
        ClearPending();
    }
    TTextBuffer& Text() { return FText; }

    void PushOperand(QStringView Text)
    {
        BeginOperand();
        appendText(FText, Text);
    }
    // A new entry without the pending whitespace (which is dropped).
    void PushPlain(QStringView Text)
    {
        ClearPending();
        FStarts.push_back(int(FText.size()));
        appendText(FText, Text);
    }

    // The two top entries joined: left, pending blanks, operator, right.
    void Binary(QStringView Op)
    {
        Need(2);
        const int right = FStarts.back();
        FStarts.pop_back();
        put(put(Gap(right, FSpaces.size() + Op.size()), FSpaces), Op);
        ClearPending();
    }
    // Pending blanks and Text in front of the top entry.
    void Prefix(QStringView Text)
    {
        Need(1);
        put(put(Gap(FStarts.back(), FSpaces.size() + Text.size()), FSpaces), Text);
        ClearPending();
    }
    void Percent()
    {
        Need(1);
        appendText(FText, FSpaces);
        FText.append(u'%');
        ClearPending();
    }
    void Paren()
    {
        Need(1);
        *put(Gap(FStarts.back(), FPreSpaces.size() + 1), FPreSpaces) = u'(';
        appendText(FText, FPostSpaces);
        FText.append(u')');
        ClearPending();
    }
    // The top Count entries become one: pending blanks, Name, "(", the
    // entries joined with ",", ")". With a name entry under them (add-in
    // calls) that entry comes after Name and before "(". Count 0 pushes a
    // new entry. Done in place: every entry moves right by what is written
    // before it, so the entries are moved last one first.
    void Call(QStringView Name, int Count, bool NameBelow)
    {
        const int taken = Count + (NameBelow ? 1 : 0);
        Need(taken);
        if (taken == 0) {
            BeginOperand();
            appendText(FText, Name);
            FText.append(u'(');
            FText.append(u')');
            return;
        }
        const int last = int(FStarts.size()) - 1;
        const int firstIndex = last + 1 - taken;
        const int first = FStarts[firstIndex];
        const int oldSize = int(FText.size());
        const int head = int(FSpaces.size() + Name.size());
        const int arguments = NameBelow ? taken - 1 : taken;
        const int added = head + 1 + (arguments > 1 ? arguments - 1 : 0) + 1; // "(", the commas, ")"
        FText.resize(oldSize + added);
        char16_t* d = FText.data();
        int out = oldSize + added;
        d[--out] = u')';
        for (int i = last; i >= firstIndex; --i) {
            if (NameBelow && i == firstIndex)
                d[--out] = u'(';
            else if (i != last)
                d[--out] = u',';
            const int from = FStarts[i];
            const int length = (i < last ? FStarts[i + 1] : oldSize) - from;
            out -= length;
            std::memmove(d + out, d + from, sizeof(char16_t) * size_t(length));
        }
        if (!NameBelow)
            d[--out] = u'(';
        put(put(d + first, FSpaces), Name);
        FStarts.resize(firstIndex + 1);
        ClearPending();
    }

    void SetSpaces(int Which, const QString& Text)
    {
        (Which == 0 ? FSpaces : Which == 1 ? FPreSpaces : FPostSpaces) = Text;
    }

private:
    // Opens Count characters at At (moving what follows to the right).
    char16_t* Gap(int At, qsizetype Count)
    {
        const qsizetype oldSize = FText.size();
        FText.resize(oldSize + Count);
        char16_t* d = FText.data();
        std::memmove(d + At + Count, d + At, sizeof(char16_t) * size_t(oldSize - At));
        return d + At;
    }
    static char16_t* put(char16_t* To, QStringView Text)
    {
        if (!Text.isEmpty()) // an empty view may have no data at all
            std::memcpy(To, Text.utf16(), sizeof(char16_t) * size_t(Text.size()));
        return To + Text.size();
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

    TTextBuffer FText;
    // Where each entry starts in FText; formulas rarely nest deeper than this.
    QVarLengthArray<int, 16> FStarts;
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

    // References are written moved for the cell at (Row, Col), as a shared
    // formula's are for each of its cells.
    void ArrangeFor(int Row, int Col)
    {
        FArrange = true;
        FRow = Row;
        FCol = Col;
    }

    QString Run(int Start)
    {
        const int length = R.Word(Start - 2);
        const int end = Start + length;
        R.Need(Start, length);
        FExtra = end;
        int pos = Start;
        while (pos < end) {
            const quint8 raw = R.Byte(pos);
            const int size = Token(raw, normalised(raw), pos + 1);
            pos += size + 1;
        }
        return Stack.Take(FBraced);
    }

private:
    void pushOperand(QStringView Text) { Stack.PushOperand(Text); }
    void arrange(quint16& RowWord, quint16& ColWord) const
    {
        if (FArrange)
            ArrangeReference(RowWord, ColWord, FRow, FCol);
    }

    // Acts on one token; returns the number of data bytes after its id.
    int Token(quint8 Raw, quint8 Id, int P)
    {
        if (Id >= tAdd && Id <= tRange) {
            Stack.Binary(BinaryOperators[Id - tAdd]);
            return 0;
        }
        switch (Id) {
        case tExp: {
            if (FInArray)
                throw ETokenException(Raw); // an array formula never refers to another
            const QString inner = ArrayFormulaText(R.Word(P), R.Word(P + 2));
            Stack.PushPlain(u'{' + inner + u'}');
            FBraced = true;
            return 4;
        }
        case tTbl:
            Stack.PushPlain(
                u'{' + QStringLiteral("=TABLE(") + TableInputs(R.Word(P), R.Word(P + 2)) + QStringLiteral(")}"));
            FBraced = true;
            return 4;
        case tUplus: Stack.Prefix(u"+"); return 0;
        case tUminus: Stack.Prefix(u"-"); return 0;
        case tPercent: Stack.Percent(); return 0;
        case tParen: Stack.Paren(); return 0;
        case tMissArg: pushOperand(QStringView()); return 0;
        case tStr: {
            int size = 0;
            const QString text = R.String(false, P, size);
            Stack.BeginOperand();
            appendQuoted(Stack.Text(), text);
            return size;
        }
        case tAttr: return Attribute(P);
        case tSheet:
        case tEndSheet: return 0;
        case tErr: pushOperand(errorText(R.Byte(P))); return 1;
        case tBool: pushOperand(R.Byte(P) == 1 ? u"TRUE" : u"FALSE"); return 1;
        case tInt:
            Stack.BeginOperand();
            appendNumber(Stack.Text(), R.Word(P));
            return 2;
        case tNum: pushOperand(FormulaNumberText(R.Double(P))); return 8;
        case tArray:
            pushOperand(ArrayConstant());
            R.Need(P, 7);
            return 7;
        case tFunc: {
            const TFunctionEntry& f = FunctionEntry(R.Word(P));
            Stack.Call(f.Name, f.MaxArgCount, false);
            return 2;
        }
        case tFuncVar: {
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
            pushOperand(Cells.GetName(-1, int(R.Word(P)) - 1));
            R.Need(P, 4);
            return 4;
        case tRef:
        case tRefN: {
            quint16 row = R.Word(P), col = R.Word(P + 2);
            arrange(row, col);
            Stack.BeginOperand();
            appendCellReference(Stack.Text(), row, col);
            return 4;
        }
        case tArea:
        case tAreaN: {
            quint16 row1 = R.Word(P), row2 = R.Word(P + 2), col1 = R.Word(P + 4), col2 = R.Word(P + 6);
            arrange(row1, col1);
            arrange(row2, col2);
            Stack.BeginOperand();
            appendAreaReference(Stack.Text(), row1, row2, col1, col2);
            return 8;
        }
        case tMemArea:
        case tMemAreaN: {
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
            pushOperand(u"#REF!");
            return 4;
        case tAreaErr:
            R.Need(P, 8);
            pushOperand(u"#REF!");
            return 8;
        case tNameX: {
            R.Need(P, 6);
            const int sheetRef = R.Word(P);
            pushOperand(Cells.GetSheetName(sheetRef) + Cells.GetName(sheetRef, int(R.Word(P + 2)) - 1));
            return 6;
        }
        case tRef3d: {
            const QString prefix = Cells.GetSheetName(R.Word(P));
            quint16 row = R.Word(P + 2), col = R.Word(P + 4);
            arrange(row, col);
            Stack.BeginOperand();
            appendText(Stack.Text(), prefix);
            appendCellReference(Stack.Text(), row, col);
            return 6;
        }
        case tArea3d: {
            const QString prefix = Cells.GetSheetName(R.Word(P));
            quint16 row1 = R.Word(P + 2), row2 = R.Word(P + 4), col1 = R.Word(P + 6), col2 = R.Word(P + 8);
            arrange(row1, col1);
            arrange(row2, col2);
            Stack.BeginOperand();
            TTextBuffer& out = Stack.Text();
            appendText(out, prefix);
            appendCellReference(out, row1, col1);
            out.append(u':');
            appendCellReference(out, row2, col2);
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
        default: throw ETokenException(Raw);
        }
    }

    int Attribute(int P)
    {
        const quint8 flags = R.Byte(P);
        const quint16 value = R.Word(P + 1);
        if (flags & AttrChoose) {
            const int size = 3 + 2 * value + 2;
            R.Need(P, size);
            return size;
        }
        if (flags & AttrSum) {
            Stack.Call(FunctionEntry(4).Name, 1, false);
        } else if (flags & AttrSpace) {
            const int count = value >> 8;
            const int kind = value & 0xFF;
            if (kind <= 5)
                Stack.SetSpaces(kind / 2, QString(count, (kind % 2) ? QChar(13) : QChar(u' ')));
        }
        return 3;
    }

    QString ArrayConstant()
    {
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
        return TFormulaWriter(reader, Cells, true).Run(14);
    }

    QString TableInputs(int Row, int Col)
    {
        const TTableRecord& table = Cells.TableFormula(Row, Col);
        const TTokenReader reader(table.Data(), table.DataSize());
        TTextBuffer text;
        appendCellReference(text, reader.Word(8), reader.Word(10));
        text.append(u',');
        if (reader.Word(6) & 0x08)
            appendCellReference(text, reader.Word(12), reader.Word(14));
        return textOf(text);
    }

    const TTokenReader& R;
    TFormulaContext& Cells;
    bool FInArray;
    TOperandText Stack;
    int FExtra = 0;
    bool FBraced = false;
    bool FArrange = false;
    int FRow = 0, FCol = 0;
};

} // namespace

QString FormulaNumberText(double Value)
{
    if (Value == 0)
        return QStringLiteral("0");
    QString text = QString::number(Value, 'g', 15);
    const qsizetype e = text.indexOf(u'e');
    if (e < 0)
        return text;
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

QString SharedFormulaText(const quint8* Body, const quint8* PData, int aDataSize, TFormulaContext& Context)
{
    // The shared formula's body from its token length on, laid out as a
    // FORMULA body is from its offset 20.
    const TTokenReader reader(PData + 8, aDataSize - 8);
    TFormulaWriter writer(reader, Context, false);
    writer.ArrangeFor(GetWord(Body, 0), GetWord(Body, 2));
    return writer.Run(2);
}

} // namespace xls
