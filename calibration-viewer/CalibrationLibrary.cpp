#include "CalibrationLibrary.h"

#include "core/TextCodec.h"

#include <QFile>
#include <QFileInfo>

#include <optional>

namespace quorbit {

bool isPointRowKey(const QString& key)
{
    return key != kKeyUnit && key != kKeyMode && key != kKeyFitType && key != kKeyReslope && key != kKeyPassed
        && key != kKeyIndex;
}

QString LibrarySection::keyNamesText() const
{
    QStringList names;
    names.reserve(entries.size());
    for (const platform::IniFile::Entry& entry : entries)
        names << entry.key;
    return names.join(QStringLiteral("\r\n"));
}

LibraryLayout LibrarySection::initialLayout() const
{
    return keyNamesText().contains(kKeyMode) ? LibraryLayout::Intermediate : LibraryLayout::Old;
}

bool LibrarySection::mentionsPassed() const { return keyNamesText().contains(kKeyPassed); }

namespace {

// The library's text, read as the result viewer reads a text file: UTF-8 when
// its bytes are, else Windows-1252 (a byte-order mark decides first). A
// missing or unreadable file has no text.
std::optional<QString> libraryText(const QString& libraryPath)
{
    if (libraryPath.isEmpty() || !QFileInfo(libraryPath).isFile())
        return std::nullopt;
    QFile file(libraryPath);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return platform::decodeTextFile(file.readAll());
}

// The file's text cut at its section header lines: one piece per section,
// its header line first. A header is what the INI reader takes for one: a
// line that, blanks and tabs aside, starts with '[' and holds a ']'.
QList<QStringView> sectionTexts(QStringView text)
{
    QList<QStringView> pieces;
    qsizetype start = -1;
    qsizetype pos = 0;
    while (pos < text.size()) {
        qsizetype eol = pos;
        while (eol < text.size() && text[eol] != u'\n' && text[eol] != u'\r')
            ++eol;
        QStringView line = text.sliced(pos, eol - pos);
        while (!line.isEmpty() && (line.front() == u' ' || line.front() == u'\t'))
            line = line.sliced(1);
        if (line.startsWith(u'[') && line.contains(u']')) {
            if (start >= 0)
                pieces.append(text.sliced(start, pos - start));
            start = pos;
        }
        pos = eol + 1;
    }
    if (start >= 0)
        pieces.append(text.sliced(start));
    return pieces;
}

} // namespace

QStringList readRunTitles(const QString& libraryPath)
{
    const std::optional<QString> text = libraryText(libraryPath);
    return text ? platform::IniFile::sectionNamesOfText(*text) : QStringList();
}

LibrarySection readRun(const QString& libraryPath, const QString& runTitle, qsizetype position)
{
    const std::optional<QString> read = libraryText(libraryPath);
    if (!read)
        return {};
    const QString& text = *read;
    const QList<QStringView> pieces = sectionTexts(text);
    if (position >= 0 && position < pieces.size()) {
        const platform::IniFile section = platform::IniFile::parseText(pieces[position]);
        if (section.hasSection(runTitle))
            return LibrarySection{section.entries(runTitle)};
    }
    return LibrarySection{platform::IniFile::parseText(text).entries(runTitle)};
}

} // namespace quorbit
