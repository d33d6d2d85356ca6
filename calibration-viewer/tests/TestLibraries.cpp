/*
 * Helpers for the viewer's tests: a library file written into a temporary folder, a point grid
 * built from literal rows, and the path of a shipped sample.
 */
#include "TestLibraries.h"

#include "core/TextCodec.h"
#include "testing/TestPaths.h"

#include <QFile>

namespace quorbit::test {

QString writeLibrary(const QTemporaryDir& folder, const QString& name, const QStringList& lines)
{
    const QString path = folder.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    // The join puts CRLF only between lines, so one more is appended to end the last line as well.
    file.write(platform::encodeWindows1252(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
    return path;
}

PointGrid gridOf(std::initializer_list<QStringList> rows)
{
    PointGrid grid;
    // The first row given lands on kFirstPointRow, and each further row on the next index.
    int row = kFirstPointRow;
    for (const QStringList& cells : rows)
        grid.fillRow(row++, cells);
    return grid;
}

QString samplePath(const QString& name)
{
    return testing_support::sourcePath(QStringLiteral("calibration-viewer/samples/") + name);
}

} // namespace quorbit::test
