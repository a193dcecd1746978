/*
 * Finds the areas that lie between source polygons inside an outline, by clipping or by picking
 * faces from a planar topology. Sources, outline and results are shared state that each step reads
 * or overwrites, so the order of calls matters. The outline is set from outside or made by
 * cacOutLinePolygon; cacGapPolygon then puts outline minus sources into the results,
 * buildSourceGapTopo overlays sources and those results, and cacBridgePolygon replaces the results
 * with faces bordering two sources. cacGapPolygon2 finds the gaps through faces and an index
 * instead. preCoorTransform and postCoorTransform enclose such a run when it works on an integer
 * grid.
 */
#include <CartoKernel/aggregate/PolygonBufferBridge.h>

#include <CartoKernel/aggregate/AggregateGeos.h>
#include <CartoKernel/aggregate/PolygonMerge.h>
#include <CartoKernel/index/GeometryRTree.h>
#include <CartoKernel/repair/PolygonSelftwineProcessor.h>

#include "../repair/OwnedGeometry.h"
#include "PolygonIntersects.h"

#include <Algorithm/geom/CoorTransform.h>
#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/geom/GeometryUtil.h>
#include <Algorithm/interiorpoint/GeometryInteriorPointExtractor.h>
#include <Algorithm/polygonset/PolygonSetOperator.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/PolygonCovertTopoArc.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <GeosBridge/GeometryAlgo.h>
#include <GeosBridge/GeometryPreparedAlgo.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>

#include <algorithm>
#include <vector>
#include <utility>

