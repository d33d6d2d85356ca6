#pragma once

#include <QAnyStringView>
#include <QLatin1StringView>
#include <QString>
#include <QStringView>

namespace platform {

// A cell's text as the sheet holds it: 8-bit (Latin-1) or UTF-16 characters
// inside the sheet's storage, or a row number the sheet makes up on reading.
// It stays valid while the sheet is not changed; copies are independent.
class CellView {
public:
    CellView() = default;
    static CellView latin1(const char* data, qsizetype size) { return CellView(data, size, false); }
    static CellView utf16(const char16_t* data, qsizetype size) { return CellView(data, size, true); }
    static CellView number(int value);

    QAnyStringView view() const
    {
        if (number_)
            return QLatin1StringView(digits_, size_);
        if (wide_)
            return QStringView(static_cast<const char16_t*>(data_), size_);
        return QLatin1StringView(static_cast<const char*>(data_), size_);
    }
    bool isEmpty() const { return size_ == 0; }
    qsizetype size() const { return size_; }
    QString toString() const { return view().toString(); }
    friend bool operator==(const CellView& cell, QStringView text) { return QAnyStringView::equal(cell.view(), text); }

private:
    CellView(const void* data, qsizetype size, bool wide)
        : data_(data)
        , size_(size)
        , wide_(wide)
    {
    }

    const void* data_ = nullptr;
    qsizetype size_ = 0;
    bool wide_ = false;
    bool number_ = false;
    char digits_[12] = {};
};

inline CellView CellView::number(int value)
{
    CellView cell;
    cell.number_ = true;
    char reversed[12];
    int n = 0;
    unsigned v = value < 0 ? unsigned(-qint64(value)) : unsigned(value);
    do {
        reversed[n++] = char('0' + v % 10);
        v /= 10;
    } while (v > 0);
    if (value < 0)
        reversed[n++] = '-';
    for (int i = 0; i < n; ++i)
        cell.digits_[i] = reversed[n - 1 - i];
    cell.size_ = n;
    return cell;
}

} // namespace platform
