#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QStringView>
#include <functional>

namespace platform {

// Writes a program's own sections into an INI file's bytes and leaves every
// other byte as it was: the sections that `owned` names are replaced by
// `sections` (whole sections, lines ended by CR LF) where the first of them
// stood, or appended at the end when there is none. The result keeps the
// file's encoding and byte-order mark (Windows-1252 without a mark), so that
// sections of others survive any number of writes unchanged.
QByteArray replaceIniSections(
    QByteArrayView file, const std::function<bool(QStringView name)>& owned, QStringView sections);

} // namespace platform
