/*
 * Finds the shared corpus of real workbooks and reads its expected.tsv. corpusDir and
 * corpusMissing both start from the path corpusCandidate builds, so the skip message names the
 * same file the lookup missed. readCorpusExpectations turns each tab-separated line into one
 * expectation. The prefix list lets tests tell messages raised by the compound file and record
 * layers from any others.
 */
#include "CorpusFiles.h"

#include "testing/TestPaths.h"

#include <QDir>
#include <QFile>
#include <QTextStream>

namespace xls_test {

namespace {

// Where the corpus is looked for: the folder XLS_CORPUS_DIR names when it is
// set, otherwise the shared folder beside the repository.
QString corpusCandidate()
{
    const QString named = qEnvironmentVariable("XLS_CORPUS_DIR");
    // An XLS_CORPUS_DIR that is set but empty counts as unset, so the lookup falls back to the
    // folder beside the repository.
    return named.isEmpty() ? QDir::cleanPath(testing_support::sourcePath("../shared/xls-corpus")) : named;
}

} // namespace

QString corpusDir()
{
    const QString dir = corpusCandidate();
    // The folder only counts as present when it holds expected.tsv; a folder without that file
    // gives the same empty string as no folder at all.
    return QFile::exists(dir + "/expected.tsv") ? dir : QString();
}

std::string corpusMissing()
{
    // The wording is chosen by the same test corpusCandidate uses, so the message explains the
    // place that was actually searched.
    const QString why = qEnvironmentVariable("XLS_CORPUS_DIR").isEmpty()
        ? QStringLiteral("beside the repository; XLS_CORPUS_DIR may name another folder")
        : QStringLiteral("in the folder XLS_CORPUS_DIR names");
    return QStringLiteral("workbook corpus not present: no %1 (looked %2)")
        .arg(corpusCandidate() + "/expected.tsv", why)
        .toStdString();
}

QList<CorpusExpectation> readCorpusExpectations(const QString& dir)
{
    QList<CorpusExpectation> list;
    QFile expected(dir + "/expected.tsv");
    // A file that cannot be opened gives an empty list rather than an error.
    if (!expected.open(QIODevice::ReadOnly))
        return list;
    QTextStream lines(&expected);
    lines.readLine(); // column titles
    while (!lines.atEnd()) {
        const QStringList fields = lines.readLine().split('\t');
        // Lines with fewer than two fields, such as a blank last line, are skipped; the third
        // column is optional, e.g. "a.xls\topen" gives {a.xls, open, ""} because fields.value(2)
        // returns an empty string.
        if (fields.size() >= 2)
            list.append({fields[0], fields[1], fields.value(2)});
    }
    return list;
}

const QStringList& recordLayerMessagePrefixes()
{
    // Built once on the first call and then handed out by reference.
    static const QStringList prefixes
        = {"The file \"", "Error reading", "End of stream reached", "File is password", "Template file is saved",
            "Record with ID", "Argument out of range", "Invalid OLE Stream", "Trying to add more than one CONTINUE"};
    return prefixes;
}

bool startsWithAnyOf(const QString& message, const QStringList& prefixes)
{
    // The first matching prefix ends the search; an empty list always gives false.
    for (const QString& prefix : prefixes)
        if (message.startsWith(prefix))
            return true;
    return false;
}

} // namespace xls_test
