/*
 * Tries each candidate folder in turn and keeps the first library that both loads and resolves
 * every requested symbol. Each failed candidate is unloaded and deleted before the next is tried.
 */
#include "core/RuntimeModule.h"

#include <QCoreApplication>
#include <QStringList>

namespace platform {

QLibrary* loadRuntimeModule(const QString& name, std::initializer_list<const char*> symbols)
{
    QStringList folders;
    // Without an application object, only the build folder is tried.
    if (QCoreApplication::instance())
        folders << QCoreApplication::applicationDirPath();
    folders << QStringLiteral(SUITE_MODULE_BUILD_DIR);
    for (const QString& folder : folders) {
        auto* library = new QLibrary(folder + u'/' + name);
        if (library->load()) {
            bool complete = true;
            for (const char* symbol : symbols)
                complete = complete && library->resolve(symbol) != nullptr;
            if (complete)
                return library;
            // A copy that lacks a symbol does not end the search; the next folder still gets its
            // turn.
            library->unload();
        }
        delete library;
    }
    return nullptr;
}

} // namespace platform
