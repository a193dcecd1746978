/*
 * Divides a source polygon into a wide and a thin part, measured against the width m_widthEpsilon.
 * split() first tries to decide the whole source by area and minimum box; failing that, it shrinks
 * and re-expands the source, and what this loses becomes thin pieces or, when small, erased parts.
 * The pieces then change sides by the length of skeleton inside them, and a topology of wide, thin
 * and erased polygons gives each small face to a neighbour. After a union per side, a second
 * topology treats sharp angles at the joints, and its faces become the result. The steps share
 * m_widePart, m_thinPart, m_erasedParts and m_containment, so their order is fixed, while the
 * skeleton is kept until reset().
 */
#include <CartoKernel/split/PolygonWidthSplit.h>

#include <CartoKernel/arcedit/TopoSharpAngleProcess.h>
#include <CartoKernel/index/GeometryRTree.h>
#include <CartoKernel/triangle/TriangleGenerate.h>

#include <Algorithm/geom/CoorTransform.h>
#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/geom/GeometryUtil.h>
#include <Algorithm/geom/MinBox.h>
#include <Algorithm/polygonset/Aggregate.h>
#include <Algorithm/polygonset/PolygonSetOperator.h>
#include <Algorithm/skeleton/PolygonSkeletonExtractor.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/PolygonCovertTopoArc.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyEntityBuild.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <GeosBridge/GeometryAlgo.h>
#include <GeosBridge/GeometryPreparedAlgo.h>
#include <Geometries/Box.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <map>
#include <set>
#include <vector>

