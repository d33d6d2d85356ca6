#include "TestPorts.h"

#include <stdexcept>
#include <string>

namespace testing_support {

quint16 testPortBase(PortBlock block, int slot)
{
    if (slot < 0 || slot >= kSlotsPerBlock)
        throw std::out_of_range("test port slot out of the table: " + std::to_string(slot));
    const int first = block == PortBlock::Tethering ? 20000 : 24000;
    return quint16(first + slot * kPortsPerSlot);
}

} // namespace testing_support
