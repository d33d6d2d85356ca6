#pragma once

#include "tethering/ExchangeConstants.h"
#include "tethering/TetheringSettings.h"

#include <QString>

// How the client is started. The defaults are the normal start; tests give
// their own folder and ports, and the demonstration run asks to connect by
// itself.
struct TClientSettings {
    // Folder of the executable with a trailing '/'; empty: the program folder.
    QString AppPath;
    // Folder of the dock layout files with a trailing '/'; empty: the
    // working folder.
    QString LayoutFolder;
    // Ports, discovery targets, timeouts and limits of the tethering layer.
    tethering::TetheringSettings Tethering;
    // The names and pass phrase shared with the instrument server.
    tethering::ExchangeConstants Exchange = tethering::ExchangeConstants::defaults();
    // Demonstration only: once discovery lists a server, pick the first one
    // and press Connect. Normally the user does both.
    bool ConnectFirstServer = false;

    // The normal start: the tethering settings file beside the program when
    // there is one, and the demonstration switch from the environment
    // variable FARLINK_DEMO_CONNECT=1.
    static TClientSettings fromEnvironment(QString& notice);
    // The settings of a tethering settings file. When its tethering values
    // cannot be used, `notice` tells which, in which file, and that the
    // default tethering settings are used instead; otherwise it is empty.
    static TClientSettings fromFile(const QString& path, QString& notice);
};
