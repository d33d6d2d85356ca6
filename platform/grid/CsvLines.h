#pragma once

#include <QString>
#include <QStringView>
#include <cstdint>
#include <vector>

namespace platform {

// The lines of a delimited text, as a string list with a cursor would hold
// them, without copying each line: lines are ranges of the one text. Lines
// end at CR LF, LF or CR; a final line break adds no empty line. Lines that
// belong to one quoted multi-line cell are joined with CR LF, built only when
// they are read.
class CsvLines {
public:
    explicit CsvLines(QString text);

    int count() const { return int(logical_.size()); }
    // Deletes the first `n` lines (before any joining).
    void dropFirst(int n);
    // Joins each line with the following ones while its count of double
    // quotes is odd; the last line is never examined on its own.
    void joinMultilineCells();
    // The line at `index`; the view stays valid until the next call.
    QStringView line(int index);

    // The cursor of the classic string list reader.
    void reset() { cursor_ = 0; }
    bool eof() const { return cursor_ >= count(); }
    QStringView readLn() { return line(cursor_++); }

private:
    struct Range {
        qsizetype start;
        qsizetype length;
    };
    struct Logical {
        std::uint32_t first;
        std::uint32_t end; // one past the last physical line
    };
    QStringView physical(std::uint32_t index) const;

    QString text_;
    std::vector<Range> physical_;
    std::vector<Logical> logical_;
    QString joined_;
    int cursor_ = 0;
};

} // namespace platform