namespace Vel {
namespace CartoKernel {

using Algorithm::NetPolygon;
using Algorithm::PolygonSetOperator;
using Algorithm::Topology;
using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::MultiPolygon;
using Geometries::Polygon;

namespace {

// Layers of the topology: sources 0, gaps (or the outline) 1.
constexpr int kSourceLayer = 0;
constexpr int kGapLayer = 1;
constexpr int kVoidNameId = -1;
// Build steps of the topology: everything before the polygons.
constexpr std::uint16_t kAllArcSteps = 0xFF;
// The buffer aggregation of the closing: mitre joins, closed polygons,
// non-zero fill, the polygon clipper.
constexpr int kMitreJoin = 1;
constexpr int kClosedPolygonEnd = 0;
constexpr int kNonZeroFill = 1;
constexpr unsigned char kClipperAggregate = 1;

// Scope guard for the tessellation branch: the converter lives on as a member after the build,
// while the geometries given to it are borrowed.
struct ConverterEmptying {
    Algorithm::PolygonCovertTopoArc* converter;
    ~ConverterEmptying() { converter->reset(); }
};

struct PreparedRelease {
    void operator()(GeosBridge::PreparedGeometry* prepared) const { GeosBridge::GeometryPreparedAlgo::destroy(prepared); }
};

// Consumes the geometry: a multipolygon is split into its members and its empty container
// destroyed, while another type enters the list as it is. Null, such as an empty clipping result,
// adds nothing.
void appendPolygons(Geometry* geometry, PolygonBufferBridge::GeometryList& out)
{
    if (geometry == nullptr)
        return;
    if (geometry->getGeometryType() == Geometries::GeometryType_MultiPolygon) {
        auto* multi = static_cast<MultiPolygon*>(geometry);
        for (std::uint64_t k = 0; k < multi->getCount(); ++k)
            out.push_back(multi->getGeometry(k));
        // Drops the members without releasing them; destroying a container that still held them
        // would free the pointers just handed to the list.
        multi->clear(false);
        GeometryFactory::destoryGeometry(geometry);
        return;
    }
    out.push_back(geometry);
}

// The interior point of a face, when it has area and one.
OwnedGeometry<Geometries::Point> facePoint(const Polygon* polygon)
{
    // A face with no area has no interior to take a point from, so the callers treat a null point
    // as a reason to skip the face.
    if (polygon == nullptr || Algorithm::GeometryAlgorithm::cacGeometryArea(polygon) == 0)
        return nullptr;
    return OwnedGeometry<Geometries::Point>(
        Algorithm::GeometryInteriorPointExtractor::extractPolygonInteriorPoint(polygon));
}

// Whether the boundary arcs of the face carry two or more distinct source
// polygons: the (layer, id) pairs the entity search collects for the face
// (each arc's own pair and its shared and linked pairs), stopping at the
// second source instead of gathering every pair in a set.
bool touchesTwoSources(const NetPolygon* face)
{
    bool seen = false;
    int first = 0;
    // Remembers the first source id and reports true once a different one turns up. For the pairs
    // (0,5), (1,0), (0,5), (0,7) the first stores 5, the gap pair is ignored, the repeated 5
    // changes nothing and 7 ends the search.
    const auto another = [&](int layer, int id) {
        if (layer != kSourceLayer)
            return false;
        if (!seen) {
            seen = true;
            first = id;
            return false;
        }
        return id != first;
    };
    const auto anotherInPairs = [&](const Algorithm::AlgorithmVectorT<int>& pairs) {
        // The list is flat, layer then id, so it is read two at a time; the bound keeps a trailing
        // odd entry from being read as half a pair.
        for (std::size_t i = 0; i + 1 < pairs.size(); i += 2)
            if (another(pairs[i], pairs[i + 1]))
                return true;
        return false;
    };
    for (const Algorithm::TopoArc* arc : face->getTopoArcs()) {
        if (arc == nullptr)
            continue;
        if (another(arc->getLayerID(), arc->getID()) || anotherInPairs(arc->getCommonFIDs()) ||
            anotherInPairs(arc->getLinkFIDs()))
            return true;
    }
    return false;
}

// Marks the polygons that meet another one (touching counts): only those
// can change when the polygons are united, the others are their own union.
// Envelopes pick the candidate pairs, the polygons' own test decides.
std::vector<char> polygonsMeeting(const PolygonBufferBridge::GeometryList& polygons)
{
    // Envelopes are fetched once, since the sort and the sweep below compare them repeatedly.
    // Entries must not be null.
    std::vector<Geometries::Envelope> boxes;
    boxes.reserve(polygons.size());
    for (const Geometry* polygon : polygons)
        boxes.push_back(polygon->getEnvelope());
    // Indices are sorted instead of the polygons, so that the returned marks keep the order of the
    // input list, which cacGapPolygon relies on.
    std::vector<std::size_t> order(polygons.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return boxes[a].getMinX() < boxes[b].getMinX(); });
    std::vector<char> meeting(polygons.size(), 0);
    for (std::size_t i = 0; i < order.size(); ++i) {
        const Geometries::Envelope& box = boxes[order[i]];
        // Boxes are ordered by their left edge, so the first one starting beyond the current right
        // edge ends the scan: for a box from 0 to 10, one starting at 10 is still tested, one at
        // 10.5 stops the loop. A pair already marked on both sides is skipped because the exact
        // test could add nothing; with one side unmarked it still has to run.
        for (std::size_t j = i + 1; j < order.size() && !(boxes[order[j]].getMinX() > box.getMaxX()); ++j)
            if (box.intersect(boxes[order[j]]) && (!meeting[order[i]] || !meeting[order[j]]) &&
                polygonsIntersect(polygons[order[i]], polygons[order[j]]))
                meeting[order[i]] = meeting[order[j]] = 1;
    }
    return meeting;
}

} // namespace

// Lets the owning pointer release through the type's own destroy function, the counterpart of the
// create function it came from. The deleters below do the same for their types.
void PolygonBufferBridge::TopologyDeleter::operator()(Topology* topology) const
{
    Topology::destroyTopology(topology);
}

void PolygonBufferBridge::ProcessorDeleter::operator()(PolygonSelftwineProcessor* processor) const
{
    PolygonSelftwineProcessor::destroy(processor);
}

void PolygonBufferBridge::IndexDeleter::operator()(GeometryRTree* index) const
{
    GeometryRTree::destroy(index);
}

void PolygonBufferBridge::TransformDeleter::operator()(Algorithm::CoorTransform* transform) const
{
    Algorithm::CoorTransform::destroy(transform);
}

void PolygonBufferBridge::ConverterDeleter::operator()(Algorithm::PolygonCovertTopoArc* converter) const
{
    Algorithm::PolygonCovertTopoArc::destroy(converter);
}

PolygonBufferBridge::PolygonBufferBridge() = default;

PolygonBufferBridge::~PolygonBufferBridge()
{
    // Not the virtual reset: a derived part is already gone here.
    PolygonBufferBridge::reset();
}

PolygonBufferBridge* PolygonBufferBridge::create()
{
    return new PolygonBufferBridge();
}

// Takes the pointer by reference to null the caller's variable; a second call with that variable
// then deletes null, which does nothing.
void PolygonBufferBridge::destroy(PolygonBufferBridge*& bridge)
{
    delete bridge;
    bridge = nullptr;
}

// With own set the list takes the pointer itself, so the caller must give it up; otherwise a clone
// is stored and the caller keeps the original. Null is ignored.
void PolygonBufferBridge::addSourcePolygon(Geometry* geometry, bool own)
{
    if (geometry != nullptr)
        m_sources.push_back(own ? geometry : geometry->clone());
}

void PolygonBufferBridge::setOutLinePolygon(Geometry* geometry, bool own)
{
    // Null does not clear the outline: the one already held stays.
    if (geometry == nullptr)
        return;
    Geometry* outline = own ? geometry : geometry->clone();
    // Handing in the outline already held must not destroy it, or the member would be left
    // dangling. The clone is made before this point, so cloning the held outline works as well.
    if (outline != m_outline)
        GeometryFactory::destoryGeometry(m_outline);
    m_outline = outline;
}

void PolygonBufferBridge::setCoorTransformResolution(std::uint64_t resolution)
{
    // Stored as well as forwarded, because the transform is not created until preCoorTransform
    // first needs it.
    m_resolution = resolution;
    if (m_transform)
        m_transform->setClientExtent(static_cast<double>(resolution), static_cast<double>(resolution));
}

void PolygonBufferBridge::releaseResults()
{
    releaseAll(m_results);
}

// Ends one run: geometries go, while the topology, the converter, the transform and the settings
// stay for reuse. The old topology remains until the next build empties it.
void PolygonBufferBridge::reset()
{
    GeometryFactory::destoryGeometry(m_outline);
    // Nulled at once, since the other methods take a non-null outline as one they may use.
    m_outline = nullptr;
    releaseAll(m_sources);
    releaseAll(m_results);
    if (m_processor)
        m_processor->reset();
    if (m_sourceIndex)
        m_sourceIndex->clear();
}

// Closes the space between the sources by growing them, uniting them and shrinking the union. An
// outline that is already there wins. The return value is true even if nothing came out, so the
// steps that follow check m_outline themselves.
bool PolygonBufferBridge::cacOutLinePolygon()
{
    if (m_outline != nullptr)
        return true;
    AggregateGeos aggregate;
    aggregate.setDeltaDistance(m_bufferWidth);
    aggregate.setJoinType(kMitreJoin);
    aggregate.setEndType(kClosedPolygonEnd);
    aggregate.setPolyFillType(kNonZeroFill);
    aggregate.setNormalize(true);
    // Only what normalisation can change is normalised: the offsets and
    // their union are clipper output already, and most sources are simple.
    aggregate.setNormalizeAll(false);
    aggregate.setSrsUnion(false);
    aggregate.setAggregateMode(kClipperAggregate);
    aggregate.setProcessPolygonSelftwine(true);
    aggregate.setFuzzyTolerance(m_fuzzyTolerance);
    aggregate.setIntersectionEpsilon(m_intersectionEpsilon);
    aggregate.setRedundancyVertexTolerance(m_redundancyVertexTolerance);
    for (Geometry* source : m_sources)
        aggregate.addGeometry(source, false);
    // The order makes the closing: if each source grows by 5, two facing edges 8 apart overlap,
    // unite and stay joined after shrinking, while edges 12 apart remain 2 apart and come back
    // separate.
    aggregate.expand(1);
    aggregate.merge();
    aggregate.expand(-1);

    GeometryList& results = aggregate.getResult();
    GeometryList polygons;
    // The polygons change owner here: entries are nulled and the list cleared before the aggregate
    // leaves scope, so that it holds no pointer to what the outline keeps.
    for (Geometry*& result : results) {
        if (result != nullptr)
            polygons.push_back(result);
        result = nullptr;
    }
    results.clear();
    // A lone polygon stays a polygon, which lets cacBridgePolygon use its cheaper containment
    // test. Several become one multipolygon, and with none m_outline stays null.
    if (polygons.size() == 1) {
        m_outline = polygons[0];
    } else if (polygons.size() > 1) {
        OwnedGeometry<MultiPolygon> multi(GeometryFactory::createMultiPolygon());
        for (Geometry* polygon : polygons)
            multi->addGeometry(polygon, true);
        m_outline = multi.release();
    }
    return true;
}

// Subtracts the sources from the outline. The pieces are appended to the results without releasing
// earlier ones, and an empty difference still returns true.
bool PolygonBufferBridge::cacGapPolygon()
{
    if (m_outline == nullptr || m_sources.empty())
        return false;
    // Has to come before the outline becomes the subject, so that the difference sees the filtered
    // holes. An epsilon of zero or less leaves the holes alone.
    if (m_removeIslandAreaEpsilon > 0)
        PolygonMerge::filterPolygonHole(m_outline, m_removeIslandAreaEpsilon);

    PolygonSetOperator clipper;
    clipper.addGeometry(m_outline, PolygonSetOperator::Subject, 0);

    // Single polygons of the sources, with multipolygons taken apart. They still belong to
    // m_sources and must not be released through this list.
    GeometryList parts;
    Algorithm::GeometryUtil::getPureGeometry(m_sources, Geometries::GeometryType_Polygon, parts);
    // Only the sources that meet another go through the union; the others
    // are subtracted as they are.
    const std::vector<char> meeting =
        m_mergeSourcePolygon ? polygonsMeeting(parts) : std::vector<char>(parts.size(), 0);
    Geometries::GeoVectorT<Polygon*> members;
    // If A touches B and C stands alone, A and B become members of the union below and C goes to
    // the clipper directly. With merging switched off the marks are all zero and each part goes
    // directly.
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (meeting[i])
            members.push_back(static_cast<Polygon*>(parts[i]));
        else
            clipper.addGeometry(parts[i], PolygonSetOperator::Clip, 0);
    }
    if (!members.empty()) {
        // Borrows the parts: emptied without releasing them before it goes.
        OwnedGeometry<MultiPolygon> borrowed(GeometryFactory::createMultiPolygon(members, true));
        OwnedGeometry<> clip(GeosBridge::GeometryAlgo::unaryUnion(borrowed.get()));
        borrowed->clear(false);
        if (clip) {
            GeometryList clipParts;
            Algorithm::GeometryUtil::getPureGeometry(clip.get(), Geometries::GeometryType_Polygon, clipParts);
            for (Geometry* part : clipParts)
                clipper.addGeometry(part, PolygonSetOperator::Clip, 0);
        }
    }
    appendPolygons(clipper.execute(PolygonSetOperator::Difference), m_results);
    return true;
}

