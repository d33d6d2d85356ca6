#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <string>

namespace xls_test {

// The shared folder of real workbooks (the folder XLS_CORPUS_DIR names, or
// ../shared/xls-corpus beside the repository), or empty when it is not present.
QString corpusDir();
// Why a test of the corpus is skipped: the file it looked for and missed.
std::string corpusMissing();

// One line of the corpus's expected.tsv: what the reader must do with a file
// ("open", "refuse" with a message, or "damaged").
struct CorpusExpectation {
    QString name;
    QString expectation;
    QString message;
};
QList<CorpusExpectation> readCorpusExpectations(const QString& dir);

// Beginnings of the messages the compound file and record layers raise.
const QStringList& recordLayerMessagePrefixes();
bool startsWithAnyOf(const QString& message, const QStringList& prefixes);

} // namespace xls_test
