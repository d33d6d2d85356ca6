#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <cstdint>
#include <optional>

// The binary layout of a version resource: nested blocks, each a 16-bit
// length, a 16-bit value length, a 16-bit type (1 text, 0 binary), a key in
// UTF-16 with its terminating zero, padding to 32 bits, the value, padding,
// and the child blocks. All numbers are little-endian.
namespace version_resource {

constexpr std::uint32_t FixedFileInfoSignature = 0xFEEF04BD;
constexpr int FixedFileInfoSize = 52;

// The fixed file info block, thirteen 32-bit words.
struct FixedFileInfo {
    std::uint32_t signature = FixedFileInfoSignature;
    std::uint32_t strucVersion = 0x00010000;
    std::uint32_t fileVersionMS = 0;
    std::uint32_t fileVersionLS = 0;
    std::uint32_t productVersionMS = 0;
    std::uint32_t productVersionLS = 0;
    std::uint32_t fileFlagsMask = 0x3F;
    std::uint32_t fileFlags = 0;
    std::uint32_t fileOS = 4;   // 32-bit Windows
    std::uint32_t fileType = 1; // application
    std::uint32_t fileSubtype = 0;
    std::uint32_t fileDateMS = 0;
    std::uint32_t fileDateLS = 0;
};

// What a writer puts into a resource. Parts can be left out to build the
// broken resources that the reader must refuse.
struct Contents {
    std::optional<FixedFileInfo> fixed = FixedFileInfo{};
    // Translation entries: low word language, high word code page.
    QList<std::uint32_t> translations;
    // One string table, named by language and code page ("080904E4").
    QString tableName;
    QList<QPair<QString, QString>> strings;
};

// "1.0.2.3" to the two words of a version; nothing for another form.
std::optional<std::pair<std::uint32_t, std::uint32_t>> parseVersion(const QString& text);

// The whole resource, rooted at "VS_VERSION_INFO".
QByteArray write(const Contents& contents);

// Reads a resource held in memory. Every length is checked against the
// bytes that hold it.
class Reader {
public:
    // Fails (returns nothing) unless the root block is whole and is named
    // "VS_VERSION_INFO".
    static std::optional<Reader> open(QByteArray data);

    // The value of the block at a path such as "\", "\VarFileInfo\Translation"
    // or "\StringFileInfo\080904e4\ProductName"; keys compare without regard
    // to case. For a text block the value's bytes are UTF-16 with its zero.
    std::optional<QByteArray> query(const QString& path) const;

private:
    explicit Reader(QByteArray data)
        : data_(std::move(data))
    {
    }
    QByteArray data_;
};

} // namespace version_resource
