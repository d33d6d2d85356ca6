#include "SaveRules.h"

#include "FileKinds.h"
#include "OpenedSheet.h"

#include "core/IniFile.h"

namespace tabrix {

QString SaveAsFilter() { return FileKindOfExtension(u'.' + kSaveAsSuffix).filter(); }

void SaveSheetAs(platform::TDataGrid& grid, const QString& fileName, const QString& exePath, const SaveNotice& notice)
{
    const OfficeSettings settings
        = OfficeSettings::load(platform::IniFile::load(exePath + QStringLiteral("Config.ini")));
    SaveToXLS(grid, fileName, settings, HeaderRowHoldsFileText(grid), notice);
}

} // namespace tabrix
