#pragma once

#include "tethering/TetheringInfo.h"

#include <QList>
#include <QString>

namespace tethering {

inline constexpr char kEndProfiles[] = "TetheringEndProfiles";

// The parameter of "TetheringBeginProfiles": one record per profile (seven
// fields joined by "|"), records ended by a line feed, then
// "TetheringEndProfiles".
QString encodeProfileList(const QList<TTetheringProfileInfo>& profiles);

// Reads such a parameter (already unescaped once). Records without exactly
// seven fields are skipped, as are empty connection entries and entries
// without three parts; `skipped` counts the records dropped.
QList<TTetheringProfileInfo> decodeProfileList(const QString& parameter, int* skipped = nullptr);

// The connections of a profile as "protocol,adapter,connection;" each.
QString encodeConnections(const QList<TTetheringConnection>& connections);

} // namespace tethering
