// Overlaps between a subject polygon and its clip polygons removed.

#include <RefineKernel/PolygonAnalysis/PolygonAdjuster.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <CartoKernel/aggregate/PolygonMerge.h>
#include <CartoKernel/repair/GeometryUtilBufferNormalize.h>
#include <Geometries/GeometryCollection.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>
#include <GeosBridge/GeometryPreparedAlgo.h>

namespace Vel {
namespace RefineKernel {

using Algorithm::GeometryAlgorithm;
using CartoKernel::GeometryUtilBufferNormalize;
using CartoKernel::PolygonMerge;
using Geometries::Geometry;
using Geometries::GeometryCollection;
using Geometries::GeometryFactory;
using Geometries::GeometryType_GeometryCollection;
using Geometries::GeometryType_MultiPolygon;
using Geometries::GeometryType_Polygon;
using Geometries::MultiPolygon;
using Geometries::Polygon;
using GeosBridge::GeometryAlgo;
using GeosBridge::GeometryPreparedAlgo;

// Outcome of one pass over a group of huts. The slots run parallel to the positions given to the
// pass, and a null slot means that nothing of that hut is left. Both the subject and the slots are
// new geometries, which dealProcess() must store or free.
struct PolygonAdjuster::Pass {
    Geometry* subject = nullptr;
    GeometryList slots;
    // False when the pass had nothing to do and left the subject alone.
    bool ran = false;
};

namespace {

// Taking the pointer by reference lets it be nulled here, so a member or list entry never keeps
// the address of a freed geometry.
void polygonAdjusterRelease(Geometry*& geometry)
{
    GeometryFactory::destoryGeometry(geometry);
    geometry = nullptr;
}

} // namespace

// The thresholds start at zero, so until they are set an overlap of any positive area counts as a
// real one, and clearances have no width.
PolygonAdjuster::PolygonAdjuster()
    : m_subject(nullptr),
      m_resultSubject(nullptr),
      m_offsetEpsilon(0.0),
      m_shrinkEpsilon(0.0),
      m_intersectAreaEpsilon(0.0),
      m_remainAreaEpsilon(0.0),
      m_filterHutInRing(true),
      m_buffer(GeometryUtilBufferNormalize::create()),
      m_crossProcess(false)
{
}

PolygonAdjuster::~PolygonAdjuster()
{
    reset();
    GeometryUtilBufferNormalize::destroy(m_buffer);
}

PolygonAdjuster* PolygonAdjuster::create() { return new PolygonAdjuster(); }

void PolygonAdjuster::destroy(PolygonAdjuster*& adjuster)
{
    delete adjuster;
    adjuster = nullptr;
}

// With adopt the object takes over the pointer, otherwise it stores a clone and the caller keeps
// its own. A null subject is ignored, and the one set before stays.
void PolygonAdjuster::setSubjectPolygon(Geometry* subject, bool adopt)
{
    if (subject == nullptr)
        return;
    Geometry* stored = adopt ? subject : subject->clone();
    // Adopting the pointer that is already stored must not free it, or the next line would store a
    // dead address.
    if (m_subject != stored)
        polygonAdjusterRelease(m_subject);
    m_subject = stored;
}

// Ownership sits in m_clipGeometries alone; m_singleClips only borrows polygons from it, and
// m_owners says which entry each came from. Adding one Polygon and then a MultiPolygon of three
// parts gives four single clips with owners 0, 1, 1, 1.
void PolygonAdjuster::addClipPolygon(Geometry* clip, bool adopt)
{
    if (clip == nullptr)
        return;
    Geometry* stored = adopt ? clip : clip->clone();
    m_clipGeometries.push_back(stored);
    const std::size_t owner = m_clipGeometries.size() - 1;
    // A geometry of another type gets no single clip. It still holds its place in
    // m_clipGeometries, and dealProcess() hands back a clone of it.
    if (stored->getGeometryType() == GeometryType_Polygon) {
        m_singleClips.push_back(stored);
        m_owners.push_back(owner);
    } else if (stored->getGeometryType() == GeometryType_MultiPolygon) {
        const auto* parts = static_cast<const MultiPolygon*>(stored);
        for (std::uint64_t i = 0; i < parts->getCount(); ++i) {
            m_singleClips.push_back(parts->getPolygon(i));
            m_owners.push_back(owner);
        }
    }
}

// These four values live in m_buffer and act on each buffer built later. reset() does not touch
// them.
void PolygonAdjuster::setFuzzyTolerance(double value) { m_buffer->setFuzzyTolerance(value); }
void PolygonAdjuster::setIntersectionEpsilon(double value) { m_buffer->setIntersectionEpsilon(value); }
void PolygonAdjuster::setRedundancyVertexTolerance(double value) { m_buffer->setRedundancyVertexTolerance(value); }
void PolygonAdjuster::setHoleRate(double value) { m_buffer->setHoleRate(value); }

// Result pointers from an earlier run die here, which happens at the start of both dealProcess()
// and reset().
void PolygonAdjuster::releaseResults()
{
    polygonAdjusterRelease(m_resultSubject);
    for (Geometry*& result : m_resultClips)
        polygonAdjusterRelease(result);
    m_resultClips.clear();
}

// Drops results, subject and clips but keeps the thresholds, so the object can take new input. The
// single clips point into the clip geometries, so both lists have to be emptied together.
void PolygonAdjuster::reset()
{
    releaseResults();
    polygonAdjusterRelease(m_subject);
    for (Geometry*& clip : m_clipGeometries)
        polygonAdjusterRelease(clip);
    m_clipGeometries.clear();
    m_singleClips.clear();
    m_owners.clear();
}

// Sorts the single clips by their relation to the subject, handles each group by its own method,
// and then gathers the pieces back into one result per added clip geometry. The inputs are only
// read, so the method can be run again after a threshold has changed.
void PolygonAdjuster::dealProcess()
{
    releaseResults();
    const std::size_t count = m_singleClips.size();
    std::vector<std::size_t> apart, inner, outer, crossing;
    GeosBridge::PreparedGeometry* prepared = m_subject ? GeometryPreparedAlgo::create(m_subject) : nullptr;
    for (std::size_t i = 0; i < count; ++i) {
        const Geometry* clip = m_singleClips[i];
        // The order of the tests decides the borderline cases. A clip equal to the subject is both
        // contained and within, and goes to inner because that is asked first. A clip that only
        // touches the subject's edge intersects it without either relation and goes to crossing.
        // Without a subject each clip lands in apart.
        if (prepared == nullptr || !GeometryPreparedAlgo::preparedintersects(prepared, clip))
            apart.push_back(i);
        else if (GeometryPreparedAlgo::preparedcontains(prepared, clip))
            inner.push_back(i);
        else if (GeometryPreparedAlgo::preparedwithin(prepared, clip))
            outer.push_back(i);
        else
            crossing.push_back(i);
    }
    GeometryPreparedAlgo::destroy(prepared);

    // One owned slot per single clip. The groups do not overlap, so each slot is written by one
    // group at most.
    std::vector<Geometry*> slots(count, nullptr);
    // These huts surround the subject and are cut against the original one, before the crossing
    // huts change it.
    const GeometryList outerSlots = dealOuterHut(outer, m_subject);
    for (std::size_t k = 0; k < outerSlots.size(); ++k)
        slots[outer[k]] = outerSlots[k];

    Pass clipped;
    dealClipOperation(crossing, m_subject, clipped);
    for (std::size_t k = 0; k < clipped.slots.size(); ++k)
        slots[crossing[k]] = clipped.slots[k];

    // A subject the crossing huts took entirely stays gone.
    Pass holed;
    // Called even with no inner huts, because its subject becomes the result; in that case it is a
    // clone of the one passed in. The ran flag tells a null subject that was used up from a null
    // that means no crossing hut existed.
    dealAddInteriorRing(inner, clipped.ran ? clipped.subject : m_subject, holed);
    for (std::size_t k = 0; k < holed.slots.size(); ++k)
        slots[inner[k]] = holed.slots[k];
    m_resultSubject = holed.subject;
    // The holed pass returned a geometry of its own, so the intermediate subject can go.
    polygonAdjusterRelease(clipped.subject);

    for (std::size_t i : apart)
        slots[i] = m_singleClips[i]->clone();

    // One slot per clip geometry; one without polygons comes back as it is.
    std::size_t next = 0;
    // A single cursor is enough because owners were appended in rising order. With owners 0, 2, 2
    // the first clip takes slot 0, the second has no polygons and is cloned, and the third takes
    // slots 1 and 2.
    for (std::size_t owner = 0; owner < m_clipGeometries.size(); ++owner) {
        if (next == count || m_owners[next] != owner) {
            m_resultClips.push_back(m_clipGeometries[owner]->clone());
            continue;
        }
        Geometries::GeoVectorT<Polygon*> parts;
        for (; next < count && m_owners[next] == owner; ++next) {
            const Geometry* result = slots[next];
            // A null slot adds no part. If no part remains, a null entry is still pushed below, so
            // results keep the same index as the clip geometries.
            if (result == nullptr)
                continue;
            if (result->getGeometryType() == GeometryType_Polygon) {
                parts.push_back(static_cast<const Polygon*>(result)->clone());
            } else if (result->getGeometryType() == GeometryType_MultiPolygon) {
                const auto* many = static_cast<const MultiPolygon*>(result);
                for (std::uint64_t j = 0; j < many->getCount(); ++j)
                    parts.push_back(many->getPolygon(j)->clone());
            }
        }
        m_resultClips.push_back(partsToGeometry(parts));
    }
    // The parts above were cloned, so the slots still belong to this method.
    for (Geometry*& slot : slots)
        polygonAdjusterRelease(slot);
}

// Cuts the subject, grown by m_shrinkEpsilon, out of each hut that encloses it, which leaves a gap
// of that width between them. With no positions or no subject the list is empty, and the caller
// then copies nothing.
PolygonAdjuster::GeometryList PolygonAdjuster::dealOuterHut(const std::vector<std::size_t>& positions,
                                                            const Geometry* subject)
{
    GeometryList out;
    if (subject == nullptr)
        subject = m_subject;
    if (positions.empty() || subject == nullptr)
        return out;
    Geometry* grown = m_buffer->getBuffer(subject, m_shrinkEpsilon);
    for (std::size_t position : positions) {
        const Geometry* hut = m_singleClips[position];
        Geometry* holed = grown ? GeometryAlgo::difference(hut, grown) : nullptr;
        // Null is an empty hut only when the grown subject covers it;
        // otherwise the operation failed and the hut stays as it was.
        if (holed == nullptr && (grown == nullptr || !GeometryAlgo::covers(grown, hut)))
            holed = hut->clone();
        // Null is pushed as well, to keep the list in step with the positions.
        out.push_back(holed);
    }
    polygonAdjusterRelease(grown);
    return out;
}

// Cuts the huts one after another, each against the subject that the earlier ones left, so their
// order can change the result.
void PolygonAdjuster::dealClipOperation(const std::vector<std::size_t>& positions, const Geometry* subject,
                                        Pass& out)
{
    if (subject == nullptr)
        subject = m_subject;
    if (positions.empty() || subject == nullptr)
        return;
    out.ran = true;
    Geometry* current = subject->clone();
    for (std::size_t position : positions) {
        const Geometry* hut = m_singleClips[position];
        Geometry* slot = nullptr;
        // A failed hut is kept whole, and the next one goes on with the same subject, since
        // clipOne() changes it only on success.
        if (!clipOne(hut, current, slot))
            slot = hut->clone();
        out.slots.push_back(slot);
    }
    out.subject = current;
}

// Settles one crossing hut. False means an operation failed, with the subject unchanged and the
// slot null. True with a null slot means the hut has vanished.
bool PolygonAdjuster::clipOne(const Geometry* hut, Geometry*& subject, Geometry*& slot)
{
    slot = nullptr;
    if (subject == nullptr) {
        // Earlier huts took the whole subject: nothing is left to clip
        // against.
        slot = hut->clone();
        return true;
    }
    Geometry* overlap = GeometryAlgo::intersection(subject, hut);
    // A null intersection is taken as no overlap only if the two really do not intersect;
    // otherwise it counts as a failure.
    if (overlap == nullptr && GeometryAlgo::intersects(subject, hut))
        return false;
    // Only polygonal parts count, so a shared edge or point gives an area of 0.
    const double overlapArea = cacPolygonalArea(overlap);
    Geometry* band = m_buffer->getBuffer(subject, m_offsetEpsilon);
    Geometry* outside = band ? GeometryAlgo::difference(hut, band) : nullptr;
    const bool failed = band == nullptr || (outside == nullptr && !GeometryAlgo::covers(band, hut));
    polygonAdjusterRelease(band);
    if (failed) {
        polygonAdjusterRelease(overlap);
        polygonAdjusterRelease(outside);
        return false;
    }

    bool done = true;
    // A real overlap is settled in the hut's favour: the subject loses the whole hut, and the hut
    // keeps its part beyond the band plus the overlap shrunk by m_shrinkEpsilon. With a limit of
    // 1.0 an overlap of 4.0 comes here, while one of exactly 1.0 is handled by the branches below.
    if (overlapArea > m_intersectAreaEpsilon) {
        Geometries::GeoVectorT<Polygon*> parts;
        collectLargeParts(outside, m_remainAreaEpsilon, parts);
        Geometry* shrunk = m_buffer->getBuffer(overlap, -m_shrinkEpsilon);
        collectLargeParts(shrunk, m_remainAreaEpsilon, parts);
        polygonAdjusterRelease(shrunk);
        Geometry* rest = GeometryAlgo::difference(subject, hut);
        // A null rest is valid when the hut covers the subject. Otherwise the collected parts are
        // clones that nobody else owns, and they are freed here.
        if (rest == nullptr && !GeometryAlgo::covers(hut, subject)) {
            for (Polygon* part : parts)
                GeometryFactory::destoryGeometry(part);
            done = false;
        } else {
            slot = partsToGeometry(parts);
            polygonAdjusterRelease(subject);
            subject = rest;
        }
    } else if (outside == nullptr) {
        // The hut lies wholly within the subject's offset band.
    } else if (!m_crossProcess) {
        // The subject stays as it is, and the hut gives up whatever lies within the band.
        slot = keepLargeParts(outside, m_remainAreaEpsilon);
    } else if (outside->getGeometryType() == GeometryType_Polygon) {
        if (cacPolygonalArea(outside) > m_remainAreaEpsilon) {
            slot = outside;
            // The slot now owns the polygon, so the release at the end must not see it.
            outside = nullptr;
        }
    } else if (outside->getGeometryType() == GeometryType_MultiPolygon) {
        // The band would cut the hut in two: the hut stays whole and the
        // subject gives way to it and its offset band.
        Geometry* grown = m_buffer->getBuffer(hut, m_offsetEpsilon);
        // Small holes in the grown hut are filled first, or the difference would leave slivers of
        // the subject standing in them.
        Geometry* cut = dropSmallHoles(grown, m_remainAreaEpsilon);
        polygonAdjusterRelease(grown);
        Geometry* rest = cut ? GeometryAlgo::difference(subject, cut) : nullptr;
        if (cut == nullptr || (rest == nullptr && !GeometryAlgo::covers(cut, subject))) {
            done = false;
        } else {
            slot = hut->clone();
            polygonAdjusterRelease(subject);
            subject = rest;
        }
        polygonAdjusterRelease(cut);
    }
    polygonAdjusterRelease(outside);
    polygonAdjusterRelease(overlap);
    return done;
}

// Cuts the huts lying inside the subject out of it as holes and shrinks each hut by
// m_shrinkEpsilon. The hole has the hut's full outline, so the gap between the two comes from the
// shrinking alone.
void PolygonAdjuster::dealAddInteriorRing(const std::vector<std::size_t>& positions, const Geometry* subject,
                                          Pass& out)
{
    out.ran = true;
    if (subject == nullptr) {
        // No subject left to cut: the huts stay as they are.
        for (std::size_t position : positions)
            out.slots.push_back(m_singleClips[position]->clone());
        return;
    }
    GeometryList holes;
    for (std::size_t position : positions) {
        const Geometry* hut = m_singleClips[position];
        Geometry* slot = nullptr;
        // A hut below the limit gets a null slot and no hole, so the subject simply runs across
        // it. With a limit of 2.0 a hut of 1.9 vanishes and one of exactly 2.0 is kept.
        if (cacPolygonalArea(hut) >= m_intersectAreaEpsilon) {
            Geometry* shrunk = m_buffer->getBuffer(hut, -m_shrinkEpsilon);
            Geometry* cleaned = dropSmallHoles(shrunk, m_remainAreaEpsilon);
            slot = keepLargeParts(cleaned, m_remainAreaEpsilon);
            polygonAdjusterRelease(shrunk);
            polygonAdjusterRelease(cleaned);
        }
        // Only a hut that survived the shrinking makes a hole, or the subject would have an
        // opening with nothing in it. The list borrows the hut, and the cast merely fits the
        // list's element type.
        if (slot != nullptr)
            holes.push_back(const_cast<Geometry*>(hut));
        out.slots.push_back(slot);
    }
    if (holes.empty()) {
        out.subject = subject->clone();
        return;
    }
    // Merging first lets a single difference cut the holes together, even where huts touch each
    // other.
    Geometry* united = PolygonMerge::mergePolygons(holes);
    Geometry* rest = united ? GeometryAlgo::difference(subject, united) : nullptr;
    if (united == nullptr || (rest == nullptr && !GeometryAlgo::covers(united, subject))) {
        // The holes could not be cut: subject and huts stay as they were.
        out.subject = subject->clone();
        // Only slots that held a shrunken hut go back to the full one; a hut that was dropped as
        // too small stays null.
        for (std::size_t k = 0; k < positions.size(); ++k) {
            if (out.slots[k] != nullptr) {
                polygonAdjusterRelease(out.slots[k]);
                out.slots[k] = m_singleClips[positions[k]]->clone();
            }
        }
    } else {
        out.subject = rest;
    }
    polygonAdjusterRelease(united);
}

// Adds up collection members recursively. Points, lines and null count as 0, so mixed results of
// an intersection can be passed in directly.
double PolygonAdjuster::cacPolygonalArea(const Geometry* geometry)
{
    if (geometry == nullptr)
        return 0.0;
    switch (geometry->getGeometryType()) {
    case GeometryType_Polygon:
        return static_cast<const Polygon*>(geometry)->getAera();
    case GeometryType_MultiPolygon:
    case GeometryType_GeometryCollection: {
        const auto* members = static_cast<const GeometryCollection*>(geometry);
        double area = 0.0;
        for (std::uint64_t i = 0; i < members->getCount(); ++i)
            area += cacPolygonalArea(members->getGeometry(i));
        return area;
    }
    default:
        return 0.0;
    }
}

// Appends clones of the polygons whose area is strictly above the limit, so a part of exactly that
// size is dropped. The input stays with the caller.
void PolygonAdjuster::collectLargeParts(const Geometry* geometry, double limit, Geometries::GeoVectorT<Polygon*>& out)
{
    if (geometry == nullptr)
        return;
    if (geometry->getGeometryType() == GeometryType_Polygon) {
        if (cacPolygonalArea(geometry) > limit)
            out.push_back(static_cast<const Polygon*>(geometry)->clone());
    } else if (geometry->getGeometryType() == GeometryType_MultiPolygon) {
        const auto* parts = static_cast<const MultiPolygon*>(geometry);
        for (std::uint64_t i = 0; i < parts->getCount(); ++i) {
            if (cacPolygonalArea(parts->getPolygon(i)) > limit)
                out.push_back(parts->getPolygon(i)->clone());
        }
    }
}

// Gives null for no parts, the part itself for one, and a MultiPolygon for more. The callers do
// not free the parts afterwards.
Geometry* PolygonAdjuster::partsToGeometry(Geometries::GeoVectorT<Polygon*>& parts)
{
    if (parts.empty())
        return nullptr;
    if (parts.size() == 1)
        return parts.front();
    return GeometryFactory::createMultiPolygon(parts, true);
}

Geometry* PolygonAdjuster::keepLargeParts(const Geometry* geometry, double limit)
{
    Geometries::GeoVectorT<Polygon*> parts;
    collectLargeParts(geometry, limit, parts);
    return partsToGeometry(parts);
}

// Works on a copy and leaves the input alone. Holes smaller than the limit are filled, and one of
// exactly that size stays. Null or a geometry that is not polygonal gives null.
Geometry* PolygonAdjuster::dropSmallHoles(const Geometry* geometry, double limit)
{
    if (geometry == nullptr)
        return nullptr;
    if (geometry->getGeometryType() == GeometryType_Polygon) {
        Polygon* copy = static_cast<const Polygon*>(geometry)->clone();
        // Counting down keeps the remaining indices valid: removing ring 2 of three does not move
        // rings 1 and 0.
        for (std::uint64_t i = copy->getInteriorRingsCount(); i-- > 0;) {
            if (GeometryAlgorithm::cacGeometryArea(copy->getInteriorRing(i)) < limit)
                copy->removeInteriorRing(i, true);
        }
        return copy;
    }
    if (geometry->getGeometryType() == GeometryType_MultiPolygon) {
        const auto* parts = static_cast<const MultiPolygon*>(geometry);
        Geometries::GeoVectorT<Polygon*> copies;
        // For a Polygon the recursive call returns a Polygon copy, which is what makes the cast
        // valid.
        for (std::uint64_t i = 0; i < parts->getCount(); ++i)
            copies.push_back(static_cast<Polygon*>(dropSmallHoles(parts->getPolygon(i), limit)));
        return GeometryFactory::createMultiPolygon(copies, true);
    }
    return nullptr;
}

} // namespace RefineKernel
} // namespace Vel
