/*
 * Rebuilds a polygon so that groups of neighbouring holes become single larger holes. The source
 * is cloned and split into single polygons; the holes of each go to one shared PolygonMerge object
 * as sources, with the exterior ring and the borrowed obstacles as barriers. Merged outlines are
 * then checked against their own holes, the exterior and the remaining holes, and one that fails
 * is swapped back for the holes it came from. Settings are forwarded to the merge object, so they
 * apply to each polygon in turn.
 */
#include <CartoKernel/aggregate/PolygonHolesSimplify.h>

#include <CartoKernel/aggregate/PolygonMerge.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>

#include "../repair/OwnedGeometry.h"

namespace Vel {
namespace CartoKernel {

using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::LinearRing;
using Geometries::Polygon;

namespace {

typedef std::unique_ptr<Geometry, Geometries::GeometryDestroyer> Owned;
typedef std::unique_ptr<LinearRing, Geometries::GeometryDestroyer> OwnedRing;

// A hole of the rebuilt polygon with the polygon of its ring; a merged
// outline also names the holes of its cluster.
struct TakenRing {
    OwnedRing ring;
    Owned area;
    // Positions in the list of holes. Empty marks a hole kept as it was, and that is how the
    // passes below tell original holes from merged outlines.
    std::vector<std::size_t> cluster;
};

// Cheap test ahead of the exact one: a ring cannot cover another whose envelope sticks out of its
// own. Equal edges count as held.
bool envelopeHolds(const Geometries::Envelope& outer, const Geometries::Envelope& inner)
{
    return inner.getMinX() >= outer.getMinX() && inner.getMaxX() <= outer.getMaxX() &&
           inner.getMinY() >= outer.getMinY() && inner.getMaxY() <= outer.getMaxY();
}

// Holes enclosed by a merged outline: the outline took their space in.
void dropEnclosedRings(std::vector<TakenRing>& rings)
{
    std::vector<bool> enclosed(rings.size(), false);
    for (std::size_t outer = 0; outer < rings.size(); ++outer) {
        // Original holes never absorb others. Skipping outlines already enclosed matters for two
        // equal ones: the first marks the second, and the second, being skipped, cannot mark the
        // first, so one survives.
        if (rings[outer].cluster.empty() || enclosed[outer])
            continue;
        const Geometries::Envelope box = rings[outer].ring->getEnvelope();
        for (std::size_t inner = 0; inner < rings.size(); ++inner) {
            if (inner == outer || enclosed[inner] || !envelopeHolds(box, rings[inner].ring->getEnvelope()))
                continue;
            if (GeosBridge::GeometryAlgo::covers(rings[outer].area.get(), rings[inner].area.get()))
                enclosed[inner] = true;
        }
    }
    std::vector<TakenRing> kept;
    for (std::size_t i = 0; i < rings.size(); ++i)
        if (!enclosed[i])
            kept.push_back(std::move(rings[i]));
    rings.swap(kept);
}

// The first merged outline that leaves the exterior or whose interior
// meets that of a hole it does not enclose; rings.size() when none does.
std::size_t firstConflict(const std::vector<TakenRing>& rings, const Geometry* shell)
{
    for (std::size_t m = 0; m < rings.size(); ++m) {
        if (rings[m].cluster.empty())
            continue;
        // The shell is the exterior without its holes, so an outline spanning several old holes
        // still lies within it.
        if (!GeosBridge::GeometryAlgo::within(rings[m].area.get(), shell))
            return m;
        const Geometries::Envelope box = rings[m].ring->getEnvelope();
        for (std::size_t other = 0; other < rings.size(); ++other) {
            if (other == m || !box.intersect(rings[other].ring->getEnvelope()))
                continue;
            // The pattern asks whether the interiors share a point, so rings that merely touch do
            // not conflict. A ring fully covered is no conflict either; dropEnclosedRings removes
            // it later.
            if (GeosBridge::GeometryAlgo::relatePattern(rings[m].area.get(), rings[other].area.get(), "T********") == 1 &&
                !GeosBridge::GeometryAlgo::covers(rings[m].area.get(), rings[other].area.get()))
                return m;
        }
    }
    return rings.size();
}

} // namespace

void PolygonHolesSimplify::MergeDeleter::operator()(PolygonMerge* merge) const
{
    PolygonMerge::destroy(merge);
}

// The merge object exists for the whole life of this one, so the setters and the run use it
// without a null check.
PolygonHolesSimplify::PolygonHolesSimplify() : m_merge(PolygonMerge::create())
{
}

PolygonHolesSimplify::~PolygonHolesSimplify() = default;

PolygonHolesSimplify* PolygonHolesSimplify::create()
{
    return new PolygonHolesSimplify();
}

void PolygonHolesSimplify::destroy(PolygonHolesSimplify*& simplify)
{
    delete simplify;
    simplify = nullptr;
}

void PolygonHolesSimplify::reset()
{
    m_source.reset();
    m_result.reset();
    m_obstacles.clear();
    m_merge->reset();
}

// Keeps its own copy, so the caller may release the geometry afterwards. Null leaves the former
// source in place.
void PolygonHolesSimplify::setSourceGeometry(const Geometry* geometry)
{
    if (geometry != nullptr)
        m_source.reset(geometry->clone());
}

// Stores the pointer without copying, unlike the source: the obstacle must stay alive until the
// merge has run.
void PolygonHolesSimplify::addObstacleGeometry(const Geometry* geometry)
{
    if (geometry != nullptr)
        m_obstacles.push_back(geometry);
}

void PolygonHolesSimplify::setDensityScale(double scale) { m_merge->setDensityScale(scale); }
void PolygonHolesSimplify::setDensityLength(double length) { m_merge->setDensityLength(length); }
void PolygonHolesSimplify::setDistanceFilterEpsilon(double epsilon) { m_merge->setDistanceFilterEpsilon(epsilon); }
void PolygonHolesSimplify::setCollinearAngleEpsilon(double epsilon) { m_merge->setCollinearAngleEpsilon(epsilon); }
void PolygonHolesSimplify::setObtuseAngleEpsilon(double epsilon) { m_merge->setObtuseAngleEpsilon(epsilon); }
void PolygonHolesSimplify::setRectlizeTriangleFlag(bool flag) { m_merge->setRectlizeTriangleFlag(flag); }

// Belongs to the merge object, so it reflects the last polygon that went through the merge;
// polygons without holes return before touching it.
Algorithm::DelaunayTopology* PolygonHolesSimplify::getDelaunayTopology() const
{
    return m_merge->getDelaunayTopology();
}

// Runs the overload below on each single polygon. A missing source, another geometry type or an
// empty outcome leaves m_result unchanged.
void PolygonHolesSimplify::mergeHolePolygons()
{
    if (!m_source)
        return;
    const Geometries::GeometryType type = m_source->getGeometryType();
    if (type != Geometries::GeometryType_Polygon && type != Geometries::GeometryType_MultiPolygon)
        return;
    Geometries::GeoVectorT<Geometry*> singles;
    Algorithm::GeometryAlgorithm::geometryMulti2SingleAry(m_source.get(), singles);
    Geometries::GeoVectorT<Polygon*> results;
    for (Geometry* single : singles) {
        if (single == nullptr || single->getGeometryType() != Geometries::GeometryType_Polygon)
            continue;
        if (Polygon* result = mergeHolePolygons(static_cast<const Polygon*>(single)))
            results.push_back(result);
    }
    // One polygon stays a polygon, several become a multipolygon that takes them over.
    if (results.size() == 1)
        m_result.reset(results.front());
    else if (results.size() > 1)
        m_result.reset(GeometryFactory::createMultiPolygon(results, true));
}

Polygon* PolygonHolesSimplify::mergeHolePolygons(const Polygon* polygon)
{
    if (polygon == nullptr)
        return nullptr;
    // Nothing to merge, yet a clone is returned so that the caller owns the result in either case.
    if (polygon->getInteriorRingsCount() == 0 || polygon->getExteriorRing() == nullptr)
        return polygon->clone();

    // Source numbering starts again at zero for each polygon, so inputs of the one before must be
    // gone.
    m_merge->reset();
    // Hole i is source i of the merge, given as the polygon of its ring so
    // that its area counts in the union of its cluster.
    std::vector<const LinearRing*> holes;
    // Null rings are skipped in both lists at once: with rings A, null, B the merge and holes both
    // number them 0 and 1. Later indices refer to this list, not to the ring positions.
    for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i) {
        const LinearRing* hole = polygon->getInteriorRing(i);
        if (hole == nullptr)
            continue;
        Owned holePolygon(GeometryFactory::createPolygon(hole, false));
        m_merge->addSourceGeometry(holePolygon.get());
        holes.push_back(hole);
    }
    // The merge borrows its obstacles: the exterior ring as a line stays
    // alive through the run.
    Owned shell(GeometryFactory::createLineString(polygon->getExteriorRing()->getPoints()));
    m_merge->addObstacleGeometry(shell.get());
    for (const Geometry* obstacle : m_obstacles)
        m_merge->addObstacleGeometry(obstacle);
    m_merge->mergePolygons();

