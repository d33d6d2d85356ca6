/*
 * Holds the bodies of the formula text stacks: popping or peeking an empty stack raises, and a
 * formula push discards any pending space tokens.
 */
#include "formulas/UXlStack.h"

#include "base/XlsMessages.h"

namespace xls {

QString TStringStack::Pop()
{
    if (FList.empty())
        XlsRaise(msg::ErrStringStackEmpty);
    // The top text is moved out before pop_back, so it is not copied.
    QString text = std::move(FList.back());
    FList.pop_back();
    return text;
}

const QString& TStringStack::Peek() const
{
    if (FList.empty())
        XlsRaise(msg::ErrStringStackEmpty);
    return FList.back();
}

void TFormulaStack::Push(const QString& Text)
{
    TStringStack::Push(Text);
    FmSpaces.clear();
    FmPreSpaces.clear();
    FmPostSpaces.clear();
}

} // namespace xls
