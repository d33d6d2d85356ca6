/*
 * Turns the active sheet of a TExcelFile into text, both for comparing with reference exports and
 * for comparing two reads. The number and text formatters give the reference's forms, and
 * ReferenceKindAndValue adds the kind letter. The walkers go through rows 1..MaxRow and columns
 * 1..MaxCol and format each cell with these helpers.
 */
#include "CellDump.h"

#include <QCryptographicHash>
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cmath>
#include <string>
#include <vector>

namespace xls_bench {

QString FormatReferenceNumber(double Value)
{
    if (std::isnan(Value))
        return QStringLiteral("nan");
    if (std::isinf(Value))
        return Value < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");
    // Shortest round-trip digits, then laid out as the reference does:
    // positional between 1e-4 and 1e16, else scientific.
    char buffer[64];
    // With no precision given, to_chars writes the shortest digits that read back as the same
    // double, e.g. 1234.5 as "1.2345e+03"; the mantissa digits and the exponent are split out
    // below.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, Value, std::chars_format::scientific);
    std::string text(buffer, result.ptr);
    const bool negative = text[0] == '-';
    if (negative)
        text.erase(0, 1);
    const size_t e = text.find('e');
    std::string digits = text.substr(0, e);
    const int exponent = std::stoi(text.substr(e + 1));
    digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
    // For 1234.5 the digits are "12345" and the exponent is 3, so decimalPoint is 4 and the result
    // is "1234.5".
    const int decimalPoint = exponent + 1; // digits before the point

    std::string out;
    // Positional from 1e-4 up to below 1e17: 0.0001 has decimalPoint -3 and gives "0.0001", while
    // 1e-05 has -4 and gives "1e-05".
    if (decimalPoint > -4 && decimalPoint <= 16) {
        if (decimalPoint <= 0) {
            out = "0." + std::string(size_t(-decimalPoint), '0') + digits;
        } else if (size_t(decimalPoint) >= digits.size()) {
            // Whole numbers end in ".0": 100 has digits "1" and decimalPoint 3, giving "100.0".
            out = digits + std::string(size_t(decimalPoint) - digits.size(), '0') + ".0";
        } else {
            out = digits.substr(0, size_t(decimalPoint)) + "." + digits.substr(size_t(decimalPoint));
        }
    } else {
        out = digits.substr(0, 1);
        if (digits.size() > 1)
            out += "." + digits.substr(1);
        const int exp = decimalPoint - 1;
        char expText[16];
        // The exponent always carries a sign and at least two digits, as in "1.5e+16".
        std::snprintf(expText, sizeof expText, "e%c%02d", exp < 0 ? '-' : '+', std::abs(exp));
        out += expText;
    }
    return QString::fromStdString((negative ? "-" : "") + out);
}

QString EscapeReferenceText(const QString& Text)
{
    QString out;
    out.reserve(Text.size());
    for (QChar c : Text) {
        switch (c.unicode()) {
        case u'\\': out += QStringLiteral("\\\\"); break;
        case u'\t': out += QStringLiteral("\\t"); break;
        case u'\r': out += QStringLiteral("\\r"); break;
        case u'\n': out += QStringLiteral("\\n"); break;
        default: out += c; break;
        }
    }
    return out;
}

QString ReferenceKindAndValue(const QVariant& Value)
{
    switch (Value.typeId()) {
    // An invalid value stands for an empty cell and gives empty text, which DumpActiveSheet uses
    // to skip the cell.
    case QMetaType::UnknownType: return QString();
    case QMetaType::Double: return "n\t" + FormatReferenceNumber(Value.toDouble());
    case QMetaType::Bool: return Value.toBool() ? QStringLiteral("b\tTRUE") : QStringLiteral("b\tFALSE");
    // Every other type, text included, is written as escaped text through toString.
    default: return "s\t" + EscapeReferenceText(Value.toString());
    }
}

qint64 ReadAllCells(xls::TExcelFile& File)
{
    const int rows = File.MaxRow();
    const int cols = File.MaxCol();
    qint64 cells = 0;
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c)
            if (File.GetCellValue(r, c).isValid())
                ++cells;
    return cells;
}

