// The merge run of PolygonMerge: triangulation of the gaps, filtering of
// bridge triangles, clustering of the sources and result assembly.

#include <CartoKernel/aggregate/PolygonMerge.h>

#include <CartoKernel/triangle/TriangleFilter.h>
#include <CartoKernel/triangle/TriangleGenerate.h>

#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryCollection.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>

#include "../../repair/OwnedGeometry.h"
#include "PurePolygons.h"

#include <algorithm>
#include <vector>

namespace Vel {
namespace CartoKernel {

using Algorithm::DelaunayTopology;
using Algorithm::TriTopoPolygon;
using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::MultiPolygon;
using Geometries::Polygon;

namespace {

// Pi / 36 is 5 degrees, about 0.0873 radians.
constexpr double kDefaultObtuseAngle = 3.14159265358979323846 / 36;

// Triangulation flags of the merge: every triangle flagged, those inside a
// source unflagged, nearly flat ones typed and unflagged.
constexpr bool kInitialFlag = true;
constexpr bool kInsideFlag = false;
constexpr bool kSetFlatType = true;
constexpr unsigned char kFlatTypeBits = 2;
constexpr bool kUnflagFlat = true;
constexpr bool kSplitSegments = false;

// Bridge triangles span exactly two sources.
constexpr unsigned char kTwoAttributes = 2;

// Lets a unique_ptr release the copied triangulation through destroy() on each way out of
// trianglesContour.
struct TopologyRelease {
    void operator()(DelaunayTopology* topology) const { DelaunayTopology::destroy(topology); }
};

// The contour of the triangles, through a copy of the triangulation on them.
Geometry* trianglesContour(const DelaunayTopology& topology, const PolygonMerge::TriangleList& triangles)
{
    std::unique_ptr<DelaunayTopology, TopologyRelease> copy(topology.clone(triangles));
    if (!copy)
        return nullptr;
    return copy->getTrianglesContour(false);
}

// What mergePolygons gives for the pure-polygon pieces of the lists, from
// the polygons of the pieces in order, borrowed: a copy of a lone piece
// (a polygon, or a multipolygon of its polygons), the union of all when
// there are more, null for none.
Geometry* mergeBorrowedPieces(const std::vector<Polygon*>& polygons, std::size_t pieces)
{
    if (pieces == 0)
        return nullptr;
    // One piece means that nothing has to be united, even if it holds several polygons; these are
    // copied side by side and keep any overlaps they had.
    if (pieces == 1) {
        if (polygons.size() == 1)
            return polygons.front()->clone();
        MultiPolygon* multi = GeometryFactory::createMultiPolygon();
        for (const Polygon* polygon : polygons)
            multi->addPolygon(polygon->clone(), true);
        return multi;
    }
    return unionOfBorrowed(polygons);
}

// Consumes both arguments: neither pointer may be used after the call, and callers overwrite
// theirs with the returned geometry.
Geometry* differenceOf(Geometry* merged, Geometry* subtract)
{
    Geometry* result = GeosBridge::GeometryAlgo::difference(merged, subtract);
    GeometryFactory::destoryGeometry(merged);
    GeometryFactory::destoryGeometry(subtract);
    return result;
}

} // namespace

void PolygonMerge::GenerateDeleter::operator()(TriangleGenerate* generate) const
{
    TriangleGenerate::destroy(generate);
}

void PolygonMerge::FilterDeleter::operator()(TriangleFilter* filter) const
{
    TriangleFilter::destroy(filter);
}

// The generator and the filter are created once and live as long as the object; reset() empties
// them for the next run instead of replacing them.
PolygonMerge::PolygonMerge()
    : m_generate(TriangleGenerate::create()),
      m_filter(TriangleFilter::create()),
      m_obtuseAngleEpsilon(kDefaultObtuseAngle)
{
    // The steps of the merge read the triangles inside the sources (which
    // it unflags) by their flag alone: about half of the triangulation need
    // not be made.
    m_generate->setOmitInsideTriangles(true);
    // Nor does any step search the triangulation by box or flag it by
    // centroid after the build: its index entries are not made with it.
    m_generate->setDeferredIndexEntries(true);
}

// The geometries in the result lists are owned here, so whatever is still in them is destroyed
// with the object.
PolygonMerge::~PolygonMerge()
{
    reset();
}

PolygonMerge* PolygonMerge::create()
{
    return new PolygonMerge();
}

void PolygonMerge::destroy(PolygonMerge*& merge)
{
    delete merge;
    merge = nullptr;
}

// Destroys the results, so pointers taken from them earlier become invalid. The merge flags and
// the island settings are not touched and carry over to the next run.
void PolygonMerge::reset()
{
    // The filter borrows the generator's triangulation and sources: it goes
    // first.
    m_filter->reset();
    m_generate->reset();
    releaseAll(m_mergedPolygons);
    releaseAll(m_rectlizeErasedGeometries);
    releaseAll(m_bridgeGeometries);
    releaseAll(m_oneAttriBridgeGeometries);
    releaseAll(m_oneAttriErasedGeometries);
    m_mergedIndices.clear();
    m_triangleGroups.clear();
    m_groupClusterIndices.clear();
    m_oneAttriBridgeSources.clear();
    m_oneAttriErasedSources.clear();
    // Without this the next run would skip initializeDelaunayTopology and work on the emptied
    // generator.
    m_topologyInitialised = false;
}

// The generator's settings matter at build time. Once the triangulation is marked as initialised,
// a changed value has no effect on it until reset() allows a new build.
void PolygonMerge::setDensityScale(double scale) { m_generate->setDensityScale(scale); }
void PolygonMerge::setDensityLength(double length) { m_generate->setDensityThreshold(length); }
void PolygonMerge::setCollinearAngleEpsilon(double epsilon) { m_generate->setCollinearAngleEpsilon(epsilon); }
void PolygonMerge::setDistanceFilterEpsilon(double epsilon) { m_filter->setTriangleHeightEpsilon(epsilon); }
void PolygonMerge::setAverageLengthThreshold(double threshold) { m_filter->setAverageLengthEpsilon(threshold); }
void PolygonMerge::setSingleHeightThreshold(double threshold) { m_filter->setSingleTriangleHeightEpsilon(threshold); }
void PolygonMerge::setOmitInsideTriangles(bool omit) { m_generate->setOmitInsideTriangles(omit); }

// A source's place in the generator's list is the index by which the clusters, the one-attribute
// lists and getMergedPolygonIndices refer to it.
void PolygonMerge::addSourceGeometry(const Geometry* geometry)
{
    m_generate->addSourceGeometry(geometry, TriangleGenerate::kNoAttribute);
}

// Obstacles go to the filter and not to the generator, so they take no index among the sources.
void PolygonMerge::addObstacleGeometry(const Geometry* geometry)
{
    m_filter->addObstacleGeometry(geometry);
}

// The triangulation stays owned by the generator, so the pointer must not be kept across reset().
DelaunayTopology* PolygonMerge::getDelaunayTopology() const
{
    return m_generate->getDelaunayTopology();
}

// Without sources nothing is built, yet the flag is set and the answer is true;
// dealDelaunayTopology then notices the filter's null triangulation. With sources the order is
// fixed: the filter needs the list and the triangulation of this build before its initial pass.
bool PolygonMerge::initializeDelaunayTopology()
{
    if (!m_generate->getSourceGeometries().empty()) {
        m_generate->buildDelaunayTopo(kInitialFlag, kInsideFlag, kSetFlatType, kFlatTypeBits, kUnflagFlat,
                                      kSplitSegments);
        m_filter->setSourceGeometries(m_generate->getSourceGeometries());
        m_filter->setDelaunayTopology(m_generate->getDelaunayTopology());
        m_filter->initialFilterTriangle();
    }
    m_topologyInitialised = true;
    return true;
}

// False means that there is nothing to bridge, not that the merge failed: mergePolygons then skips
// the bridge steps, and cacResultGeos still gives each source a result of its own.
bool PolygonMerge::dealDelaunayTopology(bool fullFilter)
{
    if (!m_topologyInitialised)
        initializeDelaunayTopology();
    if (m_filter->getDelaunayTopology() == nullptr)
        return false;
    // The steps all work on the filter's one set of triangles, so a later step sees what the
    // earlier ones left, and moving one can change which bridges survive.
    if (fullFilter) {
        m_filter->filterObstacleTriangle();
        m_filter->filterClassAngleAndRepairObtuse(kTwoAttributes);
        m_filter->filterHeightTriangle();
        m_filter->repairThreeAttriTriangle(kTwoAttributes);
        m_filter->repairSpecialTwoAttriTriangle(kTwoAttributes);
        m_filter->filterCommonNodeGroupTriangles();
        m_filter->filterIsolateTwoAttriTriangles();
    } else {
        m_filter->filterClassTriangle(kTwoAttributes);
        m_filter->filterMinSecondTriangle();
    }
    // Results flagged, erased triangles unflagged: the erased ones in no
    // particular order, as each flag is set alone, without the ordered set
    // of them (as many entries as the gaps have triangles).
    m_filter->flagDelaunayTopology(true);
    if (m_filter->getResultTriangles().empty())
        return false;
    m_triangleGroups = m_filter->getResultTriangleGroups();
    std::vector<std::set<std::uint64_t>> attributes = m_filter->getTriangleGroupsAttributes();
    // Groups, attribute sets and cluster numbers are matched by position. A group without an
    // attribute set gets an empty one, which shares no source with others and so becomes a cluster
    // of its own.
    attributes.resize(m_triangleGroups.size());
    clusterSourceSets(attributes, m_mergedIndices, m_groupClusterIndices);
    return true;
}

// Groups that share a source, directly or through other groups, end in one cluster, and no source
// is in two clusters. For {0,1}, {2,3}, {1,2} the first two sets open clusters 0 and 1; the third
// touches both, so cluster 0 grows to {0,1,2,3}, cluster 1 is erased, and the groups map to 0, 0,
// 0.
void PolygonMerge::clusterSourceSets(const std::vector<std::set<std::uint64_t>>& groupSources,
                                     std::vector<std::set<std::uint64_t>>& clusterSources,
                                     std::vector<int>& groupClusters)
{
    struct Cluster {
        std::set<std::size_t> groups;
        std::set<std::uint64_t> sources;
    };
    std::vector<Cluster> clusters;
    for (std::size_t g = 0; g < groupSources.size(); ++g) {
        const std::set<std::uint64_t>& sources = groupSources[g];
        std::vector<std::size_t> touched;
        for (std::size_t k = 0; k < clusters.size(); ++k) {
            for (std::uint64_t index : sources) {
                if (clusters[k].sources.count(index) != 0) {
                    touched.push_back(k);
                    break;
                }
            }
        }
        if (touched.empty()) {
            clusters.push_back(Cluster{{g}, sources});
            continue;
        }
        Cluster& target = clusters[touched.front()];
        target.sources.insert(sources.begin(), sources.end());
        target.groups.insert(g);
        // Goes from the highest touched cluster down, so an erase does not shift the ones still to
        // be absorbed. The target is the lowest of them, in front of each erase, so its reference
        // stays valid.
        for (std::size_t t = touched.size(); t-- > 1;) {
            Cluster& absorbed = clusters[touched[t]];
            target.groups.insert(absorbed.groups.begin(), absorbed.groups.end());
            target.sources.insert(absorbed.sources.begin(), absorbed.sources.end());
            clusters.erase(clusters.begin() + static_cast<std::ptrdiff_t>(touched[t]));
        }
    }
    clusterSources.clear();
    // Cluster numbers are given only now, since the merging above shifts positions. Each group
    // belongs to one cluster, so no -1 remains.
    groupClusters.assign(groupSources.size(), -1);
    for (std::size_t k = 0; k < clusters.size(); ++k) {
        clusterSources.push_back(clusters[k].sources);
        for (std::size_t g : clusters[k].groups)
            groupClusters[g] = static_cast<int>(k);
    }
}

// Takes over the pieces and leaves the list empty; the caller owns the returned geometry. No piece
// gives null and a lone piece is passed on without a copy.
Geometry* PolygonMerge::combineErasedPieces(GeometryList& pieces)
{
    Geometry* entry = nullptr;
    if (pieces.size() == 1) {
        entry = pieces[0];
    } else if (pieces.size() == 2) {
        // The envelope test is the cheap one and spares most distant pairs the exact test. Two
        // pieces that do intersect are both released, and the entry stays null, so the group
        // subtracts nothing.
        if (pieces[0]->getEnvelope().intersect(pieces[1]->getEnvelope()) &&
            GeosBridge::GeometryAlgo::intersects(pieces[0], pieces[1])) {
            releaseAll(pieces);
        } else if (pieces[0]->getGeometryType() == Geometries::GeometryType_Polygon &&
                   pieces[1]->getGeometryType() == Geometries::GeometryType_Polygon) {
            Geometries::GeoVectorT<Polygon*> both;
            both.push_back(static_cast<Polygon*>(pieces[0]));
            both.push_back(static_cast<Polygon*>(pieces[1]));
            // The two polygons move into the multipolygon and must not be released here, unlike in
            // the branches through mergePolygons, which builds a new geometry and leaves the
            // originals to releaseAll.
            entry = GeometryFactory::createMultiPolygon(both, true);
        } else {
            entry = mergePolygons(pieces);
            releaseAll(pieces);
        }
    } else if (pieces.size() > 2) {
        entry = mergePolygons(pieces);
        releaseAll(pieces);
    }
    pieces.clear();
    return entry;
}

void PolygonMerge::cacBridgeGeometry()
{
    const DelaunayTopology* topology = m_generate->getDelaunayTopology();
    // A group without a contour still gets a null entry, because cacResultGeos looks bridges up by
    // group number.
    for (const TriangleList& group : m_triangleGroups)
        m_bridgeGeometries.push_back(topology == nullptr ? nullptr : trianglesContour(*topology, group));
}

void PolygonMerge::cacRectlizeErasedGeo()
{
    if (!m_rectlizeTriangleFlag)
        return;
    for (const TriangleList& group : m_triangleGroups) {
        GeometryList pieces;
        for (const TriTopoPolygon* triangle : group)
            if (Polygon* piece = TriangleFilter::calcErasedPolygon(triangle))
                pieces.push_back(piece);
        Geometry* entry = combineErasedPieces(pieces);
        // Pushed even when null, for the same match by group number. With the flag off the list
        // stays empty, which is why cacResultGeos checks its size before reading it.
        m_rectlizeErasedGeometries.push_back(entry);
    }
}

// Gives the result for a source that no bridge joined to another. Without self merging that is a
// plain copy; otherwise its own bridges are united with it and its erased pieces cut away.
Geometry* PolygonMerge::mergeSingleSource(std::uint64_t index)
{
    GeometryList& prepared = m_generate->getSourceGeometries();
    const Geometry* source = prepared[index];
    if (!m_mergeSelfFlag)
        return source == nullptr ? nullptr : source->clone();
    GeometryList list;
    // The list only borrows: the source belongs to the generator and the bridges to this object's
    // lists, so nothing in it is released. If there are no bridges, it has one entry and
    // mergePolygons returns a copy.
    list.push_back(const_cast<Geometry*>(source));
    for (std::size_t i = m_oneAttriBridgeSources.size(); i-- > 0;)
        if (m_oneAttriBridgeSources[i] == index && m_oneAttriBridgeGeometries[i] != nullptr)
            list.push_back(m_oneAttriBridgeGeometries[i]);
    Geometry* result = mergePolygons(list);
    if (m_rectlizeTriangleFlag) {
        GeometryList pieces;
        for (std::size_t i = m_oneAttriErasedSources.size(); i-- > 0;)
            if (m_oneAttriErasedSources[i] == index && m_oneAttriErasedGeometries[i] != nullptr)
                pieces.push_back(m_oneAttriErasedGeometries[i]);
        if (!pieces.empty() && result != nullptr) {
            Geometry* subtract = mergePolygons(pieces);
            if (subtract != nullptr)
                result = differenceOf(result, subtract);
        }
    }
    return result;
}

// Handles the clusters first and then the sources left over, adding to m_mergedPolygons in step
// with m_mergedIndices, so that entry i of one describes entry i of the other.
void PolygonMerge::cacResultGeos()
{
    GeometryList& prepared = m_generate->getSourceGeometries();
    for (std::size_t p = 0; p < m_mergedIndices.size(); ++p) {
        const std::set<std::uint64_t>& sources = m_mergedIndices[p];
        GeometryList sourceList;
        GeometryList bridgeList;
        GeometryList selfList;
        GeometryList subtractList;
        for (std::uint64_t index : sources)
            if (index < prepared.size() && prepared[index] != nullptr)
                sourceList.push_back(prepared[index]);
        for (std::size_t g = m_triangleGroups.size(); g-- > 0;) {
            // Picks the groups of this cluster; their bridges and erased pieces are found under
            // the same number g.
            if (g >= m_groupClusterIndices.size() || m_groupClusterIndices[g] != static_cast<int>(p))
                continue;
            if (g < m_bridgeGeometries.size() && m_bridgeGeometries[g] != nullptr)
                bridgeList.push_back(m_bridgeGeometries[g]);
            if (m_rectlizeTriangleFlag && g < m_rectlizeErasedGeometries.size() &&
                m_rectlizeErasedGeometries[g] != nullptr)
                subtractList.push_back(m_rectlizeErasedGeometries[g]);
        }
        if (m_mergeSelfFlag) {
            for (std::size_t i = m_oneAttriBridgeSources.size(); i-- > 0;)
                if (sources.count(m_oneAttriBridgeSources[i]) != 0 && m_oneAttriBridgeGeometries[i] != nullptr)
                    selfList.push_back(m_oneAttriBridgeGeometries[i]);
            for (std::size_t i = m_oneAttriErasedSources.size(); i-- > 0;)
                if (sources.count(m_oneAttriErasedSources[i]) != 0 && m_oneAttriErasedGeometries[i] != nullptr)
                    subtractList.push_back(m_oneAttriErasedGeometries[i]);
        }
        // The pieces are read in place: copies of them would only be
        // converted for the union and released.
        std::vector<Polygon*> polygons;
        std::size_t pieces = 0;
        // Counts lists that gave at least one polygon, not polygons. Three sources without a
        // usable bridge make one piece and are copied side by side; with one bridge there are two
        // pieces, and all four polygons are united.
        for (const GeometryList* list : {&sourceList, &bridgeList, m_mergeSelfFlag ? &selfList : nullptr}) {
            const std::size_t before = polygons.size();
            if (list != nullptr)
                borrowPurePolygons(*list, polygons);
            if (polygons.size() > before)
                ++pieces;
        }
        Geometry* merged = mergeBorrowedPieces(polygons, pieces);
        Geometry* result = merged;
        if (m_rectlizeTriangleFlag) {
            Geometry* subtract = mergePolygons(subtractList);
            // The subtrahend may be a clone of a lone piece of any type, and a difference can
            // leave points or lines, so both are reduced to polygons.
            getPurePolygon(subtract);
            if (merged != nullptr && subtract != nullptr) {
                result = differenceOf(merged, subtract);
                getPurePolygon(result);
            } else {
                // With one side missing, differenceOf is not called and does not consume the
                // subtrahend, so it is released here and the merged geometry stands as the result.
                GeometryFactory::destoryGeometry(subtract);
            }
        }
        m_mergedPolygons.push_back(result);
    }
    std::vector<bool> clustered(prepared.size(), false);
    for (const std::set<std::uint64_t>& sources : m_mergedIndices)
        for (std::uint64_t index : sources)
            if (index < clustered.size())
                clustered[index] = true;
    for (std::uint64_t h = 0; h < prepared.size(); ++h) {
        if (clustered[h])
            continue;
        // With four sources and one cluster {0,2}, the output order is {0,2}, {1}, {3}. The list
        // may grow here because the loops that read it have ended.
        m_mergedIndices.push_back(std::set<std::uint64_t>{h});
        m_mergedPolygons.push_back(mergeSingleSource(h));
    }
}

// Runs the whole merge and leaves the outcome in m_mergedPolygons. The bridge and result lists are
// only appended to, so a second run on the same object needs reset() first.
void PolygonMerge::mergePolygons()
{
    if (!m_topologyInitialised)
        initializeDelaunayTopology();
    // Comes before dealDelaunayTopology, so it starts from the initial triangles and not from
    // those left by the full filter.
    if (m_mergeSelfFlag)
        cacOneAttriBridgeGeometry();
    if (dealDelaunayTopology(true)) {
        cacBridgeGeometry();
        cacRectlizeErasedGeo();
    }
    cacResultGeos();
    for (Geometry*& merged : m_mergedPolygons) {
        // A positive limit drops holes up to that area; zero or less drops all holes.
        if (m_islandRemovedFlag) {
            if (m_islandAreaEpsilon > 0)
                filterPolygonHole(merged, m_islandAreaEpsilon);
            else
                removePolygonHole(merged);
        }
        // The -1 selects the angle test of isDegenerateRing. A result that is wholly degenerate
        // becomes null in its slot, so the list keeps its length and still matches the indices,
        // and readers must expect null entries.
        removeLinePolygon(merged, -1);
    }
}

// The caller owns the returned lists, which are copies and outlast reset(). They follow the order
// of m_mergedPolygons, with the indices inside each list ascending.
PolygonMerge::IndexLists* PolygonMerge::getMergedPolygonIndices() const
{
    auto* lists = new IndexLists();
    for (const std::set<std::uint64_t>& sources : m_mergedIndices) {
        Algorithm::AlgorithmVectorT<unsigned long long> list;
        for (std::uint64_t index : sources)
            list.push_back(index);
        lists->push_back(list);
    }
    return lists;
}

} // namespace CartoKernel
} // namespace Vel
