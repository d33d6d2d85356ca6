/*
 * Clear frees the BOF and EOF records that every section owns.
 */
#include "workbook/UXlsSections.h"

namespace xls {

void TBaseSection::Clear()
{
    FBOF.reset();
    FEOF.reset();
}

} // namespace xls
