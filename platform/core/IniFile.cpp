/*
 * Reads INI text into an ordered list of sections, each holding an ordered list of key and value
 * entries, and answers lookups on it. load and parse both end in parseText, which drives
 * forEachLine and sectionHeader. sectionNamesOfText uses the same two helpers, so it sees exactly
 * the sections parseText would create. Every lookup goes through find, which returns the first
 * section whose name matches ignoring case.
 */
#include "core/IniFile.h"
#include "core/TextCodec.h"

#include <QFile>
#include <QFileInfo>

namespace platform {

namespace {

bool isBlank(QChar c) { return c == u' ' || c == u'\t'; }

QStringView trimmedBlanks(QStringView s)
{
    qsizetype begin = 0, end = s.size();
    while (begin < end && isBlank(s[begin]))
        ++begin;
    while (end > begin && isBlank(s[end - 1]))
        --end;
    return s.sliced(begin, end - begin);
}

} // namespace

IniFile IniFile::load(const QString& path)
{
    QFileInfo info(path);
    // A directory or a missing path gives an empty file without any attempt to open it.
    if (!info.isFile())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return parse(file.readAll());
}

IniFile IniFile::parse(QByteArrayView bytes) { return parseText(decodeText(bytes)); }

namespace {

// Calls `line` for each line of the text, trimmed of blanks; lines end at
// CR LF, LF or CR.
template <typename LineHandler> void forEachLine(QStringView text, LineHandler line)
{
    qsizetype pos = 0;
    while (pos < text.size()) {
        qsizetype eol = pos;
        while (eol < text.size() && text[eol] != u'\n' && text[eol] != u'\r')
            ++eol;
        const QStringView trimmed = trimmedBlanks(text.sliced(pos, eol - pos));
        // A CR followed by an LF is one break. The last line needs no break, and a break at the
        // very end adds no empty line.
        pos = eol;
        if (pos < text.size() && text[pos] == u'\r')
            ++pos;
        if (pos < text.size() && text[pos] == u'\n')
            ++pos;
        line(trimmed);
    }
}

// The name a trimmed line gives its section: a line that starts with '['
// and holds a ']' (the last one closes the name). False for any other line.
bool sectionHeader(QStringView line, QStringView& name)
{
    if (line.isEmpty() || line.front() != u'[')
        return false;
    // Using the last ']' makes "[a]b]" name the section "a]b". Text after it is ignored, and "[]"
    // gives an empty name.
    const qsizetype close = line.lastIndexOf(u']');
    if (close < 0)
        return false; // an unterminated section header is a bad line
    name = trimmedBlanks(line.sliced(1, close - 1));
    return true;
}

} // namespace

IniFile IniFile::parseText(QStringView text)
{
    IniFile ini;
    Section* current = nullptr;
    forEachLine(text, [&](QStringView line) {
        if (line.isEmpty() || line.front() == u';')
            return;
        QStringView name;
        if (sectionHeader(line, name)) {
            ini.sections_.append(Section{name.toString(), {}});
            // current is refreshed after each append, because appending may move the list's
            // elements and an older pointer would then dangle.
            current = &ini.sections_.back();
            return;
        }
        // A '[' line without ']' is skipped and never read as a key, even when it holds '='.
        if (line.front() == u'[')
            return;
        const qsizetype equals = line.indexOf(u'=');
        // Keys before the first section, lines with no '=' and lines starting with '=' are
        // dropped.
        if (!current || equals <= 0)
            return;
        const QStringView key = trimmedBlanks(line.first(equals));
        if (key.isEmpty())
            return;
        // Splitting at the first '=' lets the value hold further '=' characters.
        current->entries.append(Entry{key.toString(), trimmedBlanks(line.sliced(equals + 1)).toString()});
    });
    return ini;
}

QStringList IniFile::sectionNamesOfText(QStringView text)
{
    // Counted first, so that the list takes no more room than its names.
    qsizetype count = 0;
    QStringView name;
    // The bool adds 0 or 1 per line.
    forEachLine(text, [&](QStringView line) { count += sectionHeader(line, name); });
    QStringList names;
    names.reserve(count);
    forEachLine(text, [&](QStringView line) {
        if (sectionHeader(line, name))
            names.append(name.toString());
    });
    return names;
}

QStringList IniFile::sectionNames() const
{
    QStringList names;
    names.reserve(sections_.size());
    for (const Section& s : sections_)
        names << s.name;
    return names;
}

const IniFile::Section* IniFile::find(const QString& section) const
{
    // With duplicate section names only the first is found, so later sections of that name are
    // unreachable here, though sectionNames lists each.
    for (const Section& s : sections_)
        if (s.name.compare(section, Qt::CaseInsensitive) == 0)
            return &s;
    return nullptr;
}

bool IniFile::hasSection(const QString& section) const { return find(section) != nullptr; }

QStringList IniFile::keyNames(const QString& section) const
{
    QStringList names;
    if (const Section* s = find(section))
        for (const Entry& e : s->entries)
            names << e.key;
    return names;
}

QList<IniFile::Entry> IniFile::entries(const QString& section) const
{
    const Section* s = find(section);
    return s ? s->entries : QList<Entry>{};
}

QString IniFile::value(const QString& section, const QString& key, const QString& defaultValue) const
{
    if (const Section* s = find(section))
        for (const Entry& e : s->entries)
            if (e.key.compare(key, Qt::CaseInsensitive) == 0)
                return e.value;
    return defaultValue;
}

} // namespace platform
