/*
 * Filters discovered tethering managers down to those of the server, and compares a name to the
 * server name while ignoring only ASCII letter case.
 */
#include "ServerList.h"

namespace {

QChar asciiUpper(QChar c)
{
    // Only a to z are raised; other letters, accented ones included, must match exactly.
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ? QChar(c.unicode() - 'a' + 'A') : c;
}

} // namespace

QStringList serverEntries(const QList<tethering::TTetheringManagerInfo>& managers, const QString& serverManagerName)
{
    QStringList entries;
    for (const tethering::TTetheringManagerInfo& manager : managers)
        if (manager.ManagerName == serverManagerName)
            entries << manager.ManagerText;
    return entries;
}

bool isServerManagerName(const QString& name, const QString& serverManagerName)
{
    if (name.size() != serverManagerName.size())
        return false;
    for (qsizetype i = 0; i < name.size(); ++i)
        if (asciiUpper(name[i]) != asciiUpper(serverManagerName[i]))
            return false;
    return true;
}
