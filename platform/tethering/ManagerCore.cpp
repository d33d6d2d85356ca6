#include "tethering/ManagerCore.h"

#include "tethering/ConnectionString.h"

namespace tethering {

ManagerCore::ManagerCore(TTetheringManager* o, const TetheringSettings& s)
    : owner(o), settings(s), identifier(newGuid()), name(QStringLiteral("TetheringManager1")),
      text(QStringLiteral("TetheringManager1"))
{
}

ManagerCore::~ManagerCore() = default;

} // namespace tethering
