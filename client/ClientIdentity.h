#pragma once

#include <QString>

// The client's tethering manager identifier, kept across runs in the file
// "ClientIdentifier.ini" beside the program ([Client] ManagerIdentifier), so
// that a server that remembers pairings knows the client again. A missing or
// invalid entry is replaced by a fresh identifier, which is written there;
// when the file cannot be written the fresh identifier serves this run only.
QString persistentClientIdentifier(const QString& appPath);