// Takes the current results as the gaps, so a gap step must have filled them first; with an empty
// list the build returns false.
bool PolygonBufferBridge::buildSourceGapTopo()
{
    if (m_outline == nullptr)
        return false;
    return buildSourceGapTopo(m_sources, m_results);
}

bool PolygonBufferBridge::buildSourceGapTopo(const GeometryList& sources, const GeometryList& gaps)
{
    if (sources.empty() || gaps.empty())
        return false;
    // The topology object is reused between builds; the tolerances are set again each time because
    // they may have changed since.
    if (!m_topology)
        m_topology.reset(Topology::createTopology());
    else
        m_topology->clear(false);
    m_topology->setFuzzyTolerance(m_fuzzyTolerance);
    m_topology->setIntersectionEpsilon(m_intersectionEpsilon);
    m_topology->setRedundancyVertexTolerance(m_redundancyVertexTolerance);

    // Ids encode the position in the lists: with 3 sources and 2 gaps the sources get 3, 4, 5 and
    // the gaps 0, 1. A skipped null entry still uses up its number. touchesTwoSources compares
    // these ids, so the inputs of one layer must not share one.
    const int n = static_cast<int>(sources.size());
    // The build below starts with the arc intersection step, which packs
    // the arc index from the arc list: the arcs entering only get their
    // index marks instead of being inserted one by one.
    m_topology->beginBuildInput();
    // Both branches enter the inputs with the same ids and layers, so cacBridgePolygon need not
    // know which one ran. This one cuts them into arcs first, the other gives whole geometries to
    // the topology.
    if (m_tesselationMode) {
        if (!m_converter)
            m_converter.reset(Algorithm::PolygonCovertTopoArc::create());
        Algorithm::PolygonCovertTopoArc* converter = m_converter.get();
        // Emptied when the build leaves, however it leaves.
        const ConverterEmptying emptying{converter};
        converter->setFuzzyTolerance(m_fuzzyTolerance);
        // The sources and gaps outlive the split: the converter reads them
        // in place instead of copying each one.
        converter->setBorrowInputs(true);
        for (int i = 0; i < n; ++i)
            if (sources[static_cast<std::size_t>(i)] != nullptr)
                converter->addGeometry(sources[static_cast<std::size_t>(i)], n + i, kSourceLayer, 0, kVoidNameId);
        for (std::size_t j = 0; j < gaps.size(); ++j)
            if (gaps[j] != nullptr)
                converter->addGeometry(gaps[j], static_cast<int>(j), kGapLayer, 0, kVoidNameId);
        converter->split();
        Algorithm::AlgorithmVectorT<Algorithm::TopoArc*>& arcs = converter->getResult();
        // Each arc passes to the topology; its slot is nulled first, so the converter's reset
        // cannot reach an arc that the topology now holds.
        for (Algorithm::TopoArc*& arc : arcs) {
            Algorithm::TopoArc* taken = arc;
            arc = nullptr;
            m_topology->addTopoArc(taken, false, -1, -1);
        }
        arcs.clear();
    } else {
        for (int i = 0; i < n; ++i)
            if (sources[static_cast<std::size_t>(i)] != nullptr)
                m_topology->addGeometry(sources[static_cast<std::size_t>(i)], n + i, kSourceLayer, 0, kVoidNameId);
        for (std::size_t j = 0; j < gaps.size(); ++j)
            if (gaps[j] != nullptr)
                m_topology->addGeometry(gaps[j], static_cast<int>(j), kGapLayer, 0, kVoidNameId);
    }
    m_topology->endBuildInput();
    m_topology->dealNodeArcTopology(kAllArcSteps);
    // Follows the intersection step because edges that overlap partly match as whole arcs only
    // after being cut at the nodes. The faces are built last, from the arcs these steps leave.
    m_topology->dealDuplicateArcs();
    m_topology->dealPsudoNode();
    m_topology->buildTopoPolygon();
    return true;
}

