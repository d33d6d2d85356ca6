#include "drawing/UXlsMetafileRender.h"

#include "base/XlsMessages.h"

#include "core/RuntimeModule.h"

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
    QLibrary* library
        = platform::loadRuntimeModule(QLatin1String(kModuleName), {"xlsMetafileToSvg", "xlsMetafileFree"});
    if (!library)
        return {};
    MetafileModule module;
    module.render = reinterpret_cast<RenderFunction>(library->resolve("xlsMetafileToSvg"));
    module.release = reinterpret_cast<FreeFunction>(library->resolve("xlsMetafileFree"));
    return module;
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
