/*
 * Builds OfficeSettings from per-user defaults and one INI section: the three string keys replace
 * their defaults when present, each timeout key must parse as a positive integer, and the
 * resulting pipe name must be a plain name. Any refused value throws platform::Exception naming
 * the key, the section and the text.
 */
#include "OfficeSettings.h"

#include "core/Exception.h"
#include "core/IniFile.h"

#include <QDir>
#include <QRegularExpression>
#include <QStandardPaths>
#include <unistd.h>

namespace tabrix {

QString OfficeSettings::defaultPipeName() { return QStringLiteral("suite_office_%1").arg(::getuid()); }

QString OfficeSettings::defaultProfileFolder()
{
    // With no cache location the temporary folder is used instead, so the profile folder is never
    // left relative.
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (base.isEmpty())
        base = QDir::tempPath();
    // With cache "/home/u/.cache" and user id 1000 this gives
    // "/home/u/.cache/suite-office/profile-1000".
    return base + QStringLiteral("/suite-office/profile-%1").arg(::getuid());
}

namespace {

// An absent or empty key keeps the fallback; "soon", "-1" and "0" all throw, since only values
// above zero pass.
int positiveMs(const platform::IniFile& ini, const QString& section, const QString& key, int fallback)
{
    const QString text = ini.value(section, key);
    if (text.isEmpty())
        return fallback;
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value <= 0)
        throw platform::Exception(QStringLiteral("Invalid value for %1 in [%2]: \"%3\"").arg(key, section, text));
    return value;
}

} // namespace

OfficeSettings OfficeSettings::load(const platform::IniFile& ini, const QString& section)
{
    OfficeSettings settings;
    settings.program = ini.value(section, QStringLiteral("Program"), settings.program);
    settings.pipeName = ini.value(section, QStringLiteral("PipeName"), settings.pipeName);
    settings.profileFolder = ini.value(section, QStringLiteral("ProfileFolder"), settings.profileFolder);
    settings.startTimeoutMs = positiveMs(ini, section, QStringLiteral("StartTimeoutMs"), settings.startTimeoutMs);
    settings.quitTimeoutMs = positiveMs(ini, section, QStringLiteral("QuitTimeoutMs"), settings.quitTimeoutMs);
    settings.callTimeoutMs = positiveMs(ini, section, QStringLiteral("CallTimeoutMs"), settings.callTimeoutMs);
    // The pipe name goes into the office's connection string: only plain
    // name characters, so that it cannot add parts of its own.
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z0-9_.-]{1,100}$"));
    // Checked after the overrides, so the default and a name from the file both pass through it;
    // "x;urp;Other" and "a,host=b" fail on ';' and ',', and the length must be 1 to 100
    // characters.
    if (!plainName.match(settings.pipeName).hasMatch())
        throw platform::Exception(
            QStringLiteral("Invalid value for PipeName in [%1]: \"%2\"").arg(section, settings.pipeName));
    return settings;
}

} // namespace tabrix
