#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// One table row as one line of text, as a string list's comma text.
//
// Writing: values are joined by commas; a value holding a blank, a control
// character, a comma or a double quote is enclosed in double quotes with its
// inner quotes doubled. A list of one empty value is written as "".
QString toCommaText(const QStringList& values);

// Reading: commas or blanks separate values; a value may be quoted, with
// doubled quotes standing for one. Leading blanks and control characters
// before a value are skipped; a trailing comma adds an empty value.
QStringList fromCommaText(QStringView text);

// The same, as the values are put into grid cells: an empty value becomes one
// blank, so that the cell counts as filled.
QStringList fromCommaTextForGrid(QStringView text);

} // namespace platform
