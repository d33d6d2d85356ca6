/*
 * Builds the Save As filter from the file kind of the save suffix, and saves a sheet with office
 * settings read again from the program folder's Config.ini on every save.
 */
#include "SaveRules.h"

#include "FileKinds.h"
#include "OpenedSheet.h"

#include "core/IniFile.h"

namespace tabrix {

QString SaveAsFilter() { return FileKindOfExtension(u'.' + kSaveAsSuffix).filter(); }

void SaveSheetAs(const platform::GridSheet& sheet, const platform::TCsvOptions& options, const QString& fileName,
    const QString& exePath, const SaveNotice& notice)
{
    const OfficeSettings settings
        = OfficeSettings::load(platform::IniFile::load(exePath + QStringLiteral("Config.ini")));
    SaveToXLS(sheet, options, fileName, settings, HeaderRowHoldsFileText(sheet), notice);
}

} // namespace tabrix
