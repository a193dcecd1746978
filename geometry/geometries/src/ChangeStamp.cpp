#include <Geometries/ChangeStamp.h>

namespace Vel {
namespace Geometries {

namespace {

std::atomic<std::uint64_t> nextStampValue{1};

} // namespace

std::uint64_t ChangeStamp::draw() const noexcept
{
    const std::uint64_t fresh = nextStampValue.fetch_add(1, std::memory_order_relaxed);
    std::uint64_t expected = 0;
    // Another reader may have drawn first; both then use its value.
    if (m_value.compare_exchange_strong(expected, fresh, std::memory_order_relaxed))
        return fresh;
    return expected;
}

} // namespace Geometries
} // namespace Vel
