#include "grid/GridCsvReader.h"

#include "core/Exception.h"
#include "core/TextCodec.h"
#include "grid/CellPainter.h"
#include "grid/CsvLineSources.h"
#include "grid/CsvTextRoutines.h"

#include <QFileInfo>
#include <algorithm>
#include <array>
#include <string>
#include <type_traits>
#include <vector>

namespace platform {

namespace {

constexpr int kRowGrowth = 1000;
constexpr qint64 kProgressInterval = 4096; // lines between progress reports

// The characters of Windows-1252 bytes.
const std::array<char16_t, 256>& windows1252()
{
    static const std::array<char16_t, 256> table = [] {
        std::array<char16_t, 256> t{};
        char bytes[256];
        for (int i = 0; i < 256; ++i)
            bytes[i] = char(i);
        const QString decoded = decodeWindows1252(QByteArrayView(bytes, 256));
        for (int i = 0; i < 256; ++i)
            t[std::size_t(i)] = decoded[i].unicode();
        return t;
    }();
    return table;
}

// How the bytes of an 8-bit file become characters.
enum class Bytes { Windows1252, Utf8 };

template <typename Char, Bytes bytes> QString toQString(std::basic_string_view<Char> text)
{
    if constexpr (!std::is_same_v<Char, char>)
        return QString(reinterpret_cast<const QChar*>(text.data()), qsizetype(text.size()));
    else if constexpr (bytes == Bytes::Utf8)
        return QString::fromUtf8(QByteArrayView(text.data(), qsizetype(text.size())));
    else
        return decodeWindows1252(QByteArrayView(text.data(), qsizetype(text.size())));
}

// 1-based position of the quote that closes a quoted field (see
// FindClosingQuote), or 0.
template <typename Char> std::size_t closingQuote(std::basic_string_view<Char> text)
{
    const std::size_t size = text.size();
    std::size_t i = 0;
    while (i < size) {
        if (text[i] != Char('"')) {
            ++i;
            continue;
        }
        std::size_t run = 0;
        while (i + run < size && text[i + run] == Char('"'))
            ++run;
        const std::size_t last = i + run;
        if (last == size || run % 2 == 1)
            return last;
        i += run;
    }
    return 0;
}

// Splits lines into fields straight into one row's buffer: the characters
// of all fields and the end of each. Positions follow the classic 1-based
// string routines, with 0 for "not found". Delimiters, quotes and line
// breaks are ASCII, so UTF-8 bytes split as they stand and only the
// characters of a field are decoded.
template <typename Char, Bytes bytes = Bytes::Windows1252> class FieldSplitter {
public:
    using View = std::basic_string_view<Char>;

    FieldSplitter(const TCsvOptions& options, QChar delimiter)
        : options_(options)
        , delimiter_(Char(delimiter.unicode()))
        , hasDelimiter_(!delimiter.isNull())
        , ansi_(windows1252().data())
    {
    }

    void split(View rest, std::u16string& chars, std::vector<std::uint32_t>& ends) const
    {
        lineBreak_ = false;
        chars.clear();
        ends.clear();
        std::size_t p = position(rest);
        while (p > 0) {
            if (options_.CSVTrimSpaces) {
                while (rest.size() >= 2 && rest[0] == Char(' ')) {
                    rest.remove_prefix(1);
                    --p;
                }
            }
            const std::size_t fieldStart = chars.size();
            if (!rest.empty() && rest[0] == Char('"')) {
                rest.remove_prefix(1);
                const std::size_t q = closingQuote(rest);
                if (q > 0) {
                    appendCollapsed(rest.substr(0, q - 1), chars);
                    rest.remove_prefix(q);
                }
                p = position(rest);
            } else {
                append(rest.substr(0, p > 0 ? p - 1 : 0), chars);
            }
            finishField(fieldStart, chars, ends);
            rest.remove_prefix(std::min(p, rest.size()));
            p = position(rest);
        }
        if (!rest.empty()) {
            const std::size_t fieldStart = chars.size();
            while (rest.size() >= 2 && rest[0] == Char(' '))
                rest.remove_prefix(1);
            if (rest[0] == Char('"')) {
                rest.remove_prefix(1);
                if (!rest.empty() && rest.back() == Char('"'))
                    rest.remove_suffix(1);
                appendCollapsed(rest, chars);
            } else {
                append(rest, chars);
            }
            finishField(fieldStart, chars, ends);
        }
    }

private:
    std::size_t position(View rest) const
    {
        if (!hasDelimiter_)
            return 0; // no delimiter: the whole line is one field
        const std::size_t at = rest.find(delimiter_);
        return at == View::npos ? 0 : at + 1;
    }

    // One character of a field, decoded: a line break for the vertical tab
    // (or for '~' in Java style).
    void put(Char c, std::u16string& chars) const
    {
        if ((options_.JavaCSV && c == Char('~')) || (!options_.JavaCSV && c == Char(11))) {
            chars += u"\r\n";
            lineBreak_ = true;
            return;
        }
        if constexpr (std::is_same_v<Char, char>)
            chars += ansi_[static_cast<unsigned char>(c)];
        else
            chars += c;
    }
    static constexpr bool kUtf8 = std::is_same_v<Char, char> && bytes == Bytes::Utf8;

    // The character of the UTF-8 sequence that starts at text[i] (not ASCII);
    // returns the index behind it. The file was found valid before it was
    // read; a sequence that is not (the file changed meanwhile) gives U+FFFD.
    static std::size_t putUtf8(View text, std::size_t i, std::u16string& chars)
    {
        const auto lead = static_cast<unsigned char>(text[i]);
        const int length = lead >= 0xF0 ? 4 : (lead >= 0xE0 ? 3 : (lead >= 0xC0 ? 2 : 1));
        char32_t code = length == 4 ? lead & 0x07 : (length == 3 ? lead & 0x0F : lead & 0x1F);
        bool whole = length > 1 && i + std::size_t(length) <= text.size();
        for (int k = 1; whole && k < length; ++k) {
            const auto b = static_cast<unsigned char>(text[i + std::size_t(k)]);
            whole = (b & 0xC0) == 0x80;
            code = (code << 6) | (b & 0x3F);
        }
        if (!whole) {
            chars += u'\uFFFD';
            return i + 1;
        }
        if (code >= 0x10000) {
            chars += char16_t(0xD800 + ((code - 0x10000) >> 10));
            chars += char16_t(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            chars += char16_t(code);
        }
        return i + std::size_t(length);
    }
    void append(View text, std::u16string& chars) const
    {
        if constexpr (kUtf8) {
            for (std::size_t i = 0; i < text.size();) {
                if (static_cast<unsigned char>(text[i]) < 0x80)
                    put(text[i++], chars);
                else
                    i = putUtf8(text, i, chars);
            }
        } else {
            for (Char c : text)
                put(c, chars);
        }
    }
    // Each pair of consecutive quotes becomes one.
    void appendCollapsed(View text, std::u16string& chars) const
    {
        for (std::size_t i = 0; i < text.size();) {
            if constexpr (kUtf8) {
                if (static_cast<unsigned char>(text[i]) >= 0x80) {
                    i = putUtf8(text, i, chars);
                    continue;
                }
            }
            put(text[i], chars);
            if (text[i] == Char('"') && i + 1 < text.size() && text[i + 1] == Char('"'))
                ++i;
            ++i;
        }
    }
    void finishField(std::size_t fieldStart, std::u16string& chars, std::vector<std::uint32_t>& ends) const
    {
        // In Java style a field of exactly "^" is empty.
        if (options_.JavaCSV && chars.size() == fieldStart + 1 && chars.back() == u'^')
            chars.pop_back();
        ends.push_back(std::uint32_t(chars.size()));
    }

    const TCsvOptions& options_;
    Char delimiter_;
    bool hasDelimiter_;
    const char16_t* ansi_; // the characters of Windows-1252 bytes
    mutable bool lineBreak_ = false;

public:
    // The last line split had a vertical tab (or '~') that became a line break.
    bool decodedLineBreak() const { return lineBreak_; }
};

// Lines joined where a quoted cell runs over several of them: a line whose
// count of double quotes is odd takes the following lines, joined with
// CR LF, until the count is even; the last line is never examined alone.
template <typename Char, typename Source> class LogicalLines {
public:
    using View = std::basic_string_view<Char>;

    LogicalLines(Source& source, bool join)
        : source_(source)
        , join_(join)
    {
    }

    // The last line returned joined several lines of the text.
    bool joined() const { return joinedLast_; }

    bool next(View& line)
    {
        joinedLast_ = false;
        if (!source_.next(line))
            return false;
        if (!join_)
            return true;
        qsizetype quotes = count(line);
        if (quotes % 2 == 0)
            return true;
        joinedLast_ = true;
        joined_.assign(line.begin(), line.end());
        View more;
        while (quotes % 2 == 1 && source_.next(more)) {
            joined_.push_back(Char('\r'));
            joined_.push_back(Char('\n'));
            joined_.insert(joined_.end(), more.begin(), more.end());
            quotes += count(more);
        }
        line = View(joined_.data(), joined_.size());
        return true;
    }

private:
    static qsizetype count(View line) { return qsizetype(std::count(line.begin(), line.end(), Char('"'))); }

    Source& source_;
    bool join_;
    std::vector<Char> joined_;
    bool joinedLast_ = false;
};

// Puts the delimiter setting back however the load ends.
class DelimiterRestorer {
public:
    explicit DelimiterRestorer(TCsvOptions& options)
        : options_(options)
        , saved_(options.Delimiter)
    {
    }
    ~DelimiterRestorer() { options_.Delimiter = saved_; }

private:
    TCsvOptions& options_;
    QChar saved_;
};

template <typename Char, typename Source, Bytes bytes = Bytes::Windows1252>
void parseLines(CsvTarget& target, TCsvOptions& options, Source& source, int maxRows, int ignoreRows)
{
    using View = std::basic_string_view<Char>;
    GridSheet& sheet = target.sheet;
    const int startCol = (options.SaveFixedCells || options.SaveFixedCols) ? 0 : sheet.fixedCols();
    int row = (options.SaveFixedCells || options.SaveFixedRows) ? 0 : sheet.fixedRows();

    if (ignoreRows > 0 && ignoreRows < source.countLines()) {
        View skipped;
        for (int i = 0; i < ignoreRows; ++i)
            source.next(skipped);
    }
    LogicalLines<Char, Source> lines(source, options.CSVMultilineCellImport);
    View line;
    if (!lines.next(line))
        throw Exception(QStringLiteral("File is empty"));
    // The first line is kept while the second is read for the delimiter.
    const std::basic_string<Char> first(line);
    const bool firstJoined = lines.joined();
    View second;
    const bool hasSecond = lines.next(second);
    const bool secondJoined = lines.joined();

    DelimiterRestorer restorer(options);
    if (options.Delimiter.isNull())
        options.Delimiter = DetectCsvDelimiter(
            toQString<Char, bytes>(View(first)), hasSecond ? toQString<Char, bytes>(second) : QString());

    const FieldSplitter<Char, bytes> splitter(options, options.Delimiter);
    // One row's scratch, reused for every row.
    std::u16string chars;
    std::vector<std::uint32_t> ends;
    std::vector<QString> fields;
    int linesRead = 0;
    // `joined`: the line joins several lines of the text.
    auto store = [&](View text, bool joined) {
        splitter.split(text, chars, ends);
        ++linesRead;
        if (row >= sheet.rowCount() - target.fixedFooters)
            sheet.setRowCount(row + kRowGrowth);
        // Rows with a cell of several lines are noted with their most lines,
        // so that the grid can give them room; other rows cost nothing here.
        int most = 1;
        if (target.onLoadCell) {
            fields.clear();
            for (std::size_t i = 0; i < ends.size(); ++i) {
                const std::uint32_t begin = i == 0 ? 0 : ends[i - 1];
                fields.emplace_back(reinterpret_cast<const QChar*>(chars.data() + begin), qsizetype(ends[i] - begin));
                target.onLoadCell(startCol + int(i), row, fields.back());
                most = std::max(most, cellTextLines(fields.back()));
            }
            sheet.setRowCells(row, startCol, fields);
        } else {
            sheet.setRowCells(row, startCol, chars, ends);
            if (joined || splitter.decodedLineBreak()) {
                std::size_t begin = 0;
                for (const std::uint32_t end : ends) {
                    most = std::max(
                        most, cellTextLines(QStringView(chars).sliced(qsizetype(begin), qsizetype(end - begin))));
                    begin = end;
                }
            }
        }
        if (most > 1)
            sheet.setRowLines(row, most);
        const int col = startCol + int(ends.size());
        const int hidden = options.SaveHiddenCells ? sheet.hiddenColCount() : 0;
        if (!ends.empty() && col >= sheet.colCount() + hidden)
            sheet.setColCount(col - hidden);
        ++row;
        if (target.onProgress && linesRead % kProgressInterval == 0)
            target.onProgress(source.consumed(), source.total());
    };
    auto more = [&] { return maxRows <= 0 || linesRead < maxRows; };

    // The first line is skipped when it is not to be loaded.
    if (options.LoadFirstRow && more())
        store(View(first), firstJoined);
    if (hasSecond && more())
        store(second, secondJoined);
    while (more() && lines.next(line))
        store(line, lines.joined());
    sheet.setRowCount(row + target.fixedFooters);
}

} // namespace

void parseCsvText(CsvTarget& target, TCsvOptions& options, QString text, int maxRows, int ignoreRows)
{
    MemoryLineSource<char16_t> source(
        std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), std::size_t(text.size())));
    parseLines<char16_t>(target, options, source, maxRows, ignoreRows);
}

