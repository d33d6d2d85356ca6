// The metafile renderers as a module of their own: the system's libemf2svg
// and libwmf are loaded with it, on the first metafile picture, not at every
// program start. Its entries speak C only: buffers made with malloc and a
// status, so that nothing thrown crosses into the program.

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <emf2svg.h>
#include <libwmf/api.h>
#include <libwmf/svg.h>

namespace {

char* copyOf(const char* data, std::size_t size)
{
    char* copy = static_cast<char*>(std::malloc(size));
    if (copy)
        std::memcpy(copy, data, size);
    return copy;
}

bool emfToSvg(const char* data, std::size_t size, char** svg, std::size_t* length)
{
    generatorOptions options{};
    // No namespace prefix: with one, some closing tags come out without it.
    options.nameSpace = nullptr;
    options.verbose = false;
    options.emfplus = true;
    options.svgDelimiter = true;
    options.imgWidth = 0;
    options.imgHeight = 0;
    char* input = copyOf(data, size); // the renderer takes a writable buffer
    if (!input)
        return false;
    char* out = nullptr;
    std::size_t outLength = 0;
    const int ok = emf2svg(input, size, &out, &outLength, &options);
    std::free(input);
    if (!ok || !out || outLength == 0) {
        std::free(out);
        return false;
    }
    *svg = out;
    *length = outLength;
    return true;
}

bool wmfToSvg(const char* data, std::size_t size, char** svg, std::size_t* length)
{
    wmfAPI_Options options{};
    options.function = wmf_svg_function;
    const unsigned long flags = WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
    wmfAPI* api = nullptr;
    if (wmf_api_create(&api, flags, &options) != wmf_E_None) {
        if (api)
            wmf_api_destroy(api);
        return false;
    }
    char* input = copyOf(data, size);
    bool ok = input && wmf_mem_open(api, reinterpret_cast<unsigned char*>(input), long(size)) == wmf_E_None;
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
            unsigned long bufferLength = 0;
            wmf_stream_destroy(api, device->out, &buffer, &bufferLength);
            // The stream's buffer belongs to the renderer's allocator: copy it.
            ok = ok && buffer && bufferLength > 0;
            if (ok) {
                *svg = copyOf(buffer, bufferLength);
                *length = bufferLength;
                ok = *svg != nullptr;
            }
        }
        wmf_mem_close(api);
    }
    std::free(input);
    wmf_api_destroy(api);
    return ok;
}

} // namespace

extern "C" {

// Renders an EMF (kind 0) or a placeable WMF (kind 1) as SVG. 1 on success,
// with the SVG in *svg (free it with xlsMetafileFree) and its byte count in
// *length; 0 when the metafile cannot be rendered.
__attribute__((visibility("default"))) int xlsMetafileToSvg(
    int kind, const char* data, std::size_t size, char** svg, std::size_t* length)
{
    *svg = nullptr;
    *length = 0;
    if (!data || size == 0)
        return 0;
    try {
        return (kind == 0 ? emfToSvg(data, size, svg, length) : wmfToSvg(data, size, svg, length)) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

__attribute__((visibility("default"))) void xlsMetafileFree(char* svg) { std::free(svg); }

} // extern "C"
