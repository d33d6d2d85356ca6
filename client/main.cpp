#include "d_MainFormUnit.h"

#include "ui/DefaultHandler.h"
#include "ui/DialogService.h"
#include "ui/ScreenshotHook.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TClientSettings settings;
    QString notice;
    // A settings file that cannot be read is reported; the defaults stand.
    platform::runGuarded([&] { settings = TClientSettings::fromEnvironment(notice); });
    if (!notice.isEmpty())
        platform::DialogService::current().warning(notice);
    TfrmMain frmMain(settings);
    platform::installScreenshotHook(&frmMain);
    frmMain.show();
    return app.exec();
}
