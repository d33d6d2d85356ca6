#pragma once

#include "SheetLoad.h"

#include <QString>
#include <QStringList>
#include <span>

namespace tabrix {

// What the header row shows after a file opens while a kind is the open
// dialog's filter.
enum class HeaderRow {
    FileFirstLine, // the file's first line (a workbook's first row) becomes the header
    ColumnLetters, // the header shows A, B, C...; the first line stays a row
};

// One kind of file the viewer opens.
struct FileKind {
    QString filterName;   // as the open dialog offers it; empty: not offered there
    QStringList patterns; // the names of its files ("*.dde"); "*" takes any file
    bool listed;          // shown in the side panel's file list
    HeaderRow header;     // while it is the open dialog's filter
    SheetLoader loader;

    // "DDE Files (*.dde)".
    QString filter() const;
    // Whether the file's name (not its folder) matches a pattern, in any
    // letter case.
    bool matches(const QString& fileName) const;
};

// The kinds in the open dialog's order; the first is its filter at start.
std::span<const FileKind> FileKinds();

// The kind whose pattern the file's name matches first; a name that matches
// none is read as delimited text like an "All Files" pick.
const FileKind& FileKindOfExtension(const QString& fileName);

// The open dialog's filters, in order, and the kind of one of them (nullptr
// for a filter not in the table).
QStringList OpenFilters();
const FileKind* KindOfOpenFilter(const QString& filter);

// The name patterns of the side panel's file list.
QStringList FileListPatterns();

} // namespace tabrix
