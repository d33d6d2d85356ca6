#pragma once

#include <QByteArrayView>
#include <QLoggingCategory>
#include <QString>
#include <QStringView>

// The tethering layer's log ("suite.tethering"): dropped and malformed input,
// links that end, handler failures. Secrets never go into it.
Q_DECLARE_LOGGING_CATEGORY(lcTethering)

namespace tethering {

// How much of a text a peer chose a log line shows.
inline constexpr qsizetype kPeerTextChars = 200;

// A text a peer chose (a manager or profile text, a command, a resource
// name or value), as every log line shows it: its first kPeerTextChars
// characters, the rest replaced by a note of the whole length, and control
// characters (line breaks among them) shown as "?". However long the text,
// the line stays short, and a peer cannot begin a line of its own.
QString peerText(QStringView text);
// Bytes a peer sent that are not (yet) text, read as Latin-1.
QString peerText(QByteArrayView bytes);

} // namespace tethering
