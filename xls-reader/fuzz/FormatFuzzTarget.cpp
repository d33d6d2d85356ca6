// libFuzzer entry of the number renderers: the prepared format against
// FormatCellValue.
#include "FormatCompare.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    xls_fuzz::FuzzNumberFormat(data, size);
    return 0;
}
