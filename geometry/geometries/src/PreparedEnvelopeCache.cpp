#include <Geometries/PreparedEnvelopeCache.h>

#include <Geometries/Envelope.h>
#include <Geometries/Geometry.h>

namespace Vel {
namespace Geometries {

Envelope* PreparedEnvelopeCache::prepare(const Geometry& geometry)
{
    if (!m_envelope) {
        m_envelope.reset(Envelope::create());
        *m_envelope = geometry.getEnvelope();
    } else if (!m_envelope->isValid()) {
        *m_envelope = geometry.getEnvelope();
    }
    return m_envelope.get();
}

void PreparedEnvelopeCache::Release::operator()(Envelope* envelope) const noexcept
{
    Envelope::destroy(envelope);
}

} // namespace Geometries
} // namespace Vel
