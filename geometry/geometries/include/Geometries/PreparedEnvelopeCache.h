#pragma once

// The prepared envelope of a geometry, owned by the geometry: created on
// first request and recomputed only when found invalid. Edits never refresh
// it; editors reset it (Envelope::reset).
//
// A geometry's copy never shares its source's envelope: copying a cache gives
// an empty one, and assigning one empties the target, which then prepares
// its own envelope when next asked.

#include <memory>

namespace Vel {
namespace Geometries {

class Envelope;
class Geometry;

class PreparedEnvelopeCache {
public:
    PreparedEnvelopeCache() = default;
    PreparedEnvelopeCache(const PreparedEnvelopeCache&) noexcept {}
    PreparedEnvelopeCache& operator=(const PreparedEnvelopeCache& other) noexcept
    {
        if (this != &other)
            m_envelope.reset();
        return *this;
    }
    ~PreparedEnvelopeCache() = default;

    // The envelope as it stands; null when never prepared.
    Envelope* get() const { return m_envelope.get(); }
    // Creates the envelope of geometry, or recomputes it when it is invalid.
    Envelope* prepare(const Geometry& geometry);

private:
    // Envelope::destroy; out of line, so that this header does not need the
    // complete Envelope (which itself holds points).
    struct Release {
        void operator()(Envelope* envelope) const noexcept;
    };
    std::unique_ptr<Envelope, Release> m_envelope;
};

// The prepared envelope of a point, kept in a table beside it instead of in
// it. Points are held by the million in lines, arcs and envelopes and hardly
// any of them is ever prepared, so a pointer in each would cost a quarter of
// the point for nothing; the slot keeps only whether the table holds an
// envelope for it (one byte, which fits in the room the point's base class
// leaves after its own fields). The envelope is found by the slot's address:
// copying a slot gives one without an envelope, assigning one drops the
// target's envelope, and a slot gives its envelope back when destroyed, as
// the cache above does. The table is shared by all threads and locked.
class PreparedEnvelopeSlot {
public:
    PreparedEnvelopeSlot() = default;
    PreparedEnvelopeSlot(const PreparedEnvelopeSlot&) noexcept {}
    PreparedEnvelopeSlot& operator=(const PreparedEnvelopeSlot& other) noexcept
    {
        if (this != &other)
            release();
        return *this;
    }
    ~PreparedEnvelopeSlot() { release(); }

    // The envelope as it stands; null when never prepared.
    Envelope* get() const { return m_held ? find() : nullptr; }
    // Creates the envelope of geometry, or recomputes it when it is invalid.
    Envelope* prepare(const Geometry& geometry);

private:
    void release() noexcept
    {
        if (m_held)
            drop();
    }
    Envelope* find() const;
    void drop() noexcept;

    bool m_held = false;
};

} // namespace Geometries
} // namespace Vel
