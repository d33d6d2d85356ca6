#include "ClientWindowDriver.h"

bool dialogShown(platform::ScriptedDialogService& dialogs, platform::DialogKind kind, const QString& text)
{
    for (const auto& shown : dialogs.shown())
        if (shown.kind == kind && shown.text == text)
            return true;
    return false;
}
