/*
 * Reads an 8-bit file line by line through one growable buffer. fill slides the unread bytes to
 * the front and appends the next read, and next scans for CR or LF and returns views into the
 * buffer. rewind seeks back to the skip offset and empties the buffer. consumed_ counts the bytes
 * of lines handed out, breaks included, for progress against total_.
 */
#include "grid/CsvLineSources.h"

#include <algorithm>
#include <cstring>

namespace platform {

namespace {
constexpr std::size_t kBlockSize = 1 << 20;
}

FileLineSource::FileLineSource(QFile& file, qint64 skip)
    : file_(file)
    , skip_(skip)
    , total_(qMax<qint64>(0, file.size() - skip))
    , buffer_(kBlockSize)
{
    // The start is after the skipped bytes, such as a byte-order mark.
    file_.seek(skip_);
}

bool FileLineSource::fill()
{
    if (eof_)
        return false;
    // What is left moves to the front; a line longer than the buffer grows it.
    if (begin_ > 0) {
        // memmove is used because the source and destination may overlap.
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    if (end_ == buffer_.size())
        buffer_.resize(buffer_.size() * 2);
    const qint64 read = file_.read(buffer_.data() + end_, qint64(buffer_.size() - end_));
    if (read <= 0) {
        eof_ = true;
        return false;
    }
    end_ += std::size_t(read);
    return true;
}

bool FileLineSource::next(std::string_view& line)
{
    std::size_t scan = begin_;
    for (;;) {
        const char* data = buffer_.data();
        std::size_t i = scan;
        while (i < end_ && data[i] != '\n' && data[i] != '\r')
            ++i;
        // A CR at the end of what is read may be the first half of CR LF.
        if (i < end_ && !(data[i] == '\r' && i + 1 == end_ && !eof_)) {
            line = std::string_view(data + begin_, i - begin_);
            const std::size_t next = i + ((data[i] == '\r' && i + 1 < end_ && data[i + 1] == '\n') ? 2 : 1);
            consumed_ += qint64(next - begin_);
            begin_ = next;
            return true;
        }
        const std::size_t scanned = i - begin_;
        if (!fill()) {
            if (begin_ == end_)
                return false;
            // The last line, without a line break.
            line = std::string_view(buffer_.data() + begin_, end_ - begin_);
            consumed_ += qint64(end_ - begin_);
            begin_ = end_;
            return true;
        }
        // fill moved the data to the front, so the scan resumes where it stopped instead of
        // rechecking bytes.
        scan = begin_ + std::min(scanned, end_ - begin_);
    }
}

void FileLineSource::rewind()
{
    file_.seek(skip_);
    consumed_ = 0;
    begin_ = 0;
    end_ = 0;
    eof_ = false;
}

qint64 FileLineSource::countLines()
{
    rewind();
    qint64 n = 0;
    std::string_view line;
    while (next(line))
        ++n;
    rewind();
    return n;
}

} // namespace platform
