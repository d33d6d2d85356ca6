// Build tool: writes the version resource of a program to a file, for the
// build to place in a section of the program's executable.
//   make-version-resource <output> <file version> <product name> [key=value...]
#include "VersionResource.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 4) {
        std::fputs("usage: make-version-resource <output> <file version> <product name> [key=value...]\n", stderr);
        return 2;
    }
    const auto version = version_resource::parseVersion(args[2]);
    if (!version) {
        std::fprintf(stderr, "not a version of four numbers: %s\n", qPrintable(args[2]));
        return 2;
    }
    version_resource::Contents contents;
    contents.fixed->fileVersionMS = contents.fixed->productVersionMS = version->first;
    contents.fixed->fileVersionLS = contents.fixed->productVersionLS = version->second;
    // English (United Kingdom), Windows-1252.
    contents.translations = {0x04E40809};
    contents.tableName = QStringLiteral("080904E4");
    contents.strings = {{QStringLiteral("FileVersion"), args[2]}, {QStringLiteral("ProductName"), args[3]},
        {QStringLiteral("ProductVersion"), args[2]}};
    for (qsizetype i = 4; i < args.size(); ++i) {
        const qsizetype equals = args[i].indexOf(QLatin1Char('='));
        if (equals > 0)
            contents.strings.append({args[i].left(equals), args[i].mid(equals + 1)});
    }
    QFile out(args[1]);
    if (!out.open(QIODevice::WriteOnly) || out.write(version_resource::write(contents)) < 0) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(args[1]));
        return 1;
    }
    return 0;
}
