#include "OfficeModule.h"

#include <QCoreApplication>
#include <QLibrary>
#include <QStringList>

namespace tabrix {

namespace {

constexpr const char* kModuleName = "tabrix_office";

TabrixCreateOfficeLink loadModule()
{
    QStringList folders;
    if (QCoreApplication::instance())
        folders << QCoreApplication::applicationDirPath();
    folders << QStringLiteral(TABRIX_OFFICE_MODULE_DIR);
    for (const QString& folder : folders) {
        // Kept loaded for the process's life: the office's runtime cannot be
        // unloaded once bootstrapped.
        auto* module = new QLibrary(folder + u'/' + QLatin1String(kModuleName));
        if (module->load())
            if (auto create = reinterpret_cast<TabrixCreateOfficeLink>(module->resolve("tabrixCreateOfficeLink")))
                return create;
        delete module;
    }
    return nullptr;
}

TabrixCreateOfficeLink moduleEntry()
{
    static const TabrixCreateOfficeLink create = loadModule();
    return create;
}

} // namespace

bool OfficeModuleLoads() { return moduleEntry() != nullptr; }

std::shared_ptr<OfficeLink> CreateOfficeLink()
{
    const TabrixCreateOfficeLink create = moduleEntry();
    if (!create)
        return nullptr;
    return std::shared_ptr<OfficeLink>(create());
}

} // namespace tabrix
