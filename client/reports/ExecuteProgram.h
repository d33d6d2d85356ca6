#pragma once

#include <QString>
#include <QStringList>
#include <functional>

using TLogLine = std::function<void(const QString&)>;

// Splits a parameter string into arguments as a program's command line is
// split: blanks separate arguments outside double quotes, double quotes group
// and are removed, a doubled quote inside quotes stands for one quote.
QStringList SplitParameters(const QString& parameters);

// Logs the program and its parameters as two lines; when the program file
// exists, starts it as a detached process with the split parameters (no
// shell), in the client's working folder. A program that vanished before it
// could start raises "Error executing program. Error Code:2"; any other
// failure to start is ignored, as the caller expects.
void ExecuteProgram(const QString& fileName, const QString& parameters, const TLogLine& log);

// Opens a document with the desktop's default program; the result is ignored.
void OpenDocument(const QString& path);
