#pragma once

#include <QFont>
#include <QAnyStringView>
#include <QFontMetricsF>
#include <QStringView>
#include <vector>

namespace platform {

// Measures the widths of many cell texts in one font quickly: simple scripts
// are summed from a table of character advances; the HTML of header cells
// (`markup`), complex scripts and surrogates go through the full text layout.
// Multi-line texts give the width of their widest line.
class TextWidthMeter {
public:
    explicit TextWidthMeter(const QFont& font);
    int width(QStringView text, bool markup = false);
    int width(QAnyStringView text, bool markup = false);

private:
    int lineWidth(QStringView line);
    int latin1Width(QLatin1StringView text);
    double advance(char16_t c);

    QFont font_;
    QFontMetricsF metrics_;
    std::vector<double> advances_; // -1 until measured
};

} // namespace platform
