#pragma once

// Small valid workbooks built record by record: the fuzz target's seed
// corpus and fixtures for walking a whole stream.

#include <QByteArray>
#include <QString>
#include <vector>

namespace xls_test {

struct SeedFile {
    QString name;
    QByteArray bytes;
};

// A workbook stream: globals with a shared string table (split across a
// CONTINUE record with a width switch when `large`), one worksheet with text,
// number and formula cells, and the records linked into formulas and links.
QByteArray seedWorkbookStream(bool large);

// The seeds: whole compound files and bare workbook streams.
std::vector<SeedFile> seedFiles();

} // namespace xls_test
