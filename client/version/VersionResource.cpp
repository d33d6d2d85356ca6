#include "VersionResource.h"

#include <QStringList>
#include <QtEndian>

namespace version_resource {

namespace {

constexpr int HeaderSize = 6;

void pad32(QByteArray& out)
{
    while (out.size() % 4 != 0)
        out.append('\0');
}

void appendWord(QByteArray& out, std::uint16_t value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}

void appendDword(QByteArray& out, std::uint32_t value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

void appendKey(QByteArray& out, const QString& key)
{
    for (QChar c : key)
        appendWord(out, c.unicode());
    appendWord(out, 0);
}

// One block; offsets inside `value` and `children` are relative to the
// block's own start, which is 32-bit aligned in the whole resource.
QByteArray block(const QString& key, std::uint16_t type, const QByteArray& value, std::uint16_t valueLength,
    const QByteArray& children)
{
    QByteArray out(HeaderSize, '\0');
    appendKey(out, key);
    pad32(out);
    out.append(value);
    if (!children.isEmpty()) {
        pad32(out);
        out.append(children);
    }
    qToLittleEndian<std::uint16_t>(std::uint16_t(out.size()), out.data());
    qToLittleEndian<std::uint16_t>(valueLength, out.data() + 2);
    qToLittleEndian<std::uint16_t>(type, out.data() + 4);
    return out;
}

QByteArray padded(QByteArray bytes)
{
    pad32(bytes);
    return bytes;
}

QByteArray fixedBytes(const FixedFileInfo& f)
{
    QByteArray out;
    for (std::uint32_t word :
        {f.signature, f.strucVersion, f.fileVersionMS, f.fileVersionLS, f.productVersionMS, f.productVersionLS,
            f.fileFlagsMask, f.fileFlags, f.fileOS, f.fileType, f.fileSubtype, f.fileDateMS, f.fileDateLS})
        appendDword(out, word);
    return out;
}

struct Block {
    qsizetype start = 0;
    qsizetype end = 0; // one past the block
    QString key;
    qsizetype valueStart = 0;
    qsizetype valueBytes = 0;
    qsizetype childrenStart = 0;
};

std::uint16_t wordAt(const QByteArray& data, qsizetype offset)
{
    return qFromLittleEndian<std::uint16_t>(data.constData() + offset);
}

qsizetype align32(qsizetype offset) { return (offset + 3) & ~qsizetype(3); }

// The block at `start`, which must end by `limit`.
std::optional<Block> readBlock(const QByteArray& data, qsizetype start, qsizetype limit)
{
    if (start < 0 || limit > data.size() || limit - start < HeaderSize)
        return std::nullopt;
    const qsizetype length = wordAt(data, start);
    if (length < HeaderSize || length > limit - start)
        return std::nullopt;
    Block b;
    b.start = start;
    b.end = start + length;
    const qsizetype valueLength = wordAt(data, start + 2);
    const std::uint16_t type = wordAt(data, start + 4);
    qsizetype offset = start + HeaderSize;
    for (;; offset += 2) {
        if (offset + 2 > b.end)
            return std::nullopt; // key without its terminating zero
        const std::uint16_t c = wordAt(data, offset);
        if (c == 0)
            break;
        b.key += QChar(c);
    }
    b.valueStart = std::min(align32(offset + 2), b.end);
    // A text value counts its length in characters.
    b.valueBytes = type == 1 ? valueLength * 2 : valueLength;
    if (b.valueBytes > b.end - b.valueStart)
        return std::nullopt;
    b.childrenStart = std::min(align32(b.valueStart + b.valueBytes), b.end);
    return b;
}

} // namespace

std::optional<std::pair<std::uint32_t, std::uint32_t>> parseVersion(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return std::nullopt;
    std::uint32_t words[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        const uint value = parts[i].toUInt(&ok);
        if (!ok || value > 0xFFFF)
            return std::nullopt;
        words[i] = value;
    }
    return std::pair{(words[0] << 16) | words[1], (words[2] << 16) | words[3]};
}

QByteArray write(const Contents& contents)
{
    QByteArray children;
    if (!contents.tableName.isEmpty()) {
        QByteArray strings;
        for (const auto& [key, text] : contents.strings) {
            QByteArray value;
            appendKey(value, text);
            strings.append(padded(block(key, 1, value, std::uint16_t(text.size() + 1), {})));
        }
        const QByteArray table = block(contents.tableName, 1, {}, 0, strings);
        children.append(padded(block(QStringLiteral("StringFileInfo"), 1, {}, 0, padded(table))));
    }
    if (!contents.translations.isEmpty()) {
        QByteArray value;
        for (std::uint32_t entry : contents.translations)
            appendDword(value, entry);
        const QByteArray var = block(QStringLiteral("Translation"), 0, value, std::uint16_t(value.size()), {});
        children.append(padded(block(QStringLiteral("VarFileInfo"), 1, {}, 0, padded(var))));
    }
    const QByteArray fixed = contents.fixed ? fixedBytes(*contents.fixed) : QByteArray();
    return block(QStringLiteral("VS_VERSION_INFO"), 0, fixed, std::uint16_t(fixed.size()), children);
}

std::optional<Reader> Reader::open(QByteArray data)
{
    const std::optional<Block> root = readBlock(data, 0, data.size());
    if (!root || root->key != QLatin1String("VS_VERSION_INFO"))
        return std::nullopt;
    return Reader(std::move(data));
}

std::optional<QByteArray> Reader::query(const QString& path) const
{
    std::optional<Block> current = readBlock(data_, 0, data_.size());
    if (!current)
        return std::nullopt;
    const QStringList keys = path.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    for (const QString& key : keys) {
        std::optional<Block> found;
        for (qsizetype offset = current->childrenStart; offset < current->end;) {
            const std::optional<Block> child = readBlock(data_, offset, current->end);
            if (!child)
                break;
            if (child->key.compare(key, Qt::CaseInsensitive) == 0) {
                found = child;
                break;
            }
            offset = align32(child->end);
        }
        if (!found)
            return std::nullopt;
        current = found;
    }
    return data_.mid(current->valueStart, current->valueBytes);
}

} // namespace version_resource
