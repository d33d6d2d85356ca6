/*
 * Reads the seed files of the two fuzz targets from the source tree and runs every seed through
 * both walks. Each library seed must yield at least one picked run, and the point seeds together
 * must yield at least one fit. Seeds given to the other walk need only finish without a crash or
 * an unreported exception.
 */
#include "LibraryWalk.h"
#include "testing/TestPaths.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

QList<QByteArray> seeds(const QString& folder)
{
    // sourcePath resolves the seed folder in the source tree, not the build tree.
    const QDir dir(testing_support::sourcePath(QStringLiteral("calibration-viewer/fuzz/seeds/") + folder));
    QList<QByteArray> contents;
    for (const QString& name : dir.entryList(QDir::Files)) {
        QFile file(dir.filePath(name));
        // A seed file that cannot be opened is skipped and not counted.
        if (file.open(QIODevice::ReadOnly))
            contents << file.readAll();
    }
    return contents;
}

} // namespace

// The seeds the fuzz targets start from run through the same entries, the
// damaged libraries among them.
TEST(QuorbitFuzzSeeds, RunThroughTheFuzzEntries)
{
    const QList<QByteArray> libraries = seeds(QStringLiteral("library"));
    ASSERT_FALSE(libraries.isEmpty());
    for (const QByteArray& bytes : libraries) {
        EXPECT_GT(quorbit_fuzz::WalkLibrary(bytes), 0);
        // The return value is ignored; a library given to the point walk need not fit anything.
        quorbit_fuzz::WalkPoints(bytes);
    }
    const QList<QByteArray> points = seeds(QStringLiteral("points"));
    ASSERT_FALSE(points.isEmpty());
    int fitted = 0;
    for (const QByteArray& bytes : points) {
        fitted += quorbit_fuzz::WalkPoints(bytes);
        // A point seed given to the library walk may list no runs at all.
        quorbit_fuzz::WalkLibrary(bytes);
    }
    EXPECT_GT(fitted, 0);
}