    // Refers to the list inside the merge object, so that object must not be reset before the loop
    // below ends. Entry r of the indices names the sources of merged polygon r.
    const PolygonMerge::GeometryList& merged = m_merge->getMergedPolygon();
    std::unique_ptr<PolygonMerge::IndexLists> indices(m_merge->getMergedPolygonIndices());
    std::vector<TakenRing> rings;
    auto take = [&](const LinearRing* ring, const std::vector<std::size_t>& cluster) {
        // A closed ring repeats its first point, so a triangle already has 4; fewer enclose
        // nothing.
        if (ring == nullptr || ring->getPointsCount() < 4)
            return;
        // Zero turns the filter off. With 10, a ring of area 8 is left out and its space filled,
        // while one of exactly 10 stays.
        if (m_islandAreaEpsilon != 0 && ring->getAera() < m_islandAreaEpsilon)
            return;
        OwnedRing copy(ring->clone());
        Owned area(GeometryFactory::createPolygon(copy.get(), false));
        rings.push_back(TakenRing{std::move(copy), std::move(area), cluster});
    };
    for (std::size_t r = 0; r < merged.size() && r < indices->size(); ++r) {
        const Algorithm::AlgorithmVectorT<unsigned long long>& sources = (*indices)[r];
        // A hole that joined no other is taken from the source ring itself, so its vertices stay
        // as they were.
        if (sources.size() == 1) {
            if (sources[0] < holes.size())
                take(holes[sources[0]], {});
            continue;
        }
        // The holes themselves are united with the merged outline: the
        // merge unites the copies it prepared, which its densification
        // may have moved off the holes by rounding.
        std::vector<std::size_t> cluster;
        OwnedGeometryList parts;
        if (merged[r] != nullptr)
            parts.push_back(merged[r]->clone());
        for (unsigned long long index : sources) {
            if (index >= holes.size())
                continue;
            cluster.push_back(static_cast<std::size_t>(index));
            parts.push_back(GeometryFactory::createPolygon(holes[index], false));
        }
        Owned united(PolygonMerge::mergePolygons(parts.list()));
        Geometries::GeoVectorT<const Geometry*> singles;
        Algorithm::GeometryAlgorithm::geometryMulti2SingleAryConst(united.get(), singles);
        // Marks where this cluster's rings begin, so the check and the rollback below leave
        // earlier clusters alone.
        const std::size_t before = rings.size();
        // Exterior rings suffice: space shut in between the united holes becomes part of the new
        // hole.
        for (const Geometry* single : singles)
            if (single != nullptr && single->getGeometryType() == Geometries::GeometryType_Polygon)
                take(static_cast<const Polygon*>(single)->getExteriorRing(), cluster);
        // A union that failed, or whose outlines miss part of a hole (the
        // merge's outline can be invalid), gives the holes back as they were.
        bool holdsAll = united != nullptr;
        // Starts past the merged outline when there is one, since the original holes alone must be
        // covered: with an outline and 3 holes, k runs from 1 to 3. One covering ring per hole is
        // enough.
        for (std::size_t k = merged[r] != nullptr ? 1 : 0; holdsAll && k < parts.size(); ++k) {
            bool held = false;
            for (std::size_t t = before; t < rings.size() && !held; ++t)
                held = GeosBridge::GeometryAlgo::covers(rings[t].area.get(), parts[k]);
            holdsAll = held;
        }
        // An outline dropped by the area filter also ends here; its holes are no larger than it,
        // so take drops them too.
        if (!holdsAll) {
            rings.erase(rings.begin() + static_cast<std::ptrdiff_t>(before), rings.end());
            for (std::size_t index : cluster)
                take(holes[index], {});
        }
    }
    // A merged outline that would leave the polygon or cross another hole
    // gives its cluster's holes back as they were; the holes that the
    // outlines left enclose go.
    Owned shellArea(GeometryFactory::createPolygon(polygon->getExteriorRing(), false));
    // Each pass removes one merged outline and adds plain holes, which firstConflict never
    // reports, so the starting count of rings is enough passes. The search starts over each time
    // because a hole given back may now cross another outline.
    for (std::size_t guard = rings.size(); guard > 0; --guard) {
        const std::size_t bad = firstConflict(rings, shellArea.get());
        if (bad == rings.size())
            break;
        // Copied before the erase, which destroys the entry that holds it.
        const std::vector<std::size_t> cluster = rings[bad].cluster;
        rings.erase(rings.begin() + static_cast<std::ptrdiff_t>(bad));
        for (std::size_t index : cluster)
            take(holes[index], {});
    }
    // Left until the conflicts are settled, since a hole given back may lie inside an outline that
    // stays.
    dropEnclosedRings(rings);

    Polygon* result = GeometryFactory::createPolygon(polygon->getExteriorRing(), false);
    // Each ring passes to the result; the helper polygons used for the tests go with the list.
    for (TakenRing& taken : rings)
        result->addInteriorRing(taken.ring.release(), true);
    return result;
}

} // namespace CartoKernel
} // namespace Vel
