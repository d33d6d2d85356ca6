// Real workbooks and the fuzz seeds, walked through the compound file and
// the record reader.
#include "WorkbookWalk.h"

#include "SeedWorkbooks.h"
#include "core/Exception.h"
#include "testing/TestPaths.h"

#include <QDir>
#include <QFile>
#include <QTextStream>
#include <gtest/gtest.h>

namespace {

// The shared folder of real workbooks, where present.
QString corpusDir()
{
    const QStringList candidates = {qEnvironmentVariable("XLS_CORPUS_DIR"),
                                    testing_support::sourcePath("../shared/xls-corpus"),
                                    QStringLiteral("/work/shared/xls-corpus")};
    for (const QString& dir : candidates)
        if (!dir.isEmpty() && QFile::exists(dir + "/expected.tsv"))
            return dir;
    return QString();
}

// Messages these layers raise for a refused file; later layers (a BIFF5
// stream named "Book", for instance) refuse the rest.
bool isReaderMessage(const QString& message)
{
    static const QStringList prefixes = {"The file \"", "Error reading", "End of stream reached", "File is password",
                                         "Template file is saved", "Record with ID", "Argument out of range",
                                         "Invalid OLE Stream", "Trying to add more than one CONTINUE"};
    for (const QString& prefix : prefixes)
        if (message.startsWith(prefix))
            return true;
    return false;
}

} // namespace

TEST(WorkbookCorpus, RealFilesThroughTheRecordLayer)
{
    const QString dir = corpusDir();
    if (dir.isEmpty())
        GTEST_SKIP() << "workbook corpus not present";
    QFile expected(dir + "/expected.tsv");
    ASSERT_TRUE(expected.open(QIODevice::ReadOnly));
    QTextStream lines(&expected);
    lines.readLine(); // column titles
    int files = 0;
    while (!lines.atEnd()) {
        const QStringList fields = lines.readLine().split('\t');
        if (fields.size() < 2)
            continue;
        SCOPED_TRACE(fields[0].toStdString());
        QFile file(dir + "/files/" + fields[0]);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        ++files;
        try {
            const xls_fuzz::WalkSummary summary = xls_fuzz::WalkWorkbookFile(bytes);
            EXPECT_NE(fields[1], "refuse") << "opened a file that must be refused";
            if (fields[1] == "open") {
                EXPECT_GT(summary.records, 0);
            }
        } catch (const platform::Exception& e) {
            if (fields[1] == "open")
                ADD_FAILURE() << "refused: " << e.message().toStdString();
            else if (fields[1] == "refuse")
                EXPECT_EQ(e.message(), fields.value(2));
            else
                EXPECT_TRUE(isReaderMessage(e.message())) << e.message().toStdString();
        }
    }
    EXPECT_GT(files, 0);
}

// The two files whose shared string table states more strings than it holds.
TEST(WorkbookCorpus, SharedStringTablesThatStateTooManyStrings)
{
    const QString dir = corpusDir();
    if (dir.isEmpty())
        GTEST_SKIP() << "workbook corpus not present";
    for (const char* name : {"calamine-gh548_incorrect_sst_unique_count.xls", "edr-ExcelLibrary_newdoc.xls"}) {
        QFile file(dir + "/files/" + name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        const xls_fuzz::WalkSummary summary = xls_fuzz::WalkWorkbookFile(file.readAll());
        EXPECT_GT(summary.textCells, 0) << name;
    }
}

// The seed corpus, through the fuzz target's own entry.
TEST(FuzzSeeds, RunThroughTheFuzzEntry)
{
    const QDir dir(testing_support::sourcePath("xls-reader/fuzz/seeds"));
    const QStringList names = dir.entryList(QDir::Files);
    ASSERT_FALSE(names.isEmpty());
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        xls_fuzz::FuzzOneInput(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
    }
    // The seeds are valid workbooks: they walk without a message.
    for (const xls_test::SeedFile& seed : xls_test::seedFiles()) {
        SCOPED_TRACE(seed.name.toStdString());
        QByteArray bytes = seed.bytes;
        if (!seed.name.endsWith(".xls"))
            continue;
        const xls_fuzz::WalkSummary summary = xls_fuzz::WalkWorkbookFile(bytes);
        EXPECT_GE(summary.sharedStrings, 4);
        EXPECT_GT(summary.textCells, 6);
    }
}
