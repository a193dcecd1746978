#include <Algorithm/topology/TopoSerial.h>

#include <atomic>

namespace Vel {
namespace Algorithm {

std::uint64_t TopoSerial::next()
{
    // Atomic so that topologies built on different threads never share a
    // number; within one thread the numbers follow creation order.
    static std::atomic<std::uint64_t> counter(0);
    return ++counter;
}

} // namespace Algorithm
} // namespace Vel
