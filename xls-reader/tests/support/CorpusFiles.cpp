#include "CorpusFiles.h"

#include "testing/TestPaths.h"

#include <QFile>
#include <QTextStream>

namespace xls_test {

QString corpusDir()
{
    const QStringList candidates = {qEnvironmentVariable("XLS_CORPUS_DIR"),
        testing_support::sourcePath("../shared/xls-corpus"), QStringLiteral("/work/shared/xls-corpus")};
    for (const QString& dir : candidates)
        if (!dir.isEmpty() && QFile::exists(dir + "/expected.tsv"))
            return dir;
    return QString();
}

QList<CorpusExpectation> readCorpusExpectations(const QString& dir)
{
    QList<CorpusExpectation> list;
    QFile expected(dir + "/expected.tsv");
    if (!expected.open(QIODevice::ReadOnly))
        return list;
    QTextStream lines(&expected);
    lines.readLine(); // column titles
    while (!lines.atEnd()) {
        const QStringList fields = lines.readLine().split('\t');
        if (fields.size() >= 2)
            list.append({fields[0], fields[1], fields.value(2)});
    }
    return list;
}

const QStringList& recordLayerMessagePrefixes()
{
    static const QStringList prefixes
        = {"The file \"", "Error reading", "End of stream reached", "File is password", "Template file is saved",
            "Record with ID", "Argument out of range", "Invalid OLE Stream", "Trying to add more than one CONTINUE"};
    return prefixes;
}

bool startsWithAnyOf(const QString& message, const QStringList& prefixes)
{
    for (const QString& prefix : prefixes)
        if (message.startsWith(prefix))
            return true;
    return false;
}

} // namespace xls_test
