// libFuzzer entry of the calibration fits.
#include "LibraryWalk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    quorbit_fuzz::FuzzFits(data, size);
    return 0;
}
