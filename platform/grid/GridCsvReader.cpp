#include "grid/GridCsvReader.h"

#include "core/Exception.h"
#include "core/TextCodec.h"
#include "grid/CsvLines.h"
#include "grid/CsvTextRoutines.h"

#include <QFile>
#include <QFileInfo>
#include <vector>

namespace platform {

namespace {

constexpr QChar kQuote = u'"';
constexpr QChar kBlank = u' ';
constexpr int kRowGrowth = 1000;

// Splits one line into its fields. `rest` is the part of the line not yet
// consumed; positions follow the classic 1-based string routines, with 0 for
// "not found".
class LineSplitter {
public:
    LineSplitter(const TCsvOptions& options, QChar delimiter) : options_(options), delimiter_(delimiter) {}

    void split(QStringView line, std::vector<QString>& fields) const
    {
        fields.clear();
        QStringView rest = line;
        int p = position(rest);
        while (p > 0) {
            if (options_.CSVTrimSpaces) {
                while (rest.size() >= 2 && rest[0] == kBlank) {
                    rest = rest.sliced(1);
                    --p;
                }
            }
            QString field;
            if (!rest.isEmpty() && rest[0] == kQuote) {
                rest = rest.sliced(1);
                const int q = FindClosingQuote(kQuote, rest);
                if (q > 0) {
                    field = CollapseDoubledQuotes(kQuote, rest.first(q - 1));
                    rest = rest.sliced(q);
                }
                p = position(rest);
            } else {
                field = rest.first(qMax(0, p - 1)).toString();
            }
            fields.push_back(decode(field));
            rest = rest.sliced(qMin<qsizetype>(qMax(0, p), rest.size()));
            p = position(rest);
        }
        if (!rest.isEmpty())
            fields.push_back(decode(lastField(rest)));
    }

private:
    int position(QStringView rest) const
    {
        if (delimiter_.isNull())
            return 0; // no delimiter: the whole line is one field
        return int(rest.indexOf(delimiter_)) + 1;
    }

    static QString lastField(QStringView rest)
    {
        while (rest.size() >= 2 && rest[0] == kBlank)
            rest = rest.sliced(1);
        if (rest[0] != kQuote)
            return rest.toString();
        rest = rest.sliced(1);
        if (!rest.isEmpty() && rest.back() == kQuote)
            rest.chop(1);
        return CollapseDoubledQuotes(kQuote, rest);
    }

    QString decode(const QString& field) const
    {
        return options_.JavaCSV ? JavaCSVDecode(field) : VerticalTabToLineBreak(field);
    }

    const TCsvOptions& options_;
    QChar delimiter_;
};

// Puts the delimiter setting back however the load ends.
class DelimiterRestorer {
public:
    explicit DelimiterRestorer(TCsvOptions& options) : options_(options), saved_(options.Delimiter) {}
    ~DelimiterRestorer() { options_.Delimiter = saved_; }

private:
    TCsvOptions& options_;
    QChar saved_;
};

} // namespace

void parseCsvText(CsvTarget& target, TCsvOptions& options, QString text, int maxRows, int ignoreRows)
{
    GridSheet& sheet = target.sheet;
    const int startCol = (options.SaveFixedCells || options.SaveFixedCols) ? 0 : sheet.fixedCols();
    int row = (options.SaveFixedCells || options.SaveFixedRows) ? 0 : sheet.fixedRows();

    CsvLines lines(std::move(text));
    if (ignoreRows > 0 && ignoreRows < lines.count())
        lines.dropFirst(ignoreRows);
    if (lines.count() == 0)
        throw Exception(QStringLiteral("File is empty"));

    if (options.CSVMultilineCellImport)
        lines.joinMultilineCells();

    DelimiterRestorer restorer(options);
    if (options.Delimiter.isNull()) {
        const QString first = lines.line(0).toString();
        const QString second = lines.count() > 1 ? lines.line(1).toString() : QString();
        options.Delimiter = DetectCsvDelimiter(first, second);
    }

    lines.reset();
    if (!options.LoadFirstRow && !lines.eof())
        lines.readLn();

    const LineSplitter splitter(options, options.Delimiter);
    std::vector<QString> fields;
    int linesRead = 0;
    while (!lines.eof() && (maxRows <= 0 || linesRead < maxRows)) {
        splitter.split(lines.readLn(), fields);
        ++linesRead;
        if (row >= sheet.rowCount() - target.fixedFooters)
            sheet.setRowCount(row + kRowGrowth);
        if (target.onLoadCell)
            for (std::size_t i = 0; i < fields.size(); ++i)
                target.onLoadCell(startCol + int(i), row, fields[i]);
        sheet.setRowCells(row, startCol, fields);
        const int col = startCol + int(fields.size());
        const int hidden = options.SaveHiddenCells ? sheet.hiddenColCount() : 0;
        if (!fields.empty() && col >= sheet.colCount() + hidden)
            sheet.setColCount(col - hidden);
        ++row;
    }
    sheet.setRowCount(row + target.fixedFooters);
}

void parseCsvBytes(CsvTarget& target, TCsvOptions& options, QByteArrayView bytes, int maxRows, int ignoreRows)
{
    parseCsvText(target, options, decodeText(bytes), maxRows, ignoreRows);
}

void loadCsvFile(CsvTarget& target, TCsvOptions& options, const QString& fileName, int maxRows, int ignoreRows)
{
    QFile file(fileName);
    if (QFileInfo(fileName).isDir() || !file.open(QIODevice::ReadOnly)) {
        const QString reason = QFileInfo(fileName).isDir() ? QStringLiteral("Is a directory") : file.errorString();
        throw Exception(QStringLiteral("Cannot open file \"%1\". %2").arg(QFileInfo(fileName).absoluteFilePath(), reason));
    }
    if (file.size() == 0)
        return;
    QString text;
    {
        const QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError)
            throw Exception(QStringLiteral("Cannot read file \"%1\". %2").arg(QFileInfo(fileName).absoluteFilePath(), file.errorString()));
        file.close();
        text = decodeText(bytes);
    }
    parseCsvText(target, options, std::move(text), maxRows, ignoreRows);
}

} // namespace platform
