/*
 * Reads the stored manager identifier from the INI file beside the program. When the stored value
 * is not a GUID, it makes a new one and writes it back through QSaveFile.
 */
#include "ClientIdentity.h"

#include "core/IniFile.h"
#include "tethering/ConnectionString.h"
#include "tethering/TetheringLog.h"

#include <QSaveFile>

QString persistentClientIdentifier(const QString& appPath)
{
    const QString path = appPath + QStringLiteral("ClientIdentifier.ini");
    const QString stored
        = platform::IniFile::load(path).value(QStringLiteral("Client"), QStringLiteral("ManagerIdentifier"));
    if (tethering::isGuid(stored))
        return stored;
    const QString fresh = tethering::newGuid();
    // QSaveFile replaces the file only on commit, so a failed write leaves any old file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)
        || file.write(QStringLiteral("[Client]\r\nManagerIdentifier=%1\r\n").arg(fresh).toLatin1()) < 0
        || !file.commit())
        qCWarning(lcTethering) << "Client identifier not kept:" << path << file.errorString();
    return fresh;
}