void DumpActiveSheet(xls::TExcelFile& File, QTextStream& Out)
{
    Out << "# sheet\t" << EscapeReferenceText(File.ActiveSheetName()) << '\n';
    const int rows = File.MaxRow();
    const int cols = File.MaxCol();
    for (int r = 1; r <= rows; ++r) {
        for (int c = 1; c <= cols; ++c) {
            const QString cell = ReferenceKindAndValue(File.GetCellValue(r, c));
            if (!cell.isEmpty())
                Out << (r - 1) << '\t' << (c - 1) << '\t' << cell << '\n';
        }
    }
}

void DumpActiveSheetModel(xls::TExcelFile& File, QTextStream& Out)
{
    const int rows = File.MaxRow();
    const int cols = File.MaxCol();
    Out << "size " << rows << ' ' << cols << " zoom " << File.SheetZoom() << " print " << File.PrintOptions()
        << " default " << File.DefaultColWidth() << ' ' << File.DefaultRowHeight() << '\n';
    std::vector<xls::TXlsCellValue> values;
    for (int r = 1; r <= rows; ++r) {
        // A row with no cells is still written when it has comments, so those comments appear.
        if (File.IsEmptyRow(r) && File.GetCommentsCount(r) == 0)
            continue;
        Out << "row " << r << ' ' << File.GetRowHeight(r) << ' ' << File.GetRowFormat(r) << ' '
            << File.GetRowOutlineLevel(r) << '\n';
        for (int i = 0; i < File.GetCommentsCount(r); ++i)
            Out << "comment " << File.GetCommentColumn(r, i) << '\t' << EscapeReferenceText(File.GetCommentText(r, i))
                << '\n';
        const bool merged = File.RowHasMergedCells(r);
        if (cols > 0)
            File.GetRowValuesX(r, 1, cols, values);
        for (int c = 1; c <= cols; ++c) {
            const xls::TXlsCellValue& cell = values[size_t(c - 1)];
            xls::TXlsCellRange bounds{c, r, c, r};
            if (merged)
                bounds = File.GetCellMergedBounds(r, c);
            const bool inRange = bounds.Left != c || bounds.Top != r || bounds.Right != c || bounds.Bottom != r;
            // A cell is skipped only when it has no format (XF below 0) and is not part of a
            // larger merged range, so formatted blanks and the covered cells of a merge are still
            // written.
            if (cell.XF < 0 && !inRange)
                continue;
            Out << c << '\t' << cell.XF << '\t' << ReferenceKindAndValue(cell.Value);
            if (cell.IsFormula)
                Out << "\tformula " << EscapeReferenceText(File.GetCellFormula(r, c));
            if (inRange)
                Out << "\tmerged " << bounds.Left << ',' << bounds.Top << ',' << bounds.Right << ',' << bounds.Bottom;
            Out << '\n';
        }
    }
    // At least 256 columns are checked, so widths and formats beyond the used columns appear; a
    // column is written only when its width differs from the default or it has a format.
    for (int c = 1; c <= std::max(cols, 256); ++c)
        if (File.GetColumnWidth(c) != File.DefaultColWidth() || File.GetColumnFormat(c) >= 0)
            Out << "column " << c << ' ' << File.GetColumnWidth(c) << ' ' << File.GetColumnWidthHiddenIsZero(c) << ' '
                << File.GetColumnFormat(c) << '\n';
    for (int i = 0; i < File.GetPicturesCount(0); ++i) {
        QByteArray bytes;
        xls::TXlsImgTypes kind{};
        xls::TClientAnchor anchor{};
        File.GetPicture(0, i, &bytes, kind, anchor);
        // Each picture's bytes are given as their size and SHA-1, which is enough to tell whether
        // two reads agree.
        Out << "picture " << int(kind) << ' ' << bytes.size() << ' '
            << QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex() << " at " << anchor.Col1 << ','
            << anchor.Dx1 << ',' << anchor.Row1 << ',' << anchor.Dy1 << ',' << anchor.Col2 << ',' << anchor.Dx2 << ','
            << anchor.Row2 << ',' << anchor.Dy2 << '\n';
    }
}

} // namespace xls_bench
