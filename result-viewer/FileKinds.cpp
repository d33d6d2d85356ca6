/*
 * Holds the one table of file kinds the viewer opens and derives from it the open dialog's
 * filters, the side panel's list patterns, and the kind, loader and header handling for a file
 * name or a chosen filter. Table order is the dialog's order and decides which kind a name matches
 * first.
 */
#include "FileKinds.h"

#include "SheetLoaders.h"

#include <QDir>
#include <QFileInfo>
#include <array>

namespace tabrix {

namespace {

// Adding a kind of file is one line here.
const std::array<FileKind, 5>& table()
{
    // The "*.mrg" kind has no filter name, so the dialog skips it while the file list shows it;
    // "All Files" comes last and is not listed.
    static const std::array<FileKind, 5> kinds = {{
        {QStringLiteral("DDE Files"), {QStringLiteral("*.dde")}, true, HeaderRow::FileFirstLine, LoadDelimitedText},
        {QStringLiteral("CSV Files"), {QStringLiteral("*.csv")}, true, HeaderRow::ColumnLetters, LoadDelimitedText},
        {QStringLiteral("Excel Files"), {QStringLiteral("*.xls")}, true, HeaderRow::ColumnLetters, ImportWorkbook},
        {QString(), {QStringLiteral("*.mrg")}, true, HeaderRow::ColumnLetters, LoadDelimitedText},
        {QStringLiteral("All Files"), {QStringLiteral("*")}, false, HeaderRow::ColumnLetters, LoadDelimitedText},
    }};
    return kinds;
}

} // namespace

QString FileKind::filter() const { return filterName + QStringLiteral(" (") + patterns.join(u' ') + u')'; }

bool FileKind::matches(const QString& fileName) const { return QDir::match(patterns, QFileInfo(fileName).fileName()); }

std::span<const FileKind> FileKinds() { return table(); }

const FileKind& FileKindOfExtension(const QString& fileName)
{
    for (const FileKind& kind : table())
        if (kind.matches(fileName))
            return kind;
    // Reached only when no pattern matched; the last kind, "All Files", reads the file as
    // delimited text.
    return table().back();
}

QStringList OpenFilters()
{
    QStringList filters;
    for (const FileKind& kind : table())
        if (!kind.filterName.isEmpty())
            filters << kind.filter();
    return filters;
}

const FileKind* KindOfOpenFilter(const QString& filter)
{
    for (const FileKind& kind : table())
        if (!kind.filterName.isEmpty() && kind.filter() == filter)
            return &kind;
    return nullptr;
}

QStringList FileListPatterns()
{
    QStringList patterns;
    for (const FileKind& kind : table())
        if (kind.listed)
            patterns << kind.patterns;
    return patterns;
}

} // namespace tabrix
