/*
 * Starts an external program detached, with its parameter string split into separate arguments,
 * and opens documents with the desktop's handler.
 */
#include "ExecuteProgram.h"

#include "core/Exception.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace {

constexpr int FileNotFound = 2;

} // namespace

// Splits on unquoted spaces and tabs; quotes group text and are dropped. Example: a "b c" d""e
// gives a, b c and de, and "" alone gives one empty argument.
QStringList SplitParameters(const QString& parameters)
{
    QStringList arguments;
    QString current;
    bool inArgument = false;
    bool quoted = false;
    for (qsizetype i = 0; i < parameters.size(); ++i) {
        const QChar c = parameters[i];
        if (c == u'"') {
            inArgument = true;
            // Inside quotes, a doubled quote yields one literal quote: "x""y" gives x"y.
            if (quoted && i + 1 < parameters.size() && parameters[i + 1] == u'"') {
                current += u'"';
                ++i;
            } else {
                quoted = !quoted;
            }
        } else if (!quoted && (c == u' ' || c == u'\t')) {
            if (inArgument)
                arguments << current;
            current.clear();
            inArgument = false;
        } else {
            current += c;
            inArgument = true;
        }
    }
    if (inArgument)
        arguments << current;
    return arguments;
}

void ExecuteProgram(const QString& fileName, const QString& parameters, const TLogLine& log)
{
    log(fileName);
    log(parameters);
    // Both lines are logged first; a missing program then ends the call without an error.
    if (!QFileInfo::exists(fileName))
        return;
    QProcess process;
    process.setProgram(fileName);
    process.setArguments(SplitParameters(parameters));
    process.setStandardInputFile(QProcess::nullDevice());
    // A failed start throws only if the file is also missing by then, with the FileNotFound code
    // 2.
    if (!process.startDetached() && !QFileInfo::exists(fileName))
        throw platform::Exception(QStringLiteral("Error executing program. Error Code:%1").arg(FileNotFound));
}

void OpenDocument(const QString& path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }
