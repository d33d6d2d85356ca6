// libFuzzer entry of the workbook reader.
#include "WorkbookWalk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    xls_fuzz::FuzzOneInput(data, size);
    return 0;
}
