#include <Geometries/PreparedEnvelopeCache.h>

#include <Geometries/Envelope.h>
#include <Geometries/Geometry.h>

#include <mutex>
#include <unordered_map>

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

namespace {

// The envelopes of the prepared slots, by slot. Made on first use and never
// destroyed, so that points destroyed at exit still find it.
struct SlotTable {
    std::mutex mutex;
    std::unordered_map<const PreparedEnvelopeSlot*, Envelope*> envelopes;
};

SlotTable& slotTable()
{
    static SlotTable* const table = new SlotTable;
    return *table;
}

} // namespace

Envelope* PreparedEnvelopeSlot::find() const
{
    SlotTable& table = slotTable();
    const std::lock_guard<std::mutex> lock(table.mutex);
    return table.envelopes.at(this);
}

Envelope* PreparedEnvelopeSlot::prepare(const Geometry& geometry)
{
    if (m_held) {
        Envelope* envelope = find();
        if (!envelope->isValid())
            *envelope = geometry.getEnvelope();
        return envelope;
    }
    struct Destroy {
        void operator()(Envelope* envelope) const noexcept { Envelope::destroy(envelope); }
    };
    std::unique_ptr<Envelope, Destroy> made(Envelope::create());
    *made = geometry.getEnvelope();
    SlotTable& table = slotTable();
    {
        const std::lock_guard<std::mutex> lock(table.mutex);
        table.envelopes.emplace(this, made.get());
    }
    m_held = true;
    return made.release();
}

void PreparedEnvelopeSlot::drop() noexcept
{
    Envelope* envelope = nullptr;
    {
        SlotTable& table = slotTable();
        const std::lock_guard<std::mutex> lock(table.mutex);
        const auto found = table.envelopes.find(this);
        envelope = found->second;
        table.envelopes.erase(found);
    }
    m_held = false;
    // Outside the lock: the envelope's own points give nothing back, but
    // they would take the lock if they did.
    Envelope::destroy(envelope);
}

} // namespace Geometries
} // namespace Vel
