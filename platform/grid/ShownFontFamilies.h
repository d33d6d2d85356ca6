#pragma once

#include <QHash>
#include <QString>

namespace platform {

// The family a cell's font shows in: the system's font that a family name
// resolves to, looked up once per name, for up to MaxFamilies names; names
// past those show in the fallback family given. Resolving a family name
// costs the system far more than drawing or measuring text in the font it
// resolves to, and a workbook may name a family of its own in every cell.
class ShownFontFamilies {
public:
    static constexpr int MaxFamilies = 256;

    QString shown(const QString& family, const QString& fallback);
    void clear() { shown_.clear(); }

private:
    QHash<QString, QString> shown_;
};

} // namespace platform
