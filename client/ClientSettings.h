#pragma once

#include <QString>

// How the client is started. The defaults are the normal start; tests give
// their own folder, and the demonstration run asks to connect by itself.
struct TClientSettings {
    // Folder of the executable with a trailing '/'; empty: the program folder.
    QString AppPath;
    // Demonstration only: once discovery lists a server, pick the first one
    // and press Connect. Normally the user does both.
    bool ConnectFirstServer = false;

    // The normal start, with the demonstration switch read from the
    // environment variable FARLINK_DEMO_CONNECT=1.
    static TClientSettings fromEnvironment();
};
