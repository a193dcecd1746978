/*
 * Joins nearby polygons into single geometries by bridging the gaps between them. Sources are
 * added first as owned copies, and mergeGeometry then triangulates them together, filters the gap
 * triangles by the merge threshold and sorts the survivors into groups. The sources a group
 * touches are united with the outline of its triangles, and small pieces may be cut off the union
 * afterwards. A source's position in the list is its identity throughout: it is the attribute
 * given to the triangulation, the index in the groups and the key for finding sources left
 * unmerged. Results and groups are filled in step and stay owned here until reset.
 */
#include <CartoKernel/building/BuildingHierarchicalMerge.h>

#include <CartoKernel/aggregate/PolygonMerge.h>
#include <CartoKernel/line/LineStringSimplifier.h>
#include <CartoKernel/triangle/TriangleFilter.h>
#include <CartoKernel/triangle/TriangleGenerate.h>

#include "../repair/OwnedGeometry.h"
#include "CornerSources.h"
#include "SourceGroups.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/geom/GeometryUtil.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>

#include <algorithm>

namespace Vel {
namespace CartoKernel {

using Algorithm::DelaunayTopology;
using Algorithm::TriTopoPolygon;
using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::Polygon;

namespace {

const int kThreePointAngleMethod = 7;
const double kPreFuzzyTolerance = 1e-9;
const double kPreIntersectionEpsilon = 1e-10;
const double kDensityMinFactor = 1.2;
const double kDensityMaxFactor = 2.0;
const char kDensityStepAsGiven = 127;
// Bridge triangles span exactly two buildings.
const unsigned char kTwoAttributes = 2;
// More erased pieces than this in one group are not cut at all.
const std::size_t kMaxErasedPieces = 2;

typedef BuildingHierarchicalMerge::GeometryList GeometryList;

// Total length over segment count of every line and ring; 0 without
// segments.
double meanSegmentLength(const GeometryList& geometries)
{
    Geometries::GeoVectorT<Geometries::LineString*> lines;
    Algorithm::GeometryUtil::getLineString(geometries, lines);
    double length = 0.0;
    std::size_t segments = 0;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const std::size_t count = lines[k]->getPointsCount();
        // Skipped before the subtraction below, since an unsigned count of 0 would wrap around.
        if (count < 2)
            continue;
        length += lines[k]->getLength();
        segments += count - 1;
    }
    // The mean is taken over all segments together, not per line: a closed square ring of side 10
    // has 5 points, so 40 / 4 = 10.
    return segments == 0 ? 0.0 : length / static_cast<double>(segments);
}

// The distinct source indices at the corners of the triangles, ascending.
std::vector<std::uint64_t> groupSources(const TriangleList& triangles, std::size_t sourceCount)
{
    std::vector<std::uint64_t> out;
    for (std::size_t t = 0; t < triangles.size(); ++t)
        if (triangles[t] != nullptr)
            appendCornerSources(triangles[t], sourceCount, out);
    keepDistinct(out);
    return out;
}

// Copies just the given triangles into a temporary topology, because the contour is taken of a
// whole topology. The outline outlives that copy and belongs to the caller; it is null if the copy
// fails.
Geometry* bridgeOutline(const DelaunayTopology& topology, const TriangleList& triangles)
{
    DelaunayTopology* copy = topology.clone(triangles);
    if (copy == nullptr)
        return nullptr;
    Geometry* outline = copy->getTrianglesContour(false);
    DelaunayTopology::destroy(copy);
    return outline;
}

// The pieces to cut off one bridge group: none, one, or two apart from
// each other; two that meet, or more, are not cut.
Geometry* erasedEntry(const TriangleList& triangles)
{
    Geometries::GeoVectorT<Polygon*> pieces;
    for (std::size_t t = 0; t < triangles.size(); ++t)
        if (Polygon* piece = TriangleFilter::calcErasedPolygon(triangles[t]))
            pieces.push_back(piece);
    if (pieces.empty())
        return nullptr;
    if (pieces.size() == 1)
        return pieces[0];
    bool apart = false;
    // The envelopes are compared first, so the exact intersection test runs only when the boxes
    // meet. Boxes spanning x 0 to 2 and x 5 to 6 settle it at once as apart. Three or more pieces
    // leave the flag false.
    if (pieces.size() == kMaxErasedPieces)
        apart = !(pieces[0]->getEnvelope().intersect(pieces[1]->getEnvelope()) &&
                  GeosBridge::GeometryAlgo::intersects(pieces[0], pieces[1]));
    if (apart)
        return GeometryFactory::createMultiPolygon(pieces, true);
    // The pieces are owned here, so those that will not be cut have to be freed before null is
    // returned.
    for (std::size_t k = 0; k < pieces.size(); ++k)
        GeometryFactory::destoryGeometry(pieces[k]);
    return nullptr;
}

} // namespace

void BuildingHierarchicalMerge::TopologyRelease::operator()(DelaunayTopology* topology) const
{
    DelaunayTopology::destroy(topology);
}

BuildingHierarchicalMerge::BuildingHierarchicalMerge() = default;

BuildingHierarchicalMerge::~BuildingHierarchicalMerge()
{
    reset();
}

// A value outside 0 to 2 is ignored and the earlier mode stays in force.
void BuildingHierarchicalMerge::setDistanceMode(char mode)
{
    if (mode >= 0 && mode <= 2)
        m_distanceMode = mode;
}

void BuildingHierarchicalMerge::setMergeMode(char mode)
{
    if (mode == 0 || mode == 1)
        m_mergeMode = mode;
}

// The topology object is emptied but kept for the next run. Pointers handed out earlier by
// getMergeResult must not be used after this call.
void BuildingHierarchicalMerge::reset()
{
    if (m_delaunayTopology)
        m_delaunayTopology->clear(true);
    releaseAll(m_sourceGeometries);
    releaseAll(m_mergeResults);
    m_mergeGroups.clear();
}

void BuildingHierarchicalMerge::addGeometry(const Geometry* geometry)
{
    // A null input takes no position, so source indices count the non-null geometries alone.
    if (geometry == nullptr)
        return;
    Geometry* copy = nullptr;
    // A negative angle tolerance turns the simplification off, and the source is then a plain
    // clone.
    if (m_collinearAngleEpsilon >= 0.0)
        copy = LineStringSimplifier::simplifyGeometryGeneral(geometry, m_collinearAngleEpsilon,
                                                             kThreePointAngleMethod, true, false, false,
                                                             kPreFuzzyTolerance, kPreIntersectionEpsilon);
    // A footprint the simplification drops is kept as it is, so that the
    // positions of later footprints still match the caller's count.
    if (copy == nullptr)
        copy = geometry->clone();
    m_sourceGeometries.push_back(copy);
}

// Passes out the stored pointers, not copies: the caller must not destroy them.
void BuildingHierarchicalMerge::getMergeResult(GeometryList& results) const
{
    results.clear();
    for (std::size_t k = 0; k < m_mergeResults.size(); ++k)
        results.push_back(m_mergeResults[k]);
}

void BuildingHierarchicalMerge::getMergeResult(GeometryList& results, IndexLists& groups) const
{
    getMergeResult(results);
    groups.clear();
    // Entry k lists the sources of result k, in ascending order because each group is a set.
    for (const std::set<std::uint64_t>& group : m_mergeGroups) {
        Algorithm::AlgorithmVectorT<std::uint64_t> list;
        for (std::uint64_t index : group)
            list.push_back(index);
        groups.push_back(list);
    }
}

void BuildingHierarchicalMerge::densifySources()
{
    // The sign of the scale picks the base length. A positive scale multiplies the minimum segment
    // length, a negative one the merge threshold: scale -0.5 with threshold 10 gives base -10 and
    // step 5. A scale of 0 leaves the step at 0, so nothing is densified.
    double base = 0.0;
    if (m_densityScale > 0.0)
        base = TriangleGenerate::cacMinSegmentLength(m_sourceGeometries, nullptr);
    else if (m_densityScale < 0.0)
        base = -m_mergeThreshold;
    double step = base * m_densityScale;
    // Written as a negation so that a step that is not a number also ends here.
    if (!(step > 0.0))
        return;
    // One tiny segment anywhere must not densify every outline to a
    // fraction of it: the step keeps a floor relative to the mean segment.
    step = std::max(step, kMinStepShareOfMeanSegment * meanSegmentLength(m_sourceGeometries));
    for (std::size_t k = 0; k < m_sourceGeometries.size(); ++k) {
        Geometry* dense = Algorithm::GeometryAlgorithm::densityGeometry(
            m_sourceGeometries[k], step, kDensityMinFactor, kDensityMaxFactor, kDensityStepAsGiven);
        // Without a densified version the source stays as it is. Replacement happens in place, so
        // positions do not shift.
        if (dense == nullptr)
            continue;
        GeometryFactory::destoryGeometry(m_sourceGeometries[k]);
        m_sourceGeometries[k] = dense;
    }
}

// Adds each geometry with its list position as attribute, which is how triangle corners are later
// traced back to sources. The flags can be set only after the build, when the triangles exist.
void BuildingHierarchicalMerge::buildDelaunayTopo(const GeometryList& geometries, bool flag)
{
    DelaunayTopology& topology = *m_delaunayTopology;
    for (std::size_t k = 0; k < geometries.size(); ++k)
        topology.addGeometry(geometries[k], static_cast<double>(k), true, false);
    topology.buildDelaunayTopology(Algorithm::Delaunay::DelaunayType_ConstrainedHull, true, nullptr);
    for (std::size_t k = 0; k < geometries.size(); ++k)
        topology.setTriangleFlagInGeometry(geometries[k], flag, false);
}

// Gives every source not marked as grouped a result of its own. The result is a clone, because
// sources and results are released separately; a null source yields a null result so that both
// lists stay aligned.
void BuildingHierarchicalMerge::appendAlone(const std::vector<bool>& grouped)
{
    for (std::size_t k = 0; k < m_sourceGeometries.size(); ++k) {
        if (grouped[k])
            continue;
        m_mergeGroups.push_back({static_cast<std::uint64_t>(k)});
        m_mergeResults.push_back(m_sourceGeometries[k] == nullptr ? nullptr : m_sourceGeometries[k]->clone());
    }
}

void BuildingHierarchicalMerge::mergeGeometry()
{
    // Has to come before the triangulation, as it destroys sources and puts new geometries in
    // their place.
    densifySources();
    if (!m_delaunayTopology)
        m_delaunayTopology.reset(DelaunayTopology::create());
    else
        m_delaunayTopology->clear(true);
    buildDelaunayTopo(m_sourceGeometries, false);
    DelaunayTopology& topology = *m_delaunayTopology;
    const std::size_t sourceCount = m_sourceGeometries.size();

    // The topology and the height limit are set before the filter starts its passes.
    TriangleFilter filter;
    filter.setDelaunayTopology(&topology);
    filter.setTriangleHeightEpsilon(m_mergeThreshold);
    filter.initialFilterTriangle();
    filter.filterClassAngleAndRepairObtuse(kTwoAttributes);
    filter.filterHeightTriangle();
    filter.repairThreeAttriTriangle(kTwoAttributes);
    filter.repairSpecialTwoAttriTriangle(kTwoAttributes);
    filter.filterCommonNodeGroupTriangles();

    // The list is a copy, but its triangles still belong to the topology, which must stay intact
    // until the bridge outlines have been made.
    const TriangleList kept = filter.getResultTriangles();
    // Kept triangles flagged, erased ones not, without building the ordered
    // set of the erased ones (nearly every gap triangle).
    filter.flagDelaunayTopology(true);

    std::vector<bool> grouped(sourceCount, false);
    // With no bridge left, nothing is marked as grouped and each source comes back alone.
    if (kept.empty()) {
        appendAlone(grouped);
        return;
    }

    // Merge groups that come to share a source are joined, so that every
    // source lands in exactly one result.
    TriangleGroups triangleGroups;
    TriangleFilter::classifyTriangles(kept, triangleGroups);
    // Each triangle group joins its sources under its own number g as tag. Groups 0 with sources 0
    // and 1, and 1 with sources 1 and 2, share source 1 and become one group with sources 0, 1, 2
    // and both tags.
    SourceGroups sourceGroups(sourceCount);
    for (std::size_t g = 0; g < triangleGroups.size(); ++g)
        sourceGroups.join(groupSources(triangleGroups[g], sourceCount),
                          SourceGroups::Receiver::kGroupOfLowestSource, g);

    // Both lists are indexed by triangle group number, so a missing outline or piece is stored as
    // null rather than skipped; the tags below rely on that.
    GeometryList bridges;
    GeometryList erased;
    for (std::size_t g = 0; g < triangleGroups.size(); ++g) {
        bridges.push_back(bridgeOutline(topology, triangleGroups[g]));
        erased.push_back(m_rectlizeTriangleFlag ? erasedEntry(triangleGroups[g]) : nullptr);
    }

    const std::vector<SourceGroups::Group> groups = sourceGroups.groups();
    for (std::size_t k = 0; k < groups.size(); ++k) {
        const SourceGroups::Group& group = groups[k];
        GeometryList united;
        GeometryList cut;
        for (std::uint64_t source : group.sources) {
            // Marked even when the geometry is null, or appendAlone would list the source a second
            // time.
            grouped[source] = true;
            if (m_sourceGeometries[source] != nullptr)
                united.push_back(m_sourceGeometries[source]);
        }
        // Counts down with an unsigned index: the test comes before the decrement, so two tags are
        // visited as 1, 0 and an empty list not at all.
        for (std::size_t t = group.tags.size(); t-- > 0;) {
            if (bridges[group.tags[t]] != nullptr)
                united.push_back(bridges[group.tags[t]]);
            if (erased[group.tags[t]] != nullptr)
                cut.push_back(erased[group.tags[t]]);
        }
        // The lists passed here only borrow: sources stay with the object, and bridges and pieces
        // are released after the loop.
        Geometry* merged = PolygonMerge::mergePolygons(united);
        Geometry* cutOff = m_rectlizeTriangleFlag ? PolygonMerge::mergePolygons(cut) : nullptr;
        Geometry* result = merged;
        // The difference is a new geometry, so the union it came from is freed. With nothing to
        // cut, the union itself becomes the result.
        if (merged != nullptr && cutOff != nullptr) {
            result = GeosBridge::GeometryAlgo::difference(merged, cutOff);
            GeometryFactory::destoryGeometry(merged);
        }
        GeometryFactory::destoryGeometry(cutOff);
        // Pushed together with the result, even a null one, so that group k keeps describing
        // result k.
        m_mergeGroups.emplace_back(group.sources.begin(), group.sources.end());
        m_mergeResults.push_back(result);
    }
    // Unmerged sources follow all merged groups: of four sources with 1 and 3 joined, the groups
    // come out as {1, 3}, {0}, {2}.
    appendAlone(grouped);
    releaseAll(bridges);
    releaseAll(erased);
}

} // namespace CartoKernel
} // namespace Vel
