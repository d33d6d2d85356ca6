#include "drawing/UXlsMetafileRender.h"

#include "base/XlsMessages.h"

#include <QCoreApplication>
#include <QLibrary>
#include <QStringList>
#include <cstddef>

namespace xls {

namespace {

// The renderers live in a module (UXlsMetafileModule.cpp) that brings the
// system's metafile libraries with it: it is loaded on the first metafile
// picture, from the program's folder, else the build's, and kept.
constexpr const char* kModuleName = "xls_metafile";

using RenderFunction = int (*)(int kind, const char* data, std::size_t size, char** svg, std::size_t* length);
using FreeFunction = void (*)(char* svg);

struct MetafileModule {
    RenderFunction render = nullptr;
    FreeFunction release = nullptr;
};

MetafileModule loadModule()
{
    QStringList folders;
    if (QCoreApplication::instance())
        folders << QCoreApplication::applicationDirPath();
    folders << QStringLiteral(XLS_METAFILE_MODULE_DIR);
    for (const QString& folder : folders) {
        auto* library = new QLibrary(folder + u'/' + QLatin1String(kModuleName));
        if (library->load()) {
            MetafileModule module;
            module.render = reinterpret_cast<RenderFunction>(library->resolve("xlsMetafileToSvg"));
            module.release = reinterpret_cast<FreeFunction>(library->resolve("xlsMetafileFree"));
            if (module.render && module.release)
                return module; // the library stays loaded for the process's life
            library->unload();
        }
        delete library;
    }
    return {};
}

// Without the module (or its libraries) no metafile can be drawn: each one
// fails as an invalid one does.
QByteArray renderMetafile(int kind, const QByteArray& metafile)
{
    static const MetafileModule module = loadModule();
    if (metafile.isEmpty() || !module.render)
        XlsRaise(msg::ErrInvalidWmf);
    char* out = nullptr;
    std::size_t length = 0;
    const int ok = module.render(kind, metafile.constData(), std::size_t(metafile.size()), &out, &length);
    QByteArray svg;
    if (out) {
        if (ok)
            svg = QByteArray(out, qsizetype(length));
        module.release(out);
    }
    if (!ok || svg.isEmpty())
        XlsRaise(msg::ErrInvalidWmf);
    return svg;
}

} // namespace

QByteArray EmfToSvg(const QByteArray& Emf) { return renderMetafile(0, Emf); }

QByteArray WmfToSvg(const QByteArray& Wmf) { return renderMetafile(1, Wmf); }

} // namespace xls
