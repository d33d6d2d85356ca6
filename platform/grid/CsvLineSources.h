#pragma once

#include <QFile>
#include <QtGlobal>
#include <string_view>
#include <vector>

namespace platform {

// The lines of a delimited text, one after the other: they end at CR LF, LF
// or CR, and a final line break adds no empty line. A line stays valid until
// the next one is read.

// Lines of a text held in memory.
template <typename Char> class MemoryLineSource {
public:
    explicit MemoryLineSource(std::basic_string_view<Char> text)
        : text_(text)
    {
    }

    bool next(std::basic_string_view<Char>& line)
    {
        if (pos_ >= text_.size())
            return false;
        std::size_t end = pos_;
        while (end < text_.size() && text_[end] != Char('\n') && text_[end] != Char('\r'))
            ++end;
        line = text_.substr(pos_, end - pos_);
        if (end < text_.size())
            end += (text_[end] == Char('\r') && end + 1 < text_.size() && text_[end + 1] == Char('\n')) ? 2 : 1;
        pos_ = end;
        return true;
    }
    qint64 consumed() const { return qint64(pos_); }
    qint64 total() const { return qint64(text_.size()); }
    // Every line from the start, without moving the cursor.
    qint64 countLines() const
    {
        MemoryLineSource copy(text_);
        std::basic_string_view<Char> line;
        qint64 n = 0;
        while (copy.next(line))
            ++n;
        return n;
    }

private:
    std::basic_string_view<Char> text_;
    std::size_t pos_ = 0;
};

// Lines of an 8-bit file read in blocks, so that a file of any size needs
// no more memory than its longest line and one block. Every pass over the
// file goes through the same block.
class FileLineSource {
public:
    // Reading starts `skip` bytes into the file (after a byte-order mark).
    FileLineSource(QFile& file, qint64 skip);

    bool next(std::string_view& line);
    qint64 consumed() const { return consumed_; }
    qint64 total() const { return total_; }
    // Every line from the start (one more pass over the file); the cursor
    // goes back to the first line.
    qint64 countLines();
    // Hands the bytes from the start to `take` block by block until it
    // returns false or the file ends; the cursor goes back to the first line.
    template <typename Take> void scanBytes(Take&& take)
    {
        rewind();
        while (fill()) {
            const bool more = take(std::string_view(buffer_.data(), end_));
            end_ = 0;
            if (!more)
                break;
        }
        rewind();
    }
    // Back to the first line.
    void rewind();

private:
    // Reads more of the file behind what is left; false at its end.
    bool fill();

    QFile& file_;
    qint64 skip_;
    qint64 total_;
    qint64 consumed_ = 0;
    std::vector<char> buffer_;
    std::size_t begin_ = 0; // first unread byte in the buffer
    std::size_t end_ = 0;   // one past the last byte read into it
    bool eof_ = false;
};

} // namespace platform
