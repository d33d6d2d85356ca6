#include "drawing/UXlsMetafileRender.h"

#include "base/XlsMessages.h"

#include <cstdlib>
#include <emf2svg.h>
#include <libwmf/api.h>
#include <libwmf/svg.h>

namespace xls {

QByteArray EmfToSvg(const QByteArray& Emf)
{
    if (Emf.isEmpty())
        XlsRaise(msg::ErrInvalidWmf);
    generatorOptions options{};
    // No namespace prefix: with one, some closing tags come out without it.
    options.nameSpace = nullptr;
    options.verbose = false;
    options.emfplus = true;
    options.svgDelimiter = true;
    options.imgWidth = 0;
    options.imgHeight = 0;
    QByteArray input = Emf; // the renderer takes a writable buffer
    char* out = nullptr;
    size_t length = 0;
    const int ok = emf2svg(input.data(), size_t(input.size()), &out, &length, &options);
    QByteArray svg;
    if (out) {
        if (ok)
            svg = QByteArray(out, qsizetype(length));
        std::free(out);
    }
    if (!ok || svg.isEmpty())
        XlsRaise(msg::ErrInvalidWmf);
    return svg;
}

QByteArray WmfToSvg(const QByteArray& Wmf)
{
    if (Wmf.isEmpty())
        XlsRaise(msg::ErrInvalidWmf);
    wmfAPI_Options options{};
    options.function = wmf_svg_function;
    const unsigned long flags = WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
    wmfAPI* api = nullptr;
    if (wmf_api_create(&api, flags, &options) != wmf_E_None) {
        if (api)
            wmf_api_destroy(api);
        XlsRaise(msg::ErrInvalidWmf);
    }
    QByteArray input = Wmf;
    QByteArray svg;
    bool ok = wmf_mem_open(api, reinterpret_cast<unsigned char*>(input.data()), long(input.size())) == wmf_E_None;
    if (ok) {
        wmfD_Rect bbox{};
        ok = wmf_scan(api, 0, &bbox) == wmf_E_None;
        if (ok) {
            wmf_svg_t* device = WMF_SVG_GetData(api);
            device->out = wmf_stream_create(api, nullptr);
            device->Description = const_cast<char*>("");
            device->bbox = bbox;
            unsigned int width = 0;
            unsigned int height = 0;
            ok = wmf_display_size(api, &width, &height, 96, 96) == wmf_E_None && width > 0 && height > 0;
            device->width = width;
            device->height = height;
            if (ok)
                ok = wmf_play(api, 0, &bbox) == wmf_E_None;
            char* buffer = nullptr;
            unsigned long length = 0;
            wmf_stream_destroy(api, device->out, &buffer, &length);
            if (ok && buffer)
                svg = QByteArray(buffer, qsizetype(length));
        }
        wmf_mem_close(api);
    }
    wmf_api_destroy(api);
    if (!ok || svg.isEmpty())
        XlsRaise(msg::ErrInvalidWmf);
    return svg;
}

} // namespace xls