// Keeps the faces that border at least two sources and whose interior point lies in the outline.
// Without a topology or faces it returns false and leaves the results as they were.
bool PolygonBufferBridge::cacBridgePolygon()
{
    if (!m_topology || m_topology->getNetPolygonsSize() == 0)
        return false;
    // The gaps have served as input to the topology; from here on the list holds the bridges.
    releaseResults();
    // A plain polygon outline answers the containment on its own vertices
    // (the answer its prepared form gives); any other outline is prepared
    // when the first face touching two sources asks for it: most groups
    // have few such faces, many none.
    const bool plainOutline =
        m_outline != nullptr && m_outline->getGeometryType() == Geometries::GeometryType_Polygon;
    std::unique_ptr<GeosBridge::PreparedGeometry, PreparedRelease> outline;
    bool prepared = false;
    // The plain test gives 1 for inside and 0 for outside; a negative value means no answer and
    // leads to the prepared form.
    const auto outlineContains = [&](const Geometries::Point& point) {
        const int inside = plainOutline ? GeosBridge::GeometryPreparedAlgo::polygonContainsPoint(m_outline, point) : -1;
        if (inside >= 0)
            return inside == 1;
        if (!prepared) {
            outline.reset(GeosBridge::GeometryPreparedAlgo::create(m_outline));
            // Set even when the preparation gave null, so that a failure is not repeated for each
            // later face; those faces then count as outside.
            prepared = true;
        }
        return outline && GeosBridge::GeometryPreparedAlgo::preparedcontains(outline.get(), &point);
    };
    for (NetPolygon* face : m_topology->getNetPolygons()) {
        if (face == nullptr || !touchesTwoSources(face))
            continue;
        // The face hands its polygon over instead of keeping a copy to be
        // cloned (it builds it again from its arcs if asked later).
        OwnedGeometry<Polygon> polygon(face->takePolygonWithIsland());
        OwnedGeometry<Geometries::Point> point = facePoint(polygon.get());
        // A polygon that fails the test stays with its owner and is released at the end of the
        // pass.
        if (point && outlineContains(*point))
            m_results.push_back(polygon.release());
    }
    return true;
}

