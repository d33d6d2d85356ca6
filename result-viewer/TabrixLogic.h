#pragma once

#include <QString>
#include <QStringList>

// The viewer's decisions that need no window.
namespace tabrix {

// The letter header a fixed-row cell gets: <p align="center">A</p>.
QString ColumnHeaderCell(int column);

// The name a sheet takes from the file opened into it: the file's name with
// its extension, without the folder.
QString SheetNameOfFile(const QString& fileName);

// The name of a sheet added to a workbook of `sheetCount` sheets: "Sheet"
// and the next number, without a blank ("Sheet2").
QString NewSheetName(int sheetCount);

// What the first instance takes from its command line.
struct CommandLine {
    QString fileToOpen; // the last argument that is a drive-letter path
    int beeps = 0;      // one per "open"
    bool exit = false;  // "exit" anywhere
};
CommandLine ParseCommandLine(const QStringList& arguments); // arguments[0] is the program

// The paths in a handed-over text: its lines that have at least 4 characters
// and are a drive-letter path or a UNC path, in order.
QStringList HandedOverPaths(const QString& text);

// Refuses, before anything reads it, a path that names something other than
// a regular file: a folder, a pipe, a device or a socket (reading a pipe
// would wait for a writer for ever). Throws platform::Exception with a
// message that names the path. A path that names nothing is left to the
// reader, whose message says so.
void RefuseIfNotRegularFile(const QString& fileName);

// What the user is shown when a file fails to open: the reader's message,
// then the file's path on a line of its own (the message alone when it
// names the path already).
QString OpenFailureMessage(const QString& message, const QString& fileName);

} // namespace tabrix
