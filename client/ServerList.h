#pragma once

#include "tethering/TetheringInfo.h"

#include <QList>
#include <QString>
#include <QStringList>

// The texts the server list shows: the ManagerText of every discovered
// manager whose ManagerName is the server manager name, letter case
// included, in discovery order (a text may appear twice).
QStringList serverEntries(const QList<tethering::TTetheringManagerInfo>& managers, const QString& serverManagerName);

// The connection gate's test: the name is the server manager name when the
// case of ASCII letters is ignored.
bool isServerManagerName(const QString& name, const QString& serverManagerName);
