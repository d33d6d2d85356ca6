#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>

// The instrument tables on the wire: comma-text rows, one a line, the header
// row first, each line ended by CR LF.

// Splits a text into lines: CR LF, CR or LF end a line; a line break at the
// very end adds no empty line. At most `maxLines` lines are taken (-1: all).
QStringList splitTableLines(QStringView text, qsizetype maxLines = -1);

// Decodes a table stream: a byte-order mark selects its encoding, else it is
// in the ANSI code page (Windows-1252).
QString decodeTableStream(const QByteArray& bytes);

// Reads a table stream line by line as splitTableLines(decodeTableStream())
// splits it, decoding only the lines it hands on: `take` gets each line in
// turn and returns false to stop. No copy of the whole stream is made, so a
// long stream costs little more than its own bytes. A line longer than
// `maxLineBytes` ends the reading with platform::Exception.
void readTableLines(
    QByteArrayView stream, qsizetype maxLineBytes, const std::function<bool(const QString& line)>& take);

// Joins lines into a table text, each line ended by CR LF.
QString joinTableLines(const QStringList& lines);

// How a table stream is encoded: the ANSI code page without a byte-order
// mark, or UTF-8 with a mark (for texts the code page cannot hold).
enum class TTableEncoding { Ansi, Utf8WithMark };

// The lines as a table stream; no lines give no bytes.
QByteArray encodeTableLines(const QStringList& lines, TTableEncoding encoding);