// Overlays the sources with the outline as the sole gap input, then keeps each face whose interior
// point meets no source. It needs no earlier cacGapPolygon and does not read its results.
bool PolygonBufferBridge::cacGapPolygon2()
{
    if (m_outline == nullptr)
        return false;
    GeometryList outline;
    outline.push_back(m_outline);
    if (!buildSourceGapTopo(m_sources, outline))
        return false;
    if (!m_sourceIndex)
        m_sourceIndex.reset(GeometryRTree::create());
    m_sourceIndex->clear();
    for (Geometry* source : m_sources)
        m_sourceIndex->insert(source);
    if (m_topology->getNetPolygonsSize() == 0)
        return false;
    // Released after the last early return, so a build that fails leaves the earlier results in
    // place.
    releaseResults();
    GeometryRTree::GeometryList found;
    for (NetPolygon* face : m_topology->getNetPolygons()) {
        if (face == nullptr)
            continue;
        // Still belongs to the face, unlike the polygon taken in cacBridgePolygon, hence the clone
        // when it is kept.
        const Polygon* polygon = face->getPolygonWithIsland();
        OwnedGeometry<Geometries::Point> point = facePoint(polygon);
        if (!point)
            continue;
        // Intersects counts the boundary too, so a point lying exactly on a source edge marks the
        // face as covered.
        m_sourceIndex->search(point.get(), StoreCore::SpatialOperations_Intersects, found, true);
        if (found.empty())
            m_results.push_back(polygon->clone());
    }
    return true;
}

