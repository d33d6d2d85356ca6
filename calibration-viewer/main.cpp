/*
 * Starts the Qt application, installs the information and question dialogs, and opens the main
 * window with the user's arguments and the program folder.
 */
#include "InformationQuestion.h"
#include "MainQuorbiter.h"
#include "core/ProgramFolder.h"
#include "ui/ScreenshotHook.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Calibration Viewer"));

    platform::DialogService::install(std::make_shared<quorbit::InformationQuestionDialogs>());

    QStringList arguments = QApplication::arguments();
    // The first argument is the program itself, not a user argument.
    arguments.removeFirst();
    quorbit::TfrmQuorbiter window(arguments, platform::programFolder());
    window.show();
    platform::installScreenshotHook(&window);
    return application.exec();
}
