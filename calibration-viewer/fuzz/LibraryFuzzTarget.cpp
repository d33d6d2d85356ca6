// libFuzzer entry of the calibration library reader.
#include "LibraryWalk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    quorbit_fuzz::FuzzLibrary(data, size);
    return 0;
}
