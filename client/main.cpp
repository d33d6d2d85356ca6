#include "d_MainFormUnit.h"

#include "ui/ScreenshotHook.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TfrmMain frmMain(TClientSettings::fromEnvironment());
    platform::installScreenshotHook(&frmMain);
    frmMain.show();
    return app.exec();
}
