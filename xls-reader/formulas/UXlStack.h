#pragma once

// The operand stack of the formula text writer: texts pushed and popped,
// plus the whitespace that space tokens leave pending for the next text.

#include <QString>
#include <vector>

namespace xls {

class TStringStack {
public:
    void Push(const QString& Text) { FList.push_back(Text); }
    // Both fail with "String Stack is empty" on an empty stack.
    QString Pop();
    const QString& Peek() const;
    int Count() const { return int(FList.size()); }

protected:
    std::vector<QString> FList;
};

class TFormulaStack : public TStringStack {
public:
    // Every push clears the pending whitespace: it belongs to the next text.
    void Push(const QString& Text);

    QString FmSpaces;     // before an operator or operand
    QString FmPreSpaces;  // before an opening parenthesis
    QString FmPostSpaces; // before a closing parenthesis
};

} // namespace xls