void loadCsvFile(CsvTarget& target, TCsvOptions& options, const QString& fileName, int maxRows, int ignoreRows)
{
    QFile file(fileName);
    if (QFileInfo(fileName).isDir() || !file.open(QIODevice::ReadOnly)) {
        const QString reason = QFileInfo(fileName).isDir() ? QStringLiteral("Is a directory") : file.errorString();
        throw Exception(
            QStringLiteral("Cannot open file \"%1\". %2").arg(QFileInfo(fileName).absoluteFilePath(), reason));
    }
    if (file.size() == 0)
        return;
    qsizetype bom = 0;
    const TextEncoding encoding = detectEncoding(file.peek(4), &bom);
    if (encoding == TextEncoding::Ansi) {
        // 8-bit files are read in blocks, straight into the rows, in the
        // encoding that encodingWithoutMark gives for the whole file.
        // Deciding takes one pass over the bytes first, through the same
        // block the lines are read with; it ends at the first byte that
        // cannot be UTF-8.
        FileLineSource source(file, 0);
        Utf8Validator utf8;
        source.scanBytes(
            [&](std::string_view block) { return utf8.feed(QByteArrayView(block.data(), qsizetype(block.size()))); });
        if (encodingWithoutMark(utf8) == TextEncoding::Utf8)
            parseLines<char, FileLineSource, Bytes::Utf8>(target, options, source, maxRows, ignoreRows);
        else
            parseLines<char, FileLineSource>(target, options, source, maxRows, ignoreRows);
    } else {
        QString text;
        {
            const QByteArray bytes = file.readAll();
            if (file.error() != QFileDevice::NoError)
                throw Exception(QStringLiteral("Cannot read file \"%1\". %2")
                                    .arg(QFileInfo(fileName).absoluteFilePath(), file.errorString()));
            text = decodeText(bytes);
        }
        file.close();
        parseCsvText(target, options, std::move(text), maxRows, ignoreRows);
    }
    if (file.isOpen() && file.error() != QFileDevice::NoError)
        throw Exception(QStringLiteral("Cannot read file \"%1\". %2")
                            .arg(QFileInfo(fileName).absoluteFilePath(), file.errorString()));
}

} // namespace platform
