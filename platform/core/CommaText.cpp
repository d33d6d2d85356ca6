/*
 * Converts between a list of strings and one line of comma text. The writer quotes only the values
 * that need it and doubles the quotes inside them. The reader stops at the first NUL, lets commas
 * or runs of blanks separate values, reads quoted values and adds an empty value for a trailing
 * comma. The grid variant reads the same way and then turns each empty value into one blank.
 */
#include "core/CommaText.h"

namespace platform {

namespace {

constexpr QChar kQuote = u'"';
constexpr QChar kDelimiter = u',';

// Covers NUL and every character up to and including the space.
bool isBlankOrControl(QChar c) { return c.unicode() <= u' '; }

bool needsQuotes(const QString& value)
{
    for (QChar c : value) {
        if (c.unicode() == 0)
            return true; // a string scan stops here, so quote to keep the rest
        if (isBlankOrControl(c) || c == kQuote || c == kDelimiter)
            return true;
    }
    return false;
}

QString quoted(const QString& value)
{
    QString out;
    // Two extra characters are reserved for the enclosing quotes; doubled inner quotes may still
    // make the string grow.
    out.reserve(value.size() + 2);
    out += kQuote;
    for (QChar c : value) {
        out += c;
        // Example: the value a"b is written as "a""b".
        if (c == kQuote)
            out += kQuote;
    }
    out += kQuote;
    return out;
}

// NUL is left out so that skipping stops at the end of the text, where at() returns NUL.
bool isSkippable(QChar c) { return c.unicode() >= 1 && c.unicode() <= u' '; }

// Reads a quoted value starting at the opening quote; a doubled quote stands
// for one, and a missing closing quote takes the rest of the text.
QString readQuoted(QStringView text, qsizetype& pos)
{
    QString value;
    // Steps past the opening quote.
    ++pos;
    while (pos < text.size()) {
        QChar c = text[pos];
        if (c == kQuote) {
            // A quote followed by another quote is a literal quote; any other quote closes the
            // value and is consumed.
            if (pos + 1 < text.size() && text[pos + 1] == kQuote) {
                value += kQuote;
                pos += 2;
                continue;
            }
            ++pos;
            break;
        }
        value += c;
        ++pos;
    }
    return value;
}

} // namespace

QString toCommaText(const QStringList& values)
{
    // A single empty value would otherwise join to empty text, which reads back as no values at
    // all.
    if (values.size() == 1 && values.front().isEmpty())
        return QStringLiteral("\"\"");
    QString out;
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (i > 0)
            out += kDelimiter;
        out += needsQuotes(values[i]) ? quoted(values[i]) : values[i];
    }
    return out;
}

QStringList fromCommaText(QStringView text)
{
    QStringList values;
    qsizetype pos = 0;
    const qsizetype end = text.size();
    // A NUL ends the text as it would end a C string.
    qsizetype stop = text.indexOf(QChar(0));
    const qsizetype limit = stop < 0 ? end : stop;
    // Past the limit at() returns NUL, which every scanning loop treats as the end.
    auto at = [&](qsizetype p) { return p < limit ? text[p] : QChar(0); };

    while (isSkippable(at(pos)))
        ++pos;
    while (pos < limit) {
        if (at(pos) == kQuote) {
            // readQuoted gets the text cut at the limit, so a quoted value cannot run past a NUL.
            values << readQuoted(text.first(limit), pos);
        } else {
            qsizetype start = pos;
            // An unquoted value ends at a blank, a control character or a comma, so blanks alone
            // also separate values.
            while (pos < limit && at(pos).unicode() > u' ' && at(pos) != kDelimiter)
                ++pos;
            values << text.sliced(start, pos - start).toString();
        }
        while (isSkippable(at(pos)))
            ++pos;
        if (at(pos) == kDelimiter) {
            // Example: "a," gives ["a", ""]. For "a,,b" the second comma starts an empty unquoted
            // value instead, so it gives ["a", "", "b"].
            if (pos + 1 >= limit)
                values << QString();
            // Consumes the comma and any blanks after it.
            do {
                ++pos;
            } while (isSkippable(at(pos)));
        }
    }
    return values;
}

QStringList fromCommaTextForGrid(QStringView text)
{
    QStringList values = fromCommaText(text);
    // Example: ["a", ""] becomes ["a", " "].
    for (QString& v : values)
        if (v.isEmpty())
            v = QStringLiteral(" ");
    return values;
}

} // namespace platform
