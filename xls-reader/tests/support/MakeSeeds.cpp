// Writes the fuzz target's seed corpus into the folder given as argument.
#include "SeedWorkbooks.h"

#include <QDir>
#include <QFile>
#include <cstdio>

int main(int argc, char** argv)
{
    // Exactly one argument is required; anything else prints the usage and exits with 2, apart
    // from the write failure code 1.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    for (const xls_test::SeedFile& seed : xls_test::seedFiles()) {
        QFile file(dir.filePath(seed.name));
        // A short write counts as a failure, just like a failed open, and the first seed that
        // cannot be written stops the program.
        if (!file.open(QIODevice::WriteOnly) || file.write(seed.bytes) != seed.bytes.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
            return 1;
        }
    }
    return 0;
}
