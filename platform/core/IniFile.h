#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace platform {

// A read-only INI file: "[section]" lines and "key=value" lines.
//
// Sections and keys keep their file order; names are matched without regard
// to letter case, as the Windows profile functions match them. Key names and
// values are trimmed of surrounding blanks and otherwise returned exactly as
// stored (quotes are kept). Lines that are neither a section nor a key with
// "=" (comments, junk, keys before the first section) are skipped.
class IniFile {
public:
    struct Entry {
        QString key;
        QString value;
    };

    // A missing or unreadable file gives an empty INI file.
    static IniFile load(const QString& path);
    // The file's bytes: a byte-order mark selects UTF-8 or UTF-16, else Windows-1252.
    static IniFile parse(QByteArrayView bytes);
    static IniFile parseText(QStringView text);
    // The section names of a text in file order, as parseText finds them,
    // without reading their keys: a file of many sections costs one string
    // per section.
    static QStringList sectionNamesOfText(QStringView text);

    QStringList sectionNames() const;
    bool hasSection(const QString& section) const;
    // Key names of the first section of that name, in file order.
    QStringList keyNames(const QString& section) const;
    // The section's entries in file order (duplicates included).
    QList<Entry> entries(const QString& section) const;
    // The value of the first key of that name, or the default.
    QString value(const QString& section, const QString& key, const QString& defaultValue = {}) const;

private:
    struct Section {
        QString name;
        QList<Entry> entries;
    };
    const Section* find(const QString& section) const;

    QList<Section> sections_;
};

} // namespace platform
