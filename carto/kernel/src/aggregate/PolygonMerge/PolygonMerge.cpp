/*
 * Cleans, unites and filters polygon geometries without keeping any state between calls. The plain
 * union flattens its input to a list of polygon pointers and unites them through a temporary
 * multipolygon that does not own them. The topology merge instead loads the sources as arcs,
 * repairs and dissolves those, and clones the resulting faces together with the indices of the
 * sources behind them. Functions that take a geometry by reference to its pointer may destroy it
 * and set the pointer to null, so callers must test it afterwards; geometries that are returned or
 * appended to an output list belong to the caller.
 */
#include <CartoKernel/aggregate/PolygonMerge.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/geom/GeometryUtil.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyStandardize.h>
#include <Geometries/GeometryCollection.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>

#include "../../repair/OwnedGeometry.h"
#include "PurePolygons.h"

#include <memory>
#include <set>

namespace Vel {
namespace CartoKernel {

using Algorithm::AlgorithmVectorT;
using Algorithm::GeometryAlgorithm;
using Algorithm::NetPolygon;
using Algorithm::TopoArc;
using Algorithm::Topology;
using Algorithm::TopologyStandardize;
using Geometries::Geometry;
using Geometries::GeometryCollection;
using Geometries::GeometryFactory;
using Geometries::GeometryType;
using Geometries::LinearRing;
using Geometries::LineString;
using Geometries::MultiPolygon;
using Geometries::Point;
using Geometries::Polygon;

namespace {

// A triangle angle below this (radians) makes the ring degenerate when no
// length is given.
constexpr double kDegenerateAngle = 1e-5;

// The wanted value is 1 for points, 2 for lines and 4 for polygons, and the single and multi form
// of a kind both match. A linear ring or a geometry collection matches none of them, and any other
// wanted value gives false.
bool isMultiOf(GeometryType type, int wanted)
{
    switch (wanted) {
    case 1:
        return type == Geometries::GeometryType_Point || type == Geometries::GeometryType_MultiPoint;
    case 2:
        return type == Geometries::GeometryType_LineString || type == Geometries::GeometryType_MultiLineString;
    case 4:
        return type == Geometries::GeometryType_Polygon || type == Geometries::GeometryType_MultiPolygon;
    default:
        return false;
    }
}

// Null counts as not polygonal, so getPurePolygon drops null members of a collection along with
// points and lines.
bool isPolygonal(const Geometry* geometry)
{
    return geometry != nullptr && isMultiOf(geometry->getGeometryType(), 4);
}

// Recurses through multipolygons and collections and edits the polygons in place. The limit itself
// is included: with an area of 10, holes of 4 and 10 go and one of 11 stays.
void filterHoles(Geometry* geometry, double area)
{
    if (geometry == nullptr)
        return;
    switch (geometry->getGeometryType()) {
    case Geometries::GeometryType_Polygon: {
        auto* polygon = static_cast<Polygon*>(geometry);
        // Counts down because a removal shifts the later rings: after ring 1 of three is removed,
        // ring 0 still has its index. The test before the decrement also ends the unsigned counter
        // at zero instead of letting it wrap.
        for (std::uint64_t i = polygon->getInteriorRingsCount(); i-- > 0;) {
            const LinearRing* hole = polygon->getInteriorRing(i);
            if (hole == nullptr || hole->getAera() <= area)
                polygon->removeInteriorRing(i, true);
        }
        break;
    }
    case Geometries::GeometryType_MultiPolygon:
    case Geometries::GeometryType_GeometryCollection: {
        auto* collection = static_cast<GeometryCollection*>(geometry);
        for (std::uint64_t i = 0; i < collection->getCount(); ++i)
            filterHoles(collection->getGeometry(i), area);
        break;
    }
    default:
        break;
    }
}

// Releases a degenerate polygon (true) or drops its degenerate holes.
bool dropDegeneratePolygon(Polygon* polygon, double length)
{
    // A degenerate shell is only reported here; destroying the polygon is left to
    // removeLinePolygon, which holds the pointer that must become null.
    if (PolygonMerge::isDegenerateRing(polygon->getExteriorRing(), length))
        return true;
    for (std::uint64_t i = polygon->getInteriorRingsCount(); i-- > 0;)
        if (PolygonMerge::isDegenerateRing(polygon->getInteriorRing(i), length))
            polygon->removeInteriorRing(i, true);
    return false;
}

// Appends pointers into the geometry itself, so they stay valid only as long as it does and must
// not be released through the list. The const cast serves the multipolygon interface used by
// unionOfBorrowed. Types other than polygon and multipolygon add nothing.
void borrowPolygonsOf(const Geometry* geometry, std::vector<Polygon*>& out)
{
    if (geometry == nullptr)
        return;
    if (geometry->getGeometryType() == Geometries::GeometryType_Polygon) {
        out.push_back(const_cast<Polygon*>(static_cast<const Polygon*>(geometry)));
    } else if (geometry->getGeometryType() == Geometries::GeometryType_MultiPolygon) {
        const auto* multi = static_cast<const MultiPolygon*>(geometry);
        for (std::uint64_t i = 0; i < multi->getCount(); ++i)
            if (const Polygon* member = multi->getPolygon(i))
                out.push_back(const_cast<Polygon*>(member));
    }
}

// The source indices an arc stands for: its own id, and the ids of the
// owners it shares (common) or absorbed (linked), all written as
// (layer id, id) pairs.
void collectSourceIds(const TopoArc* arc, std::set<unsigned long long>& ids)
{
    if (arc == nullptr)
        return;
    // Negative ids are skipped, since the cast to unsigned would turn -1 into a huge index.
    if (arc->getID() >= 0)
        ids.insert(static_cast<unsigned long long>(arc->getID()));
    // Only the second number of each pair is an index: 0, 3, 0, 7 adds 3 and 7. The bound on i + 1
    // ignores a trailing number without a partner.
    for (const AlgorithmVectorT<int>* pairs : {&arc->getCommonFIDs(), &arc->getLinkFIDs()})
        for (std::size_t i = 0; i + 1 < pairs->size(); i += 2)
            if ((*pairs)[i + 1] >= 0)
                ids.insert(static_cast<unsigned long long>((*pairs)[i + 1]));
}

} // namespace

// The result is new and the input geometries are left alone. A lone geometry is cloned whatever
// its type, so a single collection comes back with its points and lines; cacResultGeos therefore
// passes the outcome through getPurePolygon.
Geometry* PolygonMerge::mergePolygons(GeometryList& geometries)
{
    if (geometries.empty())
        return nullptr;
    if (geometries.size() == 1)
        return geometries[0] == nullptr ? nullptr : geometries[0]->clone();
    GeometryList polygons;
    Algorithm::GeometryUtil::getPureGeometry(geometries, Geometries::GeometryType_Polygon, polygons);
    std::vector<Polygon*> members;
    for (Geometry* polygon : polygons)
        members.push_back(static_cast<Polygon*>(polygon));
    return unionOfBorrowed(members);
}

// Appends in input order and never clears the output, which lets cacResultGeos tell from its
// growth whether a list held polygons. Collections are opened one level deep: a collection inside
// a collection adds nothing.
void borrowPurePolygons(const PolygonMerge::GeometryList& geometries, std::vector<Polygon*>& out)
{
    for (const Geometry* geometry : geometries) {
        if (geometry == nullptr)
            continue;
        if (geometry->getGeometryType() == Geometries::GeometryType_GeometryCollection) {
            const auto* collection = static_cast<const GeometryCollection*>(geometry);
            for (std::uint64_t i = 0; i < collection->getCount(); ++i)
                borrowPolygonsOf(collection->getGeometry(i), out);
        } else {
            borrowPolygonsOf(geometry, out);
        }
    }
}

Geometry* unionOfBorrowed(const std::vector<Polygon*>& polygons)
{
    // The destructor runs after the union has been computed, and also if it throws. The members
    // belong to the caller, so the multipolygon must be emptied with clear(false) before it is
    // destroyed, or the source polygons would go with it.
    struct Borrowed {
        MultiPolygon* multi;
        ~Borrowed()
        {
            multi->clear(false);
            GeometryFactory::destoryGeometry(multi);
        }
    };
    Geometries::GeoVectorT<Polygon*> members;
    for (Polygon* polygon : polygons)
        members.push_back(polygon);
    const Borrowed borrowed{GeometryFactory::createMultiPolygon(members, true)};
    return GeosBridge::GeometryAlgo::unaryUnion(borrowed.multi);
}

// The index lists are cleared but the results are appended to, so the two line up only when the
// results list comes in empty.
bool PolygonMerge::mergePolygonsWithTopology(GeometryList& sources, GeometryList& results, IndexLists& indexLists,
                                             bool mergeAll, double fuzzyTolerance, double intersectionEpsilon)
{
    // Declared before the standardizer, which is given a raw pointer to it, so that it is
    // destroyed after the standardizer.
    std::unique_ptr<Topology> topology(new Topology());
    topology->setFuzzyTolerance(fuzzyTolerance);
    topology->setIntersectionEpsilon(intersectionEpsilon);
    // Arcs joined at pseudo nodes (the dissolve joins the boundaries of
    // fused sources) remember the owners they absorbed, so that every
    // source whose boundary still bounds a face is named in its index list.
    topology->setMemeoryLinkFIDs(true);
    // The position in the list is passed as the id, and collectSourceIds later reads it back from
    // the arcs; it is what the index lists contain.
    for (std::size_t i = 0; i < sources.size(); ++i)
        topology->addGeometry(sources[i], static_cast<int>(i), -1, 0, -1);
    // The arc repairs come before buildTopoPolygon so that the faces are built on the repaired
    // arcs.
    topology->dealArcSelfIntersection();
    topology->dealArcsIntersection();
    topology->dealRedundancyVertex();
    topology->dealNodeFitting();
    topology->dealDuplicateArcs();
    topology->dealPsudoNode();
    topology->dealLongDangleArcExtend();
    topology->dealShortDangleArc(true);
    topology->buildTopoPolygon();

    TopologyStandardize standardizer;
    standardizer.setTopology(topology.get());
    standardizer.findBoundaryIslands();
    standardizer.mapIslandPolygonAndNetPolygon();
    // Removing the arcs that have a face on both sides dissolves the borders between neighbouring
    // faces. The island mapping made above belongs to the faces before that step, so the
    // standardizer is reset and maps the islands again before the valid faces are read.
    standardizer.removeHasLeftRightNetPolygonTopoArc(true);
    standardizer.reset();
    standardizer.setTopology(topology.get());
    standardizer.findBoundaryIslands();
    standardizer.mapIslandPolygonAndNetPolygon();
    AlgorithmVectorT<NetPolygon*> valid;
    AlgorithmVectorT<NetPolygon*> others;
    standardizer.getValidNetPolygons(valid, others);

    indexLists.clear();
    // Stays null unless everything goes into one multipolygon; until release() hands it to the
    // results, the wrapper owns it.
    OwnedGeometry<MultiPolygon> all(mergeAll ? GeometryFactory::createMultiPolygon() : nullptr);
    std::set<unsigned long long> allIds;
    for (NetPolygon* face : valid) {
        // A face without a polygon is skipped before either list grows, which keeps results and
        // index lists parallel.
        const Polygon* polygon = face == nullptr ? nullptr : face->getPolygonWithIsland();
        if (polygon == nullptr)
            continue;
        // The set names a source once however many arcs it gave the face, and yields the indices
        // in ascending order.
        std::set<unsigned long long> ids;
        for (const TopoArc* arc : face->getTopoArcs())
            collectSourceIds(arc, ids);
        if (mergeAll) {
            all->addPolygon(polygon->clone(), true);
            allIds.insert(ids.begin(), ids.end());
        } else {
            results.push_back(polygon->clone());
            AlgorithmVectorT<unsigned long long> list;
            for (unsigned long long id : ids)
                list.push_back(id);
            indexLists.push_back(list);
        }
    }
    // With mergeAll there is one result even when no face was valid: an empty multipolygon with an
    // empty index list.
    if (mergeAll) {
        results.push_back(all.release());
        AlgorithmVectorT<unsigned long long> list;
        for (unsigned long long id : allIds)
            list.push_back(id);
        indexLists.push_back(list);
    }
    return true;
}

// The negated comparison also turns away NaN. An area of zero or less leaves the holes as they
// are; removePolygonHole is the call that drops them all.
void PolygonMerge::filterPolygonHole(Geometry* geometry, double area)
{
    if (geometry == nullptr || !(area > 0))
        return;
    filterHoles(geometry, area);
}

void PolygonMerge::filterPolygonHoleShape(Geometry* geometry, double area)
{
    filterPolygonHole(geometry, area);
}

void PolygonMerge::removePolygonHole(Geometry* geometry)
{
    if (geometry == nullptr)
        return;
    switch (geometry->getGeometryType()) {
    case Geometries::GeometryType_Polygon: {
        auto* polygon = static_cast<Polygon*>(geometry);
        for (std::uint64_t i = polygon->getInteriorRingsCount(); i-- > 0;)
            polygon->removeInteriorRing(i, true);
        break;
    }
    case Geometries::GeometryType_MultiPolygon:
    case Geometries::GeometryType_GeometryCollection: {
        auto* collection = static_cast<GeometryCollection*>(geometry);
        for (std::uint64_t i = 0; i < collection->getCount(); ++i)
            removePolygonHole(collection->getGeometry(i));
        break;
    }
    default:
        break;
    }
}

bool PolygonMerge::isDegenerateRing(const LineString* ring, double length)
{
    // A closed triangle takes four points, the last repeating the first, so fewer cannot enclose
    // an area.
    if (ring == nullptr || ring->getPointsCount() < 4)
        return true;
    // Only triangles are measured; a ring with more points passes however thin it is.
    if (ring->getPointsCount() > 4)
        return false;
    const Point& p0 = ring->getPoint(0);
    const Point& p1 = ring->getPoint(1);
    const Point& p2 = ring->getPoint(2);
    // A negative length selects the angle test, and one corner under the limit is enough. For
    // (0,0), (100,0), (50,0.0001) the angle at the first point is about 2e-6, below 1e-5, so the
    // ring is degenerate.
    if (length < 0) {
        const double zero = GeometryAlgorithm::GeoALG_ZERO;
        return GeometryAlgorithm::cacAngle(p1, p0, p2, zero) < kDegenerateAngle
            || GeometryAlgorithm::cacAngle(p2, p1, p0, zero) < kDegenerateAngle
            || GeometryAlgorithm::cacAngle(p0, p2, p1, zero) < kDegenerateAngle;
    }
    // The distances are compared squared, without a root. With a length of 2 the limit is 4, and a
    // side from (0,0) to (1,1), squared 2, makes the ring degenerate. A length of 0 catches
    // coincident corners only.
    const double limit = length * length;
    return GeometryAlgorithm::cacPtDist(p0, p1, false) <= limit || GeometryAlgorithm::cacPtDist(p1, p2, false) <= limit
        || GeometryAlgorithm::cacPtDist(p2, p0, false) <= limit;
}

void PolygonMerge::removeLinePolygon(Geometry*& geometry, double length)
{
    if (geometry == nullptr)
        return;
    switch (geometry->getGeometryType()) {
    case Geometries::GeometryType_LinearRing:
        if (isDegenerateRing(static_cast<LineString*>(geometry), length)) {
            GeometryFactory::destoryGeometry(geometry);
            geometry = nullptr;
        }
        break;
    case Geometries::GeometryType_Polygon:
        if (dropDegeneratePolygon(static_cast<Polygon*>(geometry), length)) {
            GeometryFactory::destoryGeometry(geometry);
            geometry = nullptr;
        }
        break;
    case Geometries::GeometryType_MultiPolygon:
    case Geometries::GeometryType_GeometryCollection: {
        auto* collection = static_cast<GeometryCollection*>(geometry);
        for (std::uint64_t i = collection->getCount(); i-- > 0;) {
            Geometry* member = collection->getGeometry(i);
            removeLinePolygon(member, length);
            // The recursive call has already destroyed the member and cleared the local pointer,
            // so the collection must only forget the slot; removing with true would release it
            // twice. Members that were null from the start are dropped here too.
            if (member == nullptr)
                collection->removeGeometry(i, false);
        }
        // A collection left empty is destroyed as well, so an outer collection sees null and drops
        // it in turn.
        if (collection->getCount() == 0) {
            GeometryFactory::destoryGeometry(geometry);
            geometry = nullptr;
        }
        break;
    }
    default:
        break;
    }
}

// Appends clones that the caller must release. A matching multi geometry stays whole as one entry,
// and a collection is searched one level deep. Types other than 1, 2 and 4 append nothing.
void PolygonMerge::getPureGeometry(const Geometry* geometry, int type, GeometryList& out)
{
    if (geometry == nullptr || (type != 1 && type != 2 && type != 4))
        return;
    if (isMultiOf(geometry->getGeometryType(), type)) {
        out.push_back(geometry->clone());
        return;
    }
    if (geometry->getGeometryType() != Geometries::GeometryType_GeometryCollection)
        return;
    const auto* collection = static_cast<const GeometryCollection*>(geometry);
    for (std::uint64_t i = 0; i < collection->getCount(); ++i) {
        const Geometry* member = collection->getGeometry(i);
        if (member != nullptr && isMultiOf(member->getGeometryType(), type))
            out.push_back(member->clone());
    }
}

// Polygons and multipolygons fall to the default case and stay untouched. A collection keeps its
// type even when a single polygon is left in it.
void PolygonMerge::getPurePolygon(Geometry*& geometry)
{
    if (geometry == nullptr)
        return;
    switch (geometry->getGeometryType()) {
    case Geometries::GeometryType_Point:
    case Geometries::GeometryType_LineString:
    case Geometries::GeometryType_LinearRing:
    case Geometries::GeometryType_MultiPoint:
    case Geometries::GeometryType_MultiLineString:
        GeometryFactory::destoryGeometry(geometry);
        geometry = nullptr;
        break;
    case Geometries::GeometryType_GeometryCollection: {
        auto* collection = static_cast<GeometryCollection*>(geometry);
        for (std::uint64_t i = collection->getCount(); i-- > 0;)
            if (!isPolygonal(collection->getGeometry(i)))
                collection->removeGeometry(i, true);
        if (collection->getCount() == 0) {
            GeometryFactory::destoryGeometry(geometry);
            geometry = nullptr;
        }
        break;
    }
    default:
        break;
    }
}

// The borrowed pointers are replaced by clones before use, so the result shares nothing with the
// input. No polygon gives null, one gives a plain polygon, more give a multipolygon whose members
// are not united and may overlap.
Geometry* PolygonMerge::extractPurePolygon(const GeometryList& geometries)
{
    std::vector<Polygon*> polygons;
    borrowPurePolygons(geometries, polygons);
    for (Polygon*& polygon : polygons)
        polygon = polygon->clone();
    if (polygons.empty())
        return nullptr;
    if (polygons.size() == 1)
        return polygons.front();
    MultiPolygon* multi = GeometryFactory::createMultiPolygon();
    for (Polygon* polygon : polygons)
        multi->addPolygon(polygon, true);
    return multi;
}

} // namespace CartoKernel
} // namespace Vel