namespace Vel {
namespace CartoKernel {

using Algorithm::CoorTransform;
using Algorithm::GeometryAlgorithm;
using Algorithm::GeometryUtil;
using Algorithm::NetPolygon;
using Algorithm::PolygonSetOperator;
using Algorithm::TopoArc;
using Algorithm::Topology;
using Algorithm::TopologyEntityBuild;
using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::LineString;
using Geometries::MultiLineString;
using Geometries::Polygon;
using GeosBridge::GeometryAlgo;
using GeosBridge::GeometryPreparedAlgo;

namespace {

// A bar is a source that fills this share of its minimum box.
constexpr double kBarFillRatio = 0.85;
constexpr std::uint16_t kPieceArcSteps = 255;
constexpr std::uint16_t kConnectArcSteps = 511;
// Cleaning of the fallback skeleton's triangulation.
constexpr unsigned char kFlatTypeBits = 2;
constexpr double kFlatAngleTolerance = 0.0001;
constexpr double kFlatLengthRatio = 1.1;

// Lets a unique_ptr give geometries back through the factory instead of delete, so early returns
// release them too.
struct GeometryRelease {
    void operator()(const Geometry* geometry) const { GeometryFactory::destoryGeometry(geometry); }
};
typedef std::unique_ptr<Geometry, GeometryRelease> GeometryHolder;

struct TreeRelease {
    void operator()(GeometryRTree* tree) const { GeometryRTree::destroy(tree); }
};
typedef std::unique_ptr<GeometryRTree, TreeRelease> TreeHolder;

// The polygons of a polygon, a multipolygon or a collection of them.
void collectPolygons(const Geometry* geometry, std::vector<const Polygon*>& out)
{
    // The collected pointers are borrowed from the geometry and stay valid only as long as it
    // does. Collections are walked recursively, null members are skipped, and points and lines are
    // dropped.
    if (geometry == nullptr)
        return;
    switch (geometry->getGeometryType()) {
    case Geometries::GeometryType_Polygon:
        out.push_back(static_cast<const Polygon*>(geometry));
        break;
    case Geometries::GeometryType_MultiPolygon:
    case Geometries::GeometryType_GeometryCollection: {
        const auto* collection = static_cast<const Geometries::GeometryCollection*>(geometry);
        for (std::uint64_t i = 0; i < collection->getCount(); ++i)
            collectPolygons(collection->getGeometry(i), out);
        break;
    }
    default:
        break;
    }
}

double areaOf(const Geometry* geometry)
{
    return geometry == nullptr ? 0 : GeometryAlgorithm::cacGeometryArea(geometry);
}

// None, a clone of the one polygon, or a multipolygon of copies.
Geometry* combine(const std::vector<const Polygon*>& polygons)
{
    // The caller owns the result and the inputs stay untouched. Null stands for an empty side,
    // which areaOf() and collectPolygons() both accept.
    if (polygons.empty())
        return nullptr;
    if (polygons.size() == 1)
        return polygons.front()->clone();
    Geometries::MultiPolygon* multi = GeometryFactory::createMultiPolygon();
    for (const Polygon* p : polygons)
        multi->addGeometry(p->clone(), true);
    return multi;
}

Geometry* combine(const PolygonWidthSplit::PolygonList& polygons)
{
    return combine(std::vector<const Polygon*>(polygons.begin(), polygons.end()));
}

void releaseList(PolygonWidthSplit::PolygonList& list)
{
    // Destroys the polygons as well as emptying the list, so it suits only lists that own their
    // contents. A second call does nothing.
    for (Polygon* p : list)
        GeometryFactory::destoryGeometry(p);
    list.clear();
}

// The pairs (layer, id) an arc stands for: its own and those of its common
// and link lists.
std::vector<std::pair<int, int>> ownersOf(const TopoArc* arc)
{
    // The two lists are flat runs of layer, id, layer, id. An arc with layer 1 and id 4 whose
    // common list is {2, 7} gives (1, 4) and (2, 7); an odd value at the end is ignored.
    std::vector<std::pair<int, int>> owners;
    owners.emplace_back(arc->getLayerID(), arc->getID());
    for (const auto* list : {&arc->getCommonFIDs(), &arc->getLinkFIDs()}) {
        for (std::size_t k = 0; k + 1 < list->size(); k += 2)
            owners.emplace_back((*list)[k], (*list)[k + 1]);
    }
    return owners;
}

bool hasBothFaces(const TopoArc* arc)
{
    // False for an arc with a face on one side only, such as one on the outer boundary.
    return arc->getLeftPolygon() != nullptr && arc->getRightPolygon() != nullptr;
}

double arcLength(const TopoArc* arc)
{
    return arc->getLineString() == nullptr ? 0 : arc->getLineString()->getLength();
}

// A piece beside a wide part joins it when their common boundary is long
// against its own outline.
bool joinsWide(const Polygon* piece, const TopoArc* arc, double minLength)
{
    // With an outline of 100 and a minLength of 10, a shared arc of 45 gives 80 / 45 = 1.78 and
    // the piece joins; a shared arc of 30 gives 2.67 and it does not.
    const double ring = piece->getExteriorRing() == nullptr ? 0 : piece->getExteriorRing()->getLength();
    const double shared = arcLength(arc);
    return (ring - 2 * minLength) / shared < 2;
}

// Polygons added to a topology as one layer, their ids counted from firstId.
struct PolygonGroup {
    // Held by reference, so the list must outlive the group and must not be released before
    // addGroups() has read it.
    const PolygonWidthSplit::PolygonList& polygons;
    int layer;
    int firstId;
};

// Adds the groups to the topology in order: in tesselation mode as the arcs
// PolygonCovertTopoArc cuts their rings into, otherwise as the polygons.
void addGroups(Topology& topology, bool tesselation, double fuzzyTolerance, std::initializer_list<PolygonGroup> groups)
{
    if (!tesselation) {
        for (const PolygonGroup& group : groups)
            for (std::size_t i = 0; i < group.polygons.size(); ++i)
                topology.addGeometry(group.polygons[i], group.firstId + static_cast<int>(i), group.layer, 0, -1);
        return;
    }
    // One converter takes the polygons of all groups before split() runs, so that rings of
    // different groups are cut against each other and not just within their own group.
    Algorithm::PolygonCovertTopoArc converter;
    converter.setFuzzyTolerance(fuzzyTolerance);
    for (const PolygonGroup& group : groups)
        for (std::size_t i = 0; i < group.polygons.size(); ++i)
            converter.addGeometry(group.polygons[i], group.firstId + static_cast<int>(i), group.layer, 0, -1);
    converter.split();
    Algorithm::AlgorithmVectorT<TopoArc*>& arcs = converter.getResult();
    for (TopoArc* arc : arcs)
        topology.addTopoArc(arc, false, -1, -1);
    // The arcs now belong to the topology, so the converter's list is emptied before the converter
    // goes out of scope.
    arcs.clear();
}

} // namespace

std::string formatIntToString(int a, int b)
{
    // The separator keeps keys distinct: 1 and 23 give "1+23", while 12 and 3 give "12+3". The
    // order of the arguments matters, so storing and looking up must use the same one.
    return std::to_string(a) + "+" + std::to_string(b);
}

void PolygonWidthSplit::TransformDeleter::operator()(CoorTransform* transform) const
{
    CoorTransform::destroy(transform);
}

PolygonWidthSplit::PolygonWidthSplit()
    : m_mapExtent(new Geometries::Envelope()), m_transform(CoorTransform::create())
{
    m_transform->setMapExtent(m_mapExtent.get());
    m_transform->setClientExtent(kRasterSize, kRasterSize);
    m_transform->setClientIntResult(true);
}

PolygonWidthSplit::~PolygonWidthSplit()
{
    // The source, parts, skeleton, erased parts and prepared containment are raw pointers, which
    // reset() releases.
    reset();
}

PolygonWidthSplit* PolygonWidthSplit::create()
{
    return new PolygonWidthSplit();
}

void PolygonWidthSplit::destroy(PolygonWidthSplit*& split)
{
    // The pointer is taken by reference and nulled, so the caller's variable does not dangle and a
    // repeated call is harmless.
    delete split;
    split = nullptr;
}

void PolygonWidthSplit::releaseParts()
{
    // Nulling both pointers lets later steps assign new parts without leaking or destroying the
    // old ones twice.
    GeometryFactory::destoryGeometry(m_widePart);
    GeometryFactory::destoryGeometry(m_thinPart);
    m_widePart = nullptr;
    m_thinPart = nullptr;
}

void PolygonWidthSplit::releaseErased()
{
    releaseList(m_erasedParts);
}

void PolygonWidthSplit::reset()
{
    *m_mapExtent = Geometries::Envelope();
    GeometryPreparedAlgo::destroy(m_containment);
    GeometryFactory::destoryGeometry(m_source);
    m_source = nullptr;
    releaseParts();
    GeometryFactory::destoryGeometry(m_skeleton);
    m_skeleton = nullptr;
    // Clearing the flag together with the skeleton makes the next split() compute it afresh; until
    // then one result, even a failed one, is reused.
    m_skeletonTried = false;
    releaseErased();
}

void PolygonWidthSplit::setSourcePolygon(const Polygon* polygon)
{
    // Null is ignored and the previous source stays in place. Otherwise a clone is kept, so the
    // caller may destroy its polygon afterwards.
    if (polygon == nullptr)
        return;
    GeometryFactory::destoryGeometry(m_source);
    m_source = static_cast<Polygon*>(polygon->clone());
}

double PolygonWidthSplit::PolygonNarrow(const Polygon* polygon)
{
    if (polygon == nullptr)
        return 0;
    const double area = areaOf(polygon);
    if (area == 0)
        return 0;
    // Compares the polygon with a square of the same perimeter. A square gives 1 and longer shapes
    // give more: a 1 by 9 rectangle has a perimeter of 20, so 5 * 5 / 9 = 2.78. Null or zero area
    // gives 0, which avoids the division.
    const double quarter = GeometryAlgorithm::cacGeometryLength(polygon) / 4;
    return quarter * quarter / area;
}

bool PolygonWidthSplit::insideContainment(const Geometry* polygon) const
{
    // Without a prepared containment every face counts as outside, so this is useful only between
    // its creation and its destruction in split().
    if (m_containment == nullptr || polygon == nullptr)
        return false;
    // One interior point is tested instead of the whole face, so small shifts of the boundary made
    // by the topology do not reject it. A face that fills a hole of the source has its point
    // outside the source and is refused.
    GeometryHolder point(GeometryAlgo::getInteriorPoint(polygon));
    return point && point->getGeometryType() == Geometries::GeometryType_Point &&
           GeometryPreparedAlgo::preparedcontains(m_containment, point.get());
}

// Steps that decide the whole source without any set operation: a source
// smaller than w^2 is thin, a bar is wide or thin by its width.
bool PolygonWidthSplit::decideBeforeOpening()
{
    const double w = m_widthEpsilon;
    const double area = areaOf(m_source);
    // A true return means that one part already holds a clone of the source and split() has
    // nothing left to do; false leaves both parts unset.
    if (area < w * w) {
        m_thinPart = m_source->clone();
        return true;
    }
    const Geometries::Box box = Algorithm::MinBox(m_source);
    if (!box.isValid())
        return false;
    GeometryHolder boxPolygon(box.toPolygon());
    const auto* boxShape = static_cast<const Polygon*>(boxPolygon.get());
    if (boxShape == nullptr || boxShape->getExteriorRing() == nullptr)
        return false;
    const Geometries::LinearRing* ring = boxShape->getExteriorRing();
    const double boxArea = areaOf(boxShape);
    // A closed rectangle ring has five points, so four or fewer mean a degenerate box. The negated
    // comparisons also reject values that are not numbers. A source of area 90 in a 20 by 5 box
    // fills 0.9 of it and passes.
    if (ring->getPointsCount() <= 4 || !(boxArea > 0) || !(area / boxArea > kBarFillRatio))
        return false;
    const double a = GeometryAlgorithm::cacPtDist(ring->getPoint(0), ring->getPoint(1), false);
    const double b = GeometryAlgorithm::cacPtDist(ring->getPoint(1), ring->getPoint(2), false);
    const double longSide = std::sqrt(std::max(a, b));
    const double shortSide = std::sqrt(std::min(a, b));
    const double halfPerimeter = GeometryAlgorithm::cacGeometryLength(m_source) / 2;
    // Twice the long side must exceed half the perimeter. A 20 by 5 bar gives 40 > 25 and passes,
    // while a 10 by 10 square gives 20 > 20 and fails, so it goes on to the opening.
    if (!(2 * longSide > halfPerimeter) || !(shortSide > 0))
        return false;
    if (shortSide > w)
        m_widePart = m_source->clone();
    else
        m_thinPart = m_source->clone();
    return true;
}

void PolygonWidthSplit::split()
{
    // Without a source the parts of an earlier run are left as they are.
    if (m_source == nullptr)
        return;
    releaseParts();
    if (decideBeforeOpening())
        return;
    {
        GeometryHolder thinned(
            GeometryAlgorithm::removeRedundancyVertex(m_source, m_redundancyVertexTolerance, true, true, false));
        GeometryPreparedAlgo::destroy(m_containment);
        m_containment = GeometryPreparedAlgo::create(thinned ? thinned.get() : m_source);
    }
    // False means that the source was assigned whole to one side, so only the containment remains
    // to be released.
    if (!filterShrinkDifference()) {
        GeometryPreparedAlgo::destroy(m_containment);
        return;
    }
    PolygonList wide;
    PolygonList thin;
    filterBySkeletonLength(wide, thin);
    Topology topology;
    reAssignErasedParts(topology, wide, thin);
    // When one side is empty the other takes a clone of the original source, which avoids the
    // small vertex changes made by the topology. If both are empty the source counts as thin.
    // filterBySkeletonLength() has already released both parts, so the assignment leaks nothing.
    if (wide.empty() || thin.empty()) {
        const bool allThin = wide.empty();
        releaseList(wide);
        releaseList(thin);
        (allThin ? m_thinPart : m_widePart) = m_source->clone();
        GeometryPreparedAlgo::destroy(m_containment);
        return;
    }
    // Union merges pieces of the same side that touch, so that only borders between wide and thin
    // remain for the next topology. The list is cleared without destroying its polygons because
    // the multipolygon has taken them over, and `owner` frees them after the union has been copied
    // back.
    for (PolygonList* list : {&wide, &thin}) {
        Geometries::MultiPolygon* multi = GeometryFactory::createMultiPolygon(*list, true);
        list->clear();
        GeometryHolder owner(multi);
        GeometryHolder united(GeometryAlgo::unaryUnion(multi));
        std::vector<const Polygon*> polygons;
        collectPolygons(united.get(), polygons);
        for (const Polygon* p : polygons)
            list->push_back(static_cast<Polygon*>(p->clone()));
    }
    // The same topology object is used for the second round, so the arcs and faces of the first
    // must go before new polygons are added.
    topology.clear(false);
    adjustConnectParts(topology, wide, thin);
    restructWideAndThin(topology, wide, thin);
    releaseParts();
    m_widePart = combine(wide);
    m_thinPart = combine(thin);
    releaseList(wide);
    releaseList(thin);
    GeometryPreparedAlgo::destroy(m_containment);
}

Geometry* PolygonWidthSplit::shrinkAndExpand() const
{
    if (m_source == nullptr)
        return nullptr;
    // A width of zero or less removes nothing, so the source is its own opening.
    if (m_widthEpsilon <= 0)
        return m_source->clone();
    Algorithm::Aggregate aggregate;
    aggregate.setJoinType(PolygonSetOperator::Square);
    aggregate.setEndType(PolygonSetOperator::ClosedPolygon);
    aggregate.setPolyFillType(PolygonSetOperator::NonZero);
    aggregate.setNormalize(true);
    // Half the width is taken off each side. With a width of 10, a strip 8 wide vanishes, while
    // one 14 wide shrinks to 4 and grows back to 14.
    aggregate.setDeltaDistance(m_widthEpsilon * 0.5);
    aggregate.addGeometry(m_source->clone(), true, 0);
    aggregate.shrinkBuffer();
    aggregate.expandBuffer();
    aggregate.merge();
    std::vector<const Polygon*> polygons;
    for (const Geometry* g : aggregate.getResult())
        collectPolygons(g, polygons);
    // The collected polygons belong to the aggregate's result, so they are cloned while it is
    // still alive.
    return combine(polygons);
}

bool PolygonWidthSplit::filterShrinkDifference()
{
    GeometryHolder opening(shrinkAndExpand());
    // Nothing survived the shrinking, so no place is wide enough and the whole source is thin.
    if (!opening) {
        m_thinPart = m_source->clone();
        return false;
    }
    PolygonSetOperator op;
    op.addGeometry(m_source, PolygonSetOperator::Subject, 0);
    op.addGeometry(opening.get(), PolygonSetOperator::Clip, 1);
    // Expansion can reach past the original outline; the intersection keeps the wide part within
    // the source.
    m_widePart = op.execute(PolygonSetOperator::Intersection);
    opening.reset();
    const double sourceArea = areaOf(m_source);
    // A compact source that is wide for a large enough share of its area is not split at all. An
    // m_polygonNarrowEpsilon of zero or less turns this shortcut off.
    if (m_polygonNarrowEpsilon > 0 && PolygonNarrow(m_source) < m_polygonNarrowEpsilon &&
        areaOf(m_widePart) > sourceArea * m_widthAreaEpsilon) {
        releaseParts();
        m_widePart = m_source->clone();
        return false;
    }
    // The subject stays loaded and only the clip changes, from the opening to the wide part, so
    // the difference is exactly what the wide part leaves over. With no wide part there is no
    // clip.
    op.clearPolygon(PolygonSetOperator::Clip);
    if (m_widePart != nullptr)
        op.addGeometry(m_widePart, PolygonSetOperator::Clip, 1);
    GeometryHolder difference(op.execute(PolygonSetOperator::Difference));
    if (!difference) {
        releaseParts();
        m_widePart = m_source->clone();
        return false;
    }
    GeometryFactory::destoryGeometry(m_thinPart);
    m_thinPart = nullptr;
    releaseErased();
    Geometries::GeoVectorT<const Geometry*> singles;
    GeometryUtil::getSingleGeometry(static_cast<const Geometry*>(difference.get()), singles);
    // With a width of 4 and a scale of 0.5 the limit is 4 * 4 * 0.5 = 8: a piece of area 9 stays
    // thin, and one of 6 is set aside until reAssignErasedParts() places it by its neighbours. A
    // piece exactly at the limit is set aside too.
    const double limit = m_widthEpsilon * m_widthEpsilon * m_filterAreaScale;
    std::vector<const Polygon*> kept;
    for (const Geometry* g : singles) {
        if (g == nullptr || g->getGeometryType() != Geometries::GeometryType_Polygon)
            continue;
        const auto* polygon = static_cast<const Polygon*>(g);
        if (areaOf(polygon) > limit)
            kept.push_back(polygon);
        else
            m_erasedParts.push_back(static_cast<Polygon*>(polygon->clone()));
    }
    m_thinPart = combine(kept);
    return true;
}

void PolygonWidthSplit::computeSkeleton()
{
    if (m_skeletonTried)
        return;
    // Set before the attempt, so a source that yields no skeleton is not tried again at each
    // split.
    m_skeletonTried = true;
    m_skeleton = Algorithm::PolygonSkeletonExtractor::extractSpecialPolygonSkeletionLine(m_source);
    if (m_skeleton != nullptr)
        return;
    // Fallback through a constrained triangulation. The triangles must be built before they can be
    // flagged, and both flagging steps must precede the extraction that works from them.
    Algorithm::DelaunayTopology triangulation;
    triangulation.addGeometry(m_source, -1, true, false);
    triangulation.buildDelaunayTopology(Algorithm::Delaunay::DelaunayType_ConstrainedHull, false);
    TriangleGenerate::cacTriangleFlagInGeometrySeedMethod(&triangulation, m_source, true);
    triangulation.setTinyFlatTriangleFlag(true, false, kFlatTypeBits, kFlatAngleTolerance, kFlatLengthRatio);
    m_skeleton = Algorithm::PolygonSkeletonExtractor::extractSkeletonLines(&triangulation, false, false);
}

void PolygonWidthSplit::filterBySkeletonLength(PolygonList& wide, PolygonList& thin)
{
    std::vector<const Polygon*> thinPieces;
    std::vector<const Polygon*> widePieces;
    collectPolygons(m_thinPart, thinPieces);
    collectPolygons(m_widePart, widePieces);
    computeSkeleton();
    if (m_skeleton == nullptr || m_skeleton->getCount() == 0) {
        // Without a skeleton every piece keeps the side the opening gave it.
        for (const Polygon* p : thinPieces)
            thin.push_back(static_cast<Polygon*>(p->clone()));
        for (const Polygon* p : widePieces)
            wide.push_back(static_cast<Polygon*>(p->clone()));
        // The piece pointers refer into the two parts, so the parts can be released only after the
        // clones are made.
        releaseParts();
        return;
    }
    TreeHolder worldTree(GeometryRTree::create());
    for (std::uint64_t i = 0; i < m_skeleton->getCount(); ++i)
        worldTree->insert(m_skeleton->getLineString(i));
    const double minLength = m_filterLengthScale * m_widthEpsilon;

    // Declared before its tree, so that the tree is destroyed first, while the lines inserted in
    // it still exist.
    GeometryHolder rasterSkeleton;
    TreeHolder rasterTree(GeometryRTree::create());
    bool raster = false;
    double rasterMinLength = 0;
    // Many pieces make it worthwhile to clip in the coarse client grid. If the transform fails or
    // the skeleton shrinks to zero length there, `raster` stays false and world coordinates are
    // used.
    if (thinPieces.size() + widePieces.size() > m_useCoorTransformCount) {
        *m_mapExtent = m_skeleton->getEnvelope();
        m_transform->setMapExtent(m_mapExtent.get());
        if (m_transform->cacTransform()) {
            rasterSkeleton.reset(m_skeleton->clone());
            m_transform->transform(rasterSkeleton.get(), true);
            if (GeometryAlgorithm::cacGeometryLength(rasterSkeleton.get()) != 0) {
                const auto* lines = static_cast<const MultiLineString*>(rasterSkeleton.get());
                for (std::uint64_t i = 0; i < lines->getCount(); ++i)
                    rasterTree->insert(const_cast<LineString*>(lines->getLineString(i)));
                raster = true;
                // The limit has to be in the same units as the transformed skeleton: a factor of
                // 0.5 turns a minimum length of 40 into 20.
                rasterMinLength = m_transform->getReversePixelWidth() * minLength;
            }
        }
    }

    // The length of the skeleton inside the piece; false when no line meets it.
    const auto skeletonLength = [&](const Polygon* piece, double& length, bool& inRaster) {
        GeometryHolder rasterPiece;
        const Polygon* query = piece;
        GeometryRTree* tree = worldTree.get();
        inRaster = false;
        // The choice is made anew for each piece, since a small one can collapse to zero area in
        // the grid and must then be measured against the world tree. `inRaster` tells the caller
        // which limit fits the length.
        if (raster) {
            rasterPiece.reset(piece->clone());
            m_transform->transform(rasterPiece.get(), true);
            if (areaOf(rasterPiece.get()) != 0) {
                query = static_cast<const Polygon*>(rasterPiece.get());
                tree = rasterTree.get();
                inRaster = true;
            }
        }
        GeometryRTree::GeometryList lines;
        tree->search(query, StoreCore::SpatialOperations_Intersects, lines, false);
        if (lines.empty())
            return false;
        PolygonSetOperator op;
        if (inRaster)
            op.setPrecision(0);
        for (const Geometry* line : lines)
            op.addGeometry(line, PolygonSetOperator::Subject, 0);
        op.addGeometry(query, PolygonSetOperator::Clip, 1);
        GeometryHolder clipped(op.execute(PolygonSetOperator::Intersection));
        if (!clipped)
            return false;
        length = GeometryAlgorithm::cacGeometryLength(clipped.get());
        return true;
    };
    const auto place = [&](const Polygon* piece, bool isThin) {
        double length = 0;
        bool inRaster = false;
        bool toThin = isThin;
        // A short skeleton moves a piece to the other side. With a limit of 20, a thin piece with
        // length 12 becomes wide, one with length 30 stays thin, and a wide piece with length 12
        // becomes thin. If no skeleton is found in the piece, it keeps its side.
        if (skeletonLength(piece, length, inRaster)) {
            const bool shortSkeleton = length < (inRaster ? rasterMinLength : minLength);
            toThin = isThin ? !shortSkeleton : shortSkeleton;
        }
        (toThin ? thin : wide).push_back(static_cast<Polygon*>(piece->clone()));
    };
    for (const Polygon* p : thinPieces)
        place(p, true);
    for (const Polygon* p : widePieces)
        place(p, false);
    releaseParts();
}

void PolygonWidthSplit::reAssignErasedParts(Topology& topology, PolygonList& wide, PolygonList& thin)
{
    topology.setFuzzyTolerance(m_fuzzyTolerance);
    topology.setIntersectionEpsilon(m_intersectionEpsilon);
    topology.setRedundancyVertexTolerance(m_redundancyVertexTolerance);
    const int erasedCount = static_cast<int>(m_erasedParts.size());
    // Ids run through the three groups without overlap: with 3 erased and 2 wide polygons, the
    // erased have 0 to 2, the wide 3 and 4, and the thin start at 5. An erased polygon's id is
    // therefore its index in m_erasedParts.
    const int wideFirst = erasedCount;
    const int thinFirst = erasedCount + static_cast<int>(wide.size());
    addGroups(topology, m_tesselationMode, m_fuzzyTolerance,
              {{wide, kWideLayer, wideFirst}, {thin, kThinLayer, thinFirst}, {m_erasedParts, kErasedLayer, 0}});
    topology.dealNodeArcTopology(kPieceArcSteps);
    topology.dealDuplicateArcs();
    topology.dealPsudoNode();
    topology.buildTopoPolygon();
    // The polygons are now represented by the faces of the topology, so both lists are emptied to
    // collect copies of those faces.
    releaseList(wide);
    releaseList(thin);

    const double minLength = m_filterLengthScale * m_widthEpsilon;
    std::map<std::string, std::vector<TopoArc*>> arcsByOwner;
    if (erasedCount > 0) {
        for (TopoArc* arc : topology.getTopoArcs()) {
            if (arc == nullptr)
                continue;
            for (const auto& owner : ownersOf(arc)) {
                std::vector<TopoArc*>& list = arcsByOwner[formatIntToString(owner.second, owner.first)];
                // An arc can name the same owner twice in a row; comparing with the last entry
                // keeps it from being listed twice.
                if (list.empty() || list.back() != arc)
                    list.push_back(arc);
            }
        }
    }
    std::set<const NetPolygon*> assigned;
    // Looks on both sides of the arc for a face that carries the given entity and no second one,
    // has a positive area and lies inside the source. Faces covered by several polygons are left
    // to the loop over all faces.
    const auto ownFace = [&](TopoArc* arc, int id, int layer) -> NetPolygon* {
        for (NetPolygon* face : {arc->getLeftPolygon(), arc->getRightPolygon()}) {
            if (face == nullptr || !TopologyEntityBuild::findNetPolygonEntityInfo(face, id, layer))
                continue;
            int otherId = -1;
            int otherLayer = -1;
            if (TopologyEntityBuild::searchNetPolygonEntityInfo1(face, id, layer, otherId, otherLayer))
                continue;
            const Polygon* shape = face->getPolygonWithIsland();
            if (shape == nullptr || !(areaOf(shape) > 0) || !insideContainment(shape))
                continue;
            return face;
        }
        return nullptr;
    };
    for (int j = 0; j < erasedCount; ++j) {
        const auto found = arcsByOwner.find(formatIntToString(j, kErasedLayer));
        if (found == arcsByOwner.end())
            continue;
        std::vector<TopoArc*> shared;
        for (TopoArc* arc : found->second) {
            if (!arc->getCommonFIDs().empty())
                shared.push_back(arc);
        }
        // With several shared arcs, those with a face on one side only are dropped; a single arc
        // is kept even then.
        if (shared.size() > 1)
            shared.erase(std::remove_if(shared.begin(), shared.end(), [](TopoArc* a) { return !hasBothFaces(a); }),
                         shared.end());
        for (TopoArc* arc : shared) {
            NetPolygon* face = ownFace(arc, j, kErasedLayer);
            // Several arcs can lead to the same face. The set lets only the first one place it,
            // and the later loop uses the set to skip it.
            if (face == nullptr || !assigned.insert(face).second)
                continue;
            auto* piece = static_cast<Polygon*>(face->getPolygonWithIsland()->clone());
            // The neighbour is whichever owner of the arc is not this erased polygon: the first
            // common entry if the arc carries its id, otherwise the arc's own layer. Comparing ids
            // alone suffices because they are unique across the groups.
            const int neighbourLayer = arc->getID() == j ? arc->getCommonFIDs()[0] : arc->getLayerID();
            const bool toWide = neighbourLayer == kWideLayer && joinsWide(piece, arc, minLength);
            (toWide ? wide : thin).push_back(piece);
        }
    }
    // Places the faces that no erased part has claimed. Faces without area or outside the source,
    // such as its holes, are dropped.
    for (NetPolygon* face : topology.getNetPolygons()) {
        if (face == nullptr || assigned.count(face) != 0)
            continue;
        const Polygon* shape = face->getPolygonWithIsland();
        if (shape == nullptr || areaOf(shape) == 0 || !insideContainment(shape))
            continue;
        int id = -1;
        int layer = -1;
        TopologyEntityBuild::searchNetPolygonEntityInfo(face, id, layer);
        auto* piece = static_cast<Polygon*>(shape->clone());
        // Only thin faces are examined further; a face with any other layer goes to the wide side.
        if (layer != kThinLayer) {
            wide.push_back(piece);
            continue;
        }
        std::vector<TopoArc*> shared;
        for (TopoArc* arc : face->getTopoArcs()) {
            if (arc != nullptr && !arc->getCommonFIDs().empty())
                shared.push_back(arc);
        }
        if (shared.empty()) {
            thin.push_back(piece);
            continue;
        }
        TopoArc* pick = shared.front();
        if (shared.size() > 1) {
            // An arc with faces on both sides is preferred, because the move to the wide side
            // below requires one; the first arc serves only when there is none.
            const auto both = std::find_if(shared.begin(), shared.end(), hasBothFaces);
            if (both != shared.end())
                pick = *both;
        }
        bool wideNeighbour = pick->getLayerID() == kWideLayer;
        const auto& common = pick->getCommonFIDs();
        for (std::size_t k = 0; k + 1 < common.size() && !wideNeighbour; k += 2)
            wideNeighbour = common[k] == kWideLayer;
        const bool toWide = hasBothFaces(pick) && wideNeighbour && joinsWide(piece, pick, minLength);
        (toWide ? wide : thin).push_back(piece);
    }
    releaseErased();
}

void PolygonWidthSplit::adjustConnectParts(Topology& topology, const PolygonList& wide, const PolygonList& thin) const
{
    topology.setFuzzyTolerance(m_fuzzyTolerance);
    topology.setIntersectionEpsilon(m_intersectionEpsilon);
    topology.setRedundancyVertexTolerance(m_redundancyVertexTolerance);
    // Both groups count from 0 here, as the layer alone tells them apart when the faces are
    // sorted.
    addGroups(topology, m_tesselationMode, m_fuzzyTolerance, {{wide, kWideLayer, 0}, {thin, kThinLayer, 0}});
    topology.dealNodeArcTopology(kConnectArcSteps);
    // Sharp angles are treated on the arcs before the faces are built, so the faces take the
    // corrected borders. The distance limit grows with the width: a scale of 0.5 and a width of 8
    // give 4.
    TopoSharpAngleProcess sharp;
    sharp.setTopology(&topology);
    sharp.setAngleEpsilon(m_sharpAngleEpsilon);
    sharp.setDistanceEpsilon(m_sharpAngleDistanceScale * m_widthEpsilon);
    sharp.setStandardLayerID(kThinLayer);
    sharp.process();
    topology.buildTopoPolygon();
}

void PolygonWidthSplit::restructWideAndThin(Topology& topology, PolygonList& wide, PolygonList& thin) const
{
    // The input polygons are replaced by the faces made from them, so this must follow
    // adjustConnectParts(), which still reads the lists.
    releaseList(wide);
    releaseList(thin);
    for (NetPolygon* face : topology.getNetPolygons()) {
        if (face == nullptr)
            continue;
        const Polygon* shape = face->getPolygonWithIsland();
        // The topology also forms faces in the holes of the source; this check keeps them out of
        // the result.
        if (shape == nullptr || !insideContainment(shape))
            continue;
        int id = -1;
        int layer = -1;
        TopologyEntityBuild::searchNetPolygonEntityInfo(face, id, layer);
        (layer == kThinLayer ? thin : wide).push_back(static_cast<Polygon*>(shape->clone()));
    }
}

} // namespace CartoKernel
} // namespace Vel
