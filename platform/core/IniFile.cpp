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
    if (!info.isFile())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return parse(file.readAll());
}

IniFile IniFile::parse(QByteArrayView bytes) { return parseText(decodeText(bytes)); }

IniFile IniFile::parseText(QStringView text)
{
    IniFile ini;
    Section* current = nullptr;
    qsizetype pos = 0;
    while (pos < text.size()) {
        qsizetype eol = pos;
        while (eol < text.size() && text[eol] != u'\n' && text[eol] != u'\r')
            ++eol;
        QStringView line = trimmedBlanks(text.sliced(pos, eol - pos));
        pos = eol;
        if (pos < text.size() && text[pos] == u'\r')
            ++pos;
        if (pos < text.size() && text[pos] == u'\n')
            ++pos;

        if (line.isEmpty() || line.front() == u';')
            continue;
        if (line.front() == u'[') {
            qsizetype close = line.lastIndexOf(u']');
            if (close < 0)
                continue; // an unterminated section header is a bad line
            ini.sections_.append(Section{trimmedBlanks(line.sliced(1, close - 1)).toString(), {}});
            current = &ini.sections_.back();
            continue;
        }
        qsizetype equals = line.indexOf(u'=');
        if (!current || equals <= 0)
            continue;
        QStringView key = trimmedBlanks(line.first(equals));
        if (key.isEmpty())
            continue;
        current->entries.append(Entry{key.toString(), trimmedBlanks(line.sliced(equals + 1)).toString()});
    }
    return ini;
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
