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

} // namespace Geometries
} // namespace Vel
