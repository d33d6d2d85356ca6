#include "OfficeModule.h"

#include "core/RuntimeModule.h"

namespace tabrix {

namespace {

// Kept loaded for the process's life: the office's runtime cannot be
// unloaded once bootstrapped.
TabrixCreateOfficeLink loadModule()
{
    QLibrary* module = platform::loadRuntimeModule(QStringLiteral("tabrix_office"), {"tabrixCreateOfficeLink"});
    return module ? reinterpret_cast<TabrixCreateOfficeLink>(module->resolve("tabrixCreateOfficeLink")) : nullptr;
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
