/*
 * Caches, per family name, the family the system resolves it to; once MaxFamilies names are
 * cached, new names get the fallback without resolving.
 */
#include "grid/ShownFontFamilies.h"

#include <QFont>
#include <QFontInfo>

namespace platform {

QString ShownFontFamilies::shown(const QString& family, const QString& fallback)
{
    if (const auto found = shown_.constFind(family); found != shown_.cend())
        return *found;
    if (shown_.size() >= MaxFamilies)
        return fallback;
    const QString resolved = QFontInfo(QFont(family)).family();
    shown_.insert(family, resolved);
    return resolved;
}

} // namespace platform
