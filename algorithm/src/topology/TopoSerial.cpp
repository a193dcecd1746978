#include <Algorithm/topology/TopoSerial.h>

namespace Vel {
namespace Algorithm {

std::atomic<std::uint64_t> TopoSerial::s_counter(0);

} // namespace Algorithm
} // namespace Vel
