// Real workbooks and the fuzz seeds, walked through the compound file and
// the record reader.
#include "WorkbookWalk.h"

#include "CorpusFiles.h"
#include "SeedWorkbooks.h"
#include "core/Exception.h"
#include "testing/TestPaths.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using xls_test::corpusDir;

TEST(WorkbookCorpus, RealFilesThroughTheRecordLayer)
{
    const QString dir = corpusDir();
    // An empty path means no corpus is available, so the test is skipped rather than failed.
    if (dir.isEmpty())
        GTEST_SKIP() << xls_test::corpusMissing();
    int files = 0;
    // Each entry's expectation chooses the check: "open" must walk and yield records, "refuse"
    // must throw exactly the listed message, and any other value accepts either outcome.
    for (const xls_test::CorpusExpectation& entry : xls_test::readCorpusExpectations(dir)) {
        SCOPED_TRACE(entry.name.toStdString());
        QFile file(dir + "/files/" + entry.name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        ++files;
        try {
            const xls_fuzz::WalkSummary summary = xls_fuzz::WalkWorkbookFile(bytes);
            // Reaching this line means the walk threw nothing, which is only wrong for a file
            // listed as "refuse".
            EXPECT_NE(entry.expectation, "refuse") << "opened a file that must be refused";
            if (entry.expectation == "open") {
                EXPECT_GT(summary.records, 0);
            }
        } catch (const platform::Exception& e) {
            // A thrown message is checked according to the expectation: any message fails an
            // "open" file, and for other expectations it must begin with one of the record layer's
            // known prefixes.
            if (entry.expectation == "open")
                ADD_FAILURE() << "refused: " << e.message().toStdString();
            else if (entry.expectation == "refuse")
                EXPECT_EQ(e.message(), entry.message);
            else
                EXPECT_TRUE(xls_test::startsWithAnyOf(e.message(), xls_test::recordLayerMessagePrefixes()))
                    << e.message().toStdString();
        }
    }
    // Guards against an empty expectation list, which would otherwise let the loop pass without
    // checking anything.
    EXPECT_GT(files, 0);
}

// The two files whose shared string table states more strings than it holds.
TEST(WorkbookCorpus, SharedStringTablesThatStateTooManyStrings)
{
    const QString dir = corpusDir();
    if (dir.isEmpty())
        GTEST_SKIP() << xls_test::corpusMissing();
    for (const char* name : {"calamine-gh548_incorrect_sst_unique_count.xls", "edr-ExcelLibrary_newdoc.xls"}) {
        QFile file(dir + "/files/" + name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        // There is no try block here, so a thrown message fails the test; the walk must also
        // produce text cells despite the overstated count.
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
        // Only a normal return is required: the fuzz entry is given every seed, including those
        // that are not workbooks, and nothing about its result is checked.
        xls_fuzz::FuzzOneInput(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
    }
    // The seeds are valid workbooks: they walk without a message.
    for (const xls_test::SeedFile& seed : xls_test::seedFiles()) {
        SCOPED_TRACE(seed.name.toStdString());
        QByteArray bytes = seed.bytes;
        // Seeds without the .xls suffix are excluded from the string and cell counts below.
        if (!seed.name.endsWith(".xls"))
            continue;
        const xls_fuzz::WalkSummary summary = xls_fuzz::WalkWorkbookFile(bytes);
        EXPECT_GE(summary.sharedStrings, 4);
        EXPECT_GT(summary.textCells, 6);
    }
}
