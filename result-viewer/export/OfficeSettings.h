#pragma once

#include <QString>

namespace platform {
class IniFile;
}

namespace tabrix {

// How long one call into the office may take by default (connect, a new
// document, the transfer, the store, the quit).
constexpr int kOfficeCallTimeoutMs = 120000;

// How Save As reaches the spreadsheet application.
struct OfficeSettings {
    // The office program started when none listens on the pipe; a bare name
    // is looked up on PATH.
    QString program = QStringLiteral("soffice");
    // The automation pipe. The default is derived from the user, so that one
    // user never reaches another's office.
    QString pipeName = defaultPipeName();
    // The user profile of an office started for a save (kept between saves,
    // so that later starts are quicker).
    QString profileFolder = defaultProfileFolder();
    int startTimeoutMs = 60000;               // an office started for a save must answer within this
    int quitTimeoutMs = 20000;                // and end within this once told to
    int callTimeoutMs = kOfficeCallTimeoutMs; // each call into an office must be answered within this

    static QString defaultPipeName();
    static QString defaultProfileFolder();

    // Defaults, overridden by the keys present in the INI file's section
    // (Program, PipeName, ProfileFolder, StartTimeoutMs, QuitTimeoutMs,
    // CallTimeoutMs). A value that does not parse is refused with an
    // exception naming the key.
    static OfficeSettings load(const platform::IniFile& ini, const QString& section = QStringLiteral("Office"));
};

} // namespace tabrix