// Takes over its argument and returns a geometry the caller owns: the same one if it does not
// cross itself, otherwise a copy of the repaired form. Null means no area was left or the repair
// gave nothing. m_processor must exist, which preCoorTransform sees to.
Geometry* PolygonBufferBridge::repairTransformed(Geometry* geometry)
{
    OwnedGeometry<> owned(geometry);
    // Written as a negated comparison so that an area that is not a number is rejected along with
    // zero.
    if (!owned || !(Algorithm::GeometryAlgorithm::cacGeometryArea(owned.get()) > 0))
        return nullptr;
    m_processor->reset();
    m_processor->setSourcePolygon(owned.get());
    if (!m_processor->isSelftwine())
        return owned.release();
    m_processor->normalize();
    const Geometry* repaired = m_processor->getResultGeometry();
    // The result stays with the processor, which is reset for the next geometry, so a copy leaves
    // here.
    return repaired == nullptr ? nullptr : repaired->clone();
}

// Replaces outline and sources with copies on the integer grid. Rounding vertices to whole numbers
// can collapse a ring or make it cross itself, so each copy goes through repairTransformed.
void PolygonBufferBridge::preCoorTransform()
{
    if (!m_useCoorTransform || m_outline == nullptr)
        return;
    if (!m_transform) {
        m_transform.reset(Algorithm::CoorTransform::create());
        m_mapExtent = Geometries::Envelope();
        m_transform->setMapExtent(&m_mapExtent);
    }
    m_transform->setClientExtent(static_cast<double>(m_resolution), static_cast<double>(m_resolution));
    m_transform->setClientIntResult(true);
    if (!m_processor)
        m_processor.reset(PolygonSelftwineProcessor::create());
    m_processor->setFuzzyTolerance(m_fuzzyTolerance);
    m_processor->setIntersectionEpsilon(m_intersectionEpsilon);
    m_processor->setRedundancyVertexTolerance(m_redundancyVertexTolerance);

    // Sources may reach beyond the outline, so the extent has to cover both. It must be complete
    // before cacTransform, which comes ahead of the first transform call.
    Geometries::Envelope extent = m_outline->getEnvelope();
    for (const Geometry* source : m_sources)
        if (source != nullptr)
            extent.expandToInclude(source->getEnvelope());
    m_mapExtent = extent;
    m_transform->cacTransform();

    Geometry* outline = m_outline->clone();
    m_transform->transform(outline, true);
    GeometryList transformed;
    for (const Geometry* source : m_sources) {
        if (source == nullptr)
            continue;
        Geometry* copy = source->clone();
        m_transform->transform(copy, true);
        Geometry* repaired = repairTransformed(copy);
        if (repaired != nullptr)
            transformed.push_back(repaired);
    }
    // From here the members hold grid coordinates alone; the originals are gone and
    // postCoorTransform maps the copies back.
    GeometryFactory::destoryGeometry(m_outline);
    m_outline = nullptr;
    releaseAll(m_sources);

    // Every source collapsed: outline and sources both end up empty, and cacGapPolygon then
    // returns false. The local outline copy has no other owner yet, so it is destroyed here.
    if (transformed.empty()) {
        GeometryFactory::destoryGeometry(outline);
        return;
    }
    // Hands the copy over for good. If the outline collapses, the sources stay empty as well.
    m_outline = repairTransformed(outline);
    if (m_outline != nullptr) {
        // Sources enter as single polygons, so one that was a multipolygon, or became one in the
        // repair, counts as several sources with ids of their own afterwards. The parts belong to
        // the transformed list, hence the clones.
        GeometryList parts;
        Algorithm::GeometryUtil::getPureGeometry(transformed, Geometries::GeometryType_Polygon, parts);
        for (Geometry* part : parts)
            m_sources.push_back(part->clone());
    }
    releaseAll(transformed);
}

// Run after the results are complete. It does nothing when the transform was never created.
void PolygonBufferBridge::postCoorTransform()
{
    if (!m_useCoorTransform || !m_transform)
        return;
    // Integer rounding suits the grid but would snap the returned map coordinates to whole units;
    // it is switched on again at the end.
    m_transform->setClientIntResult(false);
    for (Geometry* result : m_results)
        if (result != nullptr)
            m_transform->transform(result, false);
    if (m_outline != nullptr)
        m_transform->transform(m_outline, false);
    // The sources go back too, so that they answer in the same coordinates
    // as the results and the outline.
    for (Geometry* source : m_sources)
        if (source != nullptr)
            m_transform->transform(source, false);
    m_transform->setClientIntResult(true);
}

} // namespace CartoKernel
} // namespace Vel
