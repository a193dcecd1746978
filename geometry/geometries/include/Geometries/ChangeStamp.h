#pragma once

// A stamp that names one state of an editable geometry, so that a cache built
// from the geometry can tell cheaply whether it still describes it.
//
// Every stamp value is drawn once from a process-wide counter and never
// handed out again: two reads give the same value only when no edit came in
// between, and a geometry made later (even at the same address) never shows
// an earlier geometry's value. An edit only clears the value (a relaxed
// atomic store, cheap enough for accessors in inner loops); the next read
// draws a fresh one.
//
// The owner clears the stamp in every member that can change its contents,
// including the accessors that hand out non-const references. A reference
// kept from such an accessor and written through after a later read of the
// stamp is not seen: edit through a fresh accessor call.

#include <atomic>
#include <cstdint>

namespace Vel {
namespace Geometries {

class ChangeStamp {
public:
    ChangeStamp() noexcept = default;
    // A copy is a different geometry: it starts without a value.
    ChangeStamp(const ChangeStamp&) noexcept {}
    ChangeStamp& operator=(const ChangeStamp&) noexcept
    {
        touch();
        return *this;
    }
    ~ChangeStamp() = default;

    // Marks the contents as changed.
    void touch() noexcept { m_value.store(0, std::memory_order_relaxed); }

    // The value of the current contents; never 0. Safe to call from several
    // threads at once while nobody edits.
    std::uint64_t value() const noexcept
    {
        const std::uint64_t current = m_value.load(std::memory_order_relaxed);
        return current != 0 ? current : draw();
    }

private:
    std::uint64_t draw() const noexcept;

    mutable std::atomic<std::uint64_t> m_value{0};
};

} // namespace Geometries
} // namespace Vel
