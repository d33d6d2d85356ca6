/*
 * Entry point: gives its arguments to an already running instance of the same executable and ends
 * with 0 if one takes them; otherwise builds the main window with the arguments, the program
 * folder and the socket on which it will take later hand-overs, and runs the event loop.
 */
#include "UnitTabrix.h"

#include "core/ProgramFolder.h"
#include "instance/InstanceName.h"
#include "instance/SingleInstance.h"
#include "ui/ScreenshotHook.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // A running instance of this executable takes the arguments; this one
    // ends before any window exists.
    if (platform::HandOverToRunningInstance(QStringLiteral("TfrmTabrix"), arguments))
        return 0;

    QApplication app(argc, argv);
    tabrix::TabrixStart start;
    start.arguments = arguments;
    start.exePath = platform::programFolder();
    // The instance name comes from the executable's path, so a copy in another folder gets a
    // socket of its own.
    start.handOverSocketPath = platform::handOverSocketPath(
        platform::instanceNameForPath(platform::currentExecutablePath()), QStringLiteral("TfrmTabrix"));
    tabrix::TfrmTabrix frmTabrix(start);
    frmTabrix.show();
    platform::installScreenshotHook(&frmTabrix);
    return app.exec();
}
