#include "TestPorts.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testing_support {

quint16 testPortBase(PortBlock block, int slot)
{
    if (slot < 0 || slot >= kSlotsPerBlock)
        throw std::out_of_range("test port slot out of the table: " + std::to_string(slot));
    const int first = block == PortBlock::Tethering ? 20000 : 24000;
    return quint16(first + slot * kPortsPerSlot);
}

void holdTestPortSlot(PortBlock block, int slot)
{
    testPortBase(block, slot); // a slot outside the table is refused
    static std::mutex mutex;
    static std::set<std::pair<int, int>> held;
    const std::lock_guard<std::mutex> guard(mutex);
    if (!held.insert({int(block), slot}).second)
        return;
    // One place for every user and checkout on the machine, as the ports are.
    const char* folder = "/tmp/suite-test-ports";
    if (::mkdir(folder, 01777) == 0)
        ::chmod(folder, 01777);
    const std::string path = std::string(folder) + (block == PortBlock::Tethering ? "/tethering-" : "/client-")
        + std::to_string(slot) + ".lock";
    // Not inherited by the programs a test starts; the kernel lets the lock
    // go when this process ends, however it ends.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return; // no lock to be had: the slot is used as before
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        return;
    std::fprintf(stderr, "test port slot %s is in use by another run; waiting for it\n", path.c_str());
    while (::flock(fd, LOCK_EX) < 0 && errno == EINTR) { }
}

} // namespace testing_support
