#pragma once

// The operand stack of formula text: texts pushed and popped, plus the
// whitespace that space tokens leave pending for the next text.
//
// Kept for the reader's interface only: nothing in the reader uses it. The
// formula writer (UXlsFormulaParser.cpp) keeps its operands as spans of one
// text buffer, which spares a string per operand.

#include "base/XlsMessages.h"

#include <QString>
#include <vector>

namespace xls {

class TStringStack {
public:
    void Push(const QString& Text) { FList.push_back(Text); }
    // Both fail with "String Stack is empty" on an empty stack.
    QString Pop()
    {
        QString text = Peek();
        FList.pop_back();
        return text;
    }
    const QString& Peek() const
    {
        if (FList.empty())
            XlsRaise(msg::ErrStringStackEmpty);
        return FList.back();
    }
    int Count() const { return int(FList.size()); }

protected:
    std::vector<QString> FList;
};

class TFormulaStack : public TStringStack {
public:
    // Every push clears the pending whitespace: it belongs to the next text.
    void Push(const QString& Text)
    {
        TStringStack::Push(Text);
        FmSpaces.clear();
        FmPreSpaces.clear();
        FmPostSpaces.clear();
    }

    QString FmSpaces;     // before an operator or operand
    QString FmPreSpaces;  // before an opening parenthesis
    QString FmPostSpaces; // before a closing parenthesis
};

} // namespace xls
