/*
 * Finds a named section in a little-endian 32- or 64-bit ELF file and reads its bytes, checking
 * every offset and length against the file size. FindElfSection checks the identification bytes
 * and passes the class on to find, which is instantiated for each header layout. find reads the
 * file header and takes extended counts from section 0 when needed. It then bounds the header
 * table, loads the name table and compares names from section 1 on. ReadElfSection reopens the
 * file and reads the returned span through the same bounded readAt.
 */
#include "ElfSection.h"

#include <QFile>
#include <QtEndian>
#include <cstring>
#include <elf.h>

namespace {

// Reads exactly `length` bytes at `offset`, or nothing when they are not all
// in the file.
std::optional<QByteArray> readAt(QFile& file, quint64 offset, quint64 length)
{
    const quint64 fileSize = quint64(file.size());
    // The length is compared with the room left after offset, rather than with offset plus length,
    // so a huge value cannot wrap around and pass.
    if (offset > fileSize || length > fileSize - offset)
        return std::nullopt;
    if (!file.seek(qint64(offset)))
        return std::nullopt;
    QByteArray bytes = file.read(qint64(length));
    // A short read, such as from a file that shrank after the size check, is also rejected.
    if (quint64(bytes.size()) != length)
        return std::nullopt;
    return bytes;
}

template <typename T> T field(const QByteArray& bytes, qsizetype offset)
{
    // Values are read as little-endian on any host; FindElfSection accepts only little-endian
    // files. Callers pass buffers that hold a whole header, so each field lies within bytes.
    return qFromLittleEndian<T>(bytes.constData() + offset);
}

// The fields of the file and section headers that the search needs, for
// either class of file.
struct Layout {
    quint64 shoff;
    quint64 shentsize;
    quint64 shnum;
    quint64 shstrndx;
};

struct Section {
    quint64 name;
    quint64 offset;
    quint64 size;
    // link is used only from section 0, for an extended name table index.
    quint64 link;
};

template <typename Ehdr, typename Shdr> std::optional<TElfSection> find(QFile& file, const QByteArray& sectionName)
{
    const std::optional<QByteArray> header = readAt(file, 0, sizeof(Ehdr));
    if (!header)
        return std::nullopt;
    Layout layout{field<decltype(Ehdr::e_shoff)>(*header, offsetof(Ehdr, e_shoff)),
        field<decltype(Ehdr::e_shentsize)>(*header, offsetof(Ehdr, e_shentsize)),
        field<decltype(Ehdr::e_shnum)>(*header, offsetof(Ehdr, e_shnum)),
        field<decltype(Ehdr::e_shstrndx)>(*header, offsetof(Ehdr, e_shstrndx))};
    // A zero offset means there is no section table, and entries smaller than the header struct
    // would make the fields read overlap.
    if (layout.shoff == 0 || layout.shentsize < sizeof(Shdr))
        return std::nullopt;

    auto sectionAt = [&](quint64 index) -> std::optional<Section> {
        const std::optional<QByteArray> bytes = readAt(file, layout.shoff + index * layout.shentsize, sizeof(Shdr));
        if (!bytes)
            return std::nullopt;
        return Section{field<decltype(Shdr::sh_name)>(*bytes, offsetof(Shdr, sh_name)),
            field<decltype(Shdr::sh_offset)>(*bytes, offsetof(Shdr, sh_offset)),
            field<decltype(Shdr::sh_size)>(*bytes, offsetof(Shdr, sh_size)),
            field<decltype(Shdr::sh_link)>(*bytes, offsetof(Shdr, sh_link))};
    };

    // Many sections: the counts are kept in the first section header.
    if (layout.shnum == 0 || layout.shstrndx == SHN_XINDEX) {
        const std::optional<Section> first = sectionAt(0);
        if (!first)
            return std::nullopt;
        if (layout.shnum == 0)
            layout.shnum = first->size;
        if (layout.shstrndx == SHN_XINDEX)
            layout.shstrndx = first->link;
    }
    const quint64 fileSize = quint64(file.size());
    // The division avoids overflow. For the test's 65535 entries of 64 bytes, about 4 MB would be
    // needed, far more than the crafted file has, so the file is rejected.
    if (layout.shoff > fileSize || layout.shnum > (fileSize - layout.shoff) / layout.shentsize
        || layout.shstrndx >= layout.shnum)
        return std::nullopt;

    const std::optional<Section> names = sectionAt(layout.shstrndx);
    if (!names)
        return std::nullopt;
    const std::optional<QByteArray> nameTable = readAt(file, names->offset, names->size);
    if (!nameTable)
        return std::nullopt;

    // Index 0 is the null section (or holds the extended counts), so the search starts at 1.
    for (quint64 i = 1; i < layout.shnum; ++i) {
        const std::optional<Section> section = sectionAt(i);
        if (!section)
            return std::nullopt;
        // A name index outside the table skips that section rather than failing the whole search.
        if (section->name >= quint64(nameTable->size()))
            continue;
        const char* name = nameTable->constData() + section->name;
        const qsizetype room = nameTable->size() - qsizetype(section->name);
        // The terminator is searched for only within the table, so an unterminated last name is
        // skipped instead of read past.
        const void* end = std::memchr(name, '\0', size_t(room));
        if (!end)
            continue;
        if (QByteArray(name, static_cast<const char*>(end) - name) == sectionName)
            return TElfSection{section->offset, section->size};
    }
    return std::nullopt;
}

} // namespace

std::optional<TElfSection> FindElfSection(const QString& fileName, const QByteArray& sectionName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const std::optional<QByteArray> ident = readAt(file, 0, EI_NIDENT);
    // Only little-endian files are accepted, which matches how field reads them.
    if (!ident || std::memcmp(ident->constData(), ELFMAG, SELFMAG) != 0 || (*ident)[EI_DATA] != ELFDATA2LSB)
        return std::nullopt;
    switch ((*ident)[EI_CLASS]) {
    case ELFCLASS64: return find<Elf64_Ehdr, Elf64_Shdr>(file, sectionName);
    case ELFCLASS32: return find<Elf32_Ehdr, Elf32_Shdr>(file, sectionName);
    default: return std::nullopt;
    }
}

std::optional<QByteArray> ReadElfSection(const QString& fileName, const TElfSection& section)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The section comes from FindElfSection, but its span is checked again here, so a section that
    // points past the file's end gives nothing.
    return readAt(file, section.offset, section.size);
}
