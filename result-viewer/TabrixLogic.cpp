/*
 * Makes the viewer's text and path decisions: header cell text, sheet names, the reading of the
 * command line and of a handed-over text, the refusal of paths that are not regular files, and the
 * wording of open failures. Each function works only on its arguments and, for
 * RefuseIfNotRegularFile, the file system; none keeps state.
 */
#include "TabrixLogic.h"

#include "core/Exception.h"
#include "core/ProgramFolder.h"
#include "text/UXlMessages.h"

#include <QFileInfo>

namespace tabrix {

QString ColumnHeaderCell(int column)
{
    return QStringLiteral("<p align=\"center\">") + xls::ColumnLetters(column) + QStringLiteral("</p>");
}

QString SheetNameOfFile(const QString& fileName) { return QFileInfo(fileName).fileName(); }

QString NewSheetName(int sheetCount) { return QStringLiteral("Sheet") + QString::number(sheetCount + 1); }

CommandLine ParseCommandLine(const QStringList& arguments)
{
    CommandLine line;
    // Starts at 1 to pass over the program; words match in any case ("Open", "EXIT"), and a later
    // drive-letter path replaces an earlier one.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        const QString word = argument.toLower();
        if (word == u"open")
            ++line.beeps;
        else if (word == u"exit")
            line.exit = true;
        else if (platform::isDriveLetterPath(argument))
            line.fileToOpen = argument;
    }
    return line;
}

QStringList HandedOverPaths(const QString& text)
{
    QStringList paths;
    qsizetype start = 0;
    // Runs one step past the end so that a last line with no break after it is still taken; both
    // '\n' and '\r' end a line.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != u'\n' && text[i] != u'\r')
            continue;
        if (i == text.size() && start == i)
            break; // a final line break adds no empty line
        const QString line = text.mid(start, i - start);
        if (line.size() >= 4 && (platform::isDriveLetterPath(line) || platform::isUncPath(line)))
            paths << line;
        // A "\r\n" pair counts as one break, so "C:\a.csv\r\nD:\b.txt" gives two paths; without
        // the skip the empty text between '\r' and '\n' would be a line, which the length check
        // drops.
        if (i + 1 < text.size() && text[i] == u'\r' && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    return paths;
}

void RefuseIfNotRegularFile(const QString& fileName)
{
    const QFileInfo info(fileName);
    if (!info.exists() || info.isFile())
        return;
    // Only something that exists and is not a file gets here, so a path that names nothing is left
    // to the reader.
    if (info.isDir())
        throw platform::Exception(QStringLiteral("Cannot open \"%1\": it is a folder, not a file.").arg(fileName));
    throw platform::Exception(
        QStringLiteral("Cannot open \"%1\": it is not a regular file (a pipe, a device or a socket).").arg(fileName));
}

QString OpenFailureMessage(const QString& message, const QString& fileName)
{
    // The messages of RefuseIfNotRegularFile already contain the path and come back unchanged; an
    // empty file name adds nothing.
    if (fileName.isEmpty() || message.contains(fileName))
        return message;
    return message + u'\n' + fileName;
}

} // namespace tabrix
