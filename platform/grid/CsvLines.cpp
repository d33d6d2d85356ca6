/*
 * Splits a QString once into ranges of physical lines and keeps a second list of logical lines,
 * each one a run of physical lines. dropFirst and joinMultilineCells edit only the logical list.
 * line builds a joined copy only when a logical line spans more than one physical line.
 */
#include "grid/CsvLines.h"

namespace platform {

CsvLines::CsvLines(QString text) : text_(std::move(text))
{
    const QChar* data = text_.constData();
    const qsizetype size = text_.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = data[i].unicode();
        if (c != u'\n' && c != u'\r')
            continue;
        // Example: "a\r\nb\rc\n" gives a, b and c, and the final break adds no empty line because
        // start reaches size.
        physical_.push_back({start, i - start});
        if (c == u'\r' && i + 1 < size && data[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < size)
        physical_.push_back({start, size - start});
    logical_.reserve(physical_.size());
    // Each logical line starts as exactly one physical line.
    for (std::uint32_t i = 0; i < physical_.size(); ++i)
        logical_.push_back({i, i + 1});
}

QStringView CsvLines::physical(std::uint32_t index) const
{
    const Range& r = physical_[index];
    return QStringView(text_).sliced(r.start, r.length);
}

void CsvLines::dropFirst(int n)
{
    if (n <= 0)
        return;
    n = qMin(n, count());
    logical_.erase(logical_.begin(), logical_.begin() + n);
}

void CsvLines::joinMultilineCells()
{
    std::vector<Logical> joined;
    joined.reserve(logical_.size());
    const std::size_t total = logical_.size();
    std::size_t i = 0;
    while (i < total) {
        Logical group = logical_[i];
        std::size_t next = i + 1;
        if (next < total) {
            // Example: for the lines x,"a then b" then y, the first line holds one quote, an odd
            // count, so it takes the second; the total of two is even and the group stops there.
            qsizetype quotes = physical(group.first).count(u'"');
            while (quotes % 2 == 1 && next < total) {
                quotes += physical(logical_[next].first).count(u'"');
                group.end = logical_[next].end;
                ++next;
            }
        }
        joined.push_back(group);
        i = next;
    }
    logical_ = std::move(joined);
}

QStringView CsvLines::line(int index)
{
    const Logical& l = logical_[std::size_t(index)];
    // A single physical line is returned as a view into text_, without a copy.
    if (l.end - l.first == 1)
        return physical(l.first);
    // joined_ is reused, so a view returned earlier becomes invalid with this call.
    joined_.clear();
    for (std::uint32_t p = l.first; p < l.end; ++p) {
        if (p > l.first)
            joined_ += QStringLiteral("\r\n");
        joined_ += physical(p);
    }
    return joined_;
}

} // namespace platform
