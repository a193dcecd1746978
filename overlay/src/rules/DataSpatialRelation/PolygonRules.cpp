// The polygon rules with procedures of their own: gaps between polygons,
// parts covered by one reference polygon, polygons tiled by reference
// polygons.

#include "RuleSupport.h"

#include <OverlayOps/topology/DataStoreTopo.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/index/RTree.h>
#include <Algorithm/interiorpoint/GeometryInteriorPointExtractor.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>
#include <GeosBridge/GeometryPreparedAlgo.h>
#include <StoreTools/DataGeometryRule.h>
#include <StoreTools/DataStoreFilter.h>
#include <StoreTools/DataStoreRead.h>
#include <StoreTools/DataStoreSetup.h>

#include <memory>

namespace Vel {
namespace OverlayOps {

using Algorithm::GeometryAlgorithm;
using Geometries::Geometry;
using GeosBridge::GeometryPreparedAlgo;
using GeosBridge::PreparedGeometry;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreTools::DataStoreFilter;
using namespace SpatialRules;

namespace {

const Geometries::GeometryType kRulePolygonType = Geometries::GeometryType_Polygon;

// The polygons of a layer in memory (geometry-only reading), with an index
// of their envelopes; positions in reading order.
class RulePolygonSet {
public:
    // One pass fills three lists in step: a feature with a valid envelope adds one position, one
    // geometry and one rectangle. A feature whose envelope is invalid is left out and uses up no
    // position, so positions can differ from the feature's place in the layer.
    explicit RulePolygonSet(DataStore* store)
    {
        std::vector<Algorithm::RTreeRect> rects;
        std::vector<size_t> positions;
        readLayer(store, false, false, [&](Feature& feature) {
            const Geometries::Envelope envelope = feature.GetGeometry()->getEnvelope();
            if (!envelope.isValid())
                return;
            // The position is taken before the geometry is added, so the first polygon kept gets 0
            // and the second 1. With the two lines swapped, the index would point one past the
            // right geometry.
            positions.push_back(m_geometries.size());
            // The copy is needed because readLayer destroys the feature once this visitor returns.
            // The set owns the copy and frees it through RuleGeometryPtr.
            m_geometries.emplace_back(feature.GetGeometry()->clone());
            rects.push_back(Algorithm::RTreeRect{{envelope.getMinX(), envelope.getMinY()},
                                                 {envelope.getMaxX(), envelope.getMaxY()}});
        });
        m_tree.bulkLoad(rects, positions);
    }

    // Positions of the polygons whose envelopes meet the envelope.
    void near(const Geometries::Envelope& envelope, std::vector<size_t>& out) const
    {
        // Earlier hits are dropped first, so that callers can pass the same vector for many
        // queries.
        out.clear();
        const double low[2] = {envelope.getMinX(), envelope.getMinY()};
        const double high[2] = {envelope.getMaxX(), envelope.getMaxY()};
        m_tree.searchRect(low, high, out);
    }
    // The set keeps ownership; the pointer is good for as long as the set lives. There is no range
    // check, so i must be a position that near gave out.
    const Geometry* geometry(size_t i) const { return m_geometries[i].get(); }

    // Whether some polygon holds the point in its interior.
    bool anyContains(const Geometries::Point& point, std::vector<size_t>& scratch) const
    {
        // The point becomes an envelope of zero width and height. The hits are candidates and no
        // more: the point may be within a polygon's envelope and still lie in a notch or a hole.
        near(Geometries::Envelope(point.getX(), point.getY(), point.getX(), point.getY()), scratch);
        for (size_t i : scratch) {
            // The quick test has three outcomes here: 1 ends the search with a hit, 0 rules this
            // candidate out, and another value means no answer, so the slower prepared test below
            // decides.
            const int plain = GeometryPreparedAlgo::polygonContainsPoint(geometry(i), point);
            if (plain == 1)
                return true;
            if (plain == 0)
                continue;
            // Multi polygons and rings the quick test does not take.
            RulePreparedPtr prepared(GeometryPreparedAlgo::create(geometry(i)));
            RuleGeometryPtr probe(Geometries::GeometryFactory::createPoint(point.getX(), point.getY()));
            if (GeometryPreparedAlgo::preparedcontains(prepared.get(), probe.get()))
                return true;
        }
        return false;
    }

private:
    std::vector<RuleGeometryPtr> m_geometries;
    Algorithm::RTree<size_t> m_tree;
};

// Whether the point lies in the polygon's interior.
bool interiorHolds(const Geometries::Polygon* polygon, const Geometries::Point& point)
{
    // Zero or more is a final answer; a negative value falls through to the prepared test, as for
    // the candidates in anyContains.
    const int plain = GeometryPreparedAlgo::polygonContainsPoint(polygon, point);
    if (plain >= 0)
        return plain == 1;
    RulePreparedPtr prepared(GeometryPreparedAlgo::create(polygon));
    RuleGeometryPtr probe(Geometries::GeometryFactory::createPoint(point.getX(), point.getY()));
    return GeometryPreparedAlgo::preparedcontains(prepared.get(), probe.get());
}

// A point in the face's interior: the label point, or, where that lies on
// the face's edge (the label point of an L of three square cells is its
// inner corner), GEOS's point on the surface. Null when neither is inside.
RuleGeometryPtr faceInteriorPoint(const Geometries::Polygon* face)
{
    // The extractor's result is held as a general geometry, so null and the type are checked
    // before the cast. The point is accepted once interiorHolds confirms it.
    RuleGeometryPtr point(Algorithm::GeometryInteriorPointExtractor::extractGeometryInteriorPoint(face, 0.65, 0.85));
    if (point && point->getGeometryType() == Geometries::GeometryType_Point
        && interiorHolds(face, *static_cast<const Geometries::Point*>(point.get())))
        return point;
    // The reset frees the rejected first point, and the second candidate has to pass the same
    // three checks.
    point.reset(GeosBridge::GeometryAlgo::getInteriorPoint(face));
    if (point && point->getGeometryType() == Geometries::GeometryType_Point
        && interiorHolds(face, *static_cast<const Geometries::Point*>(point.get())))
        return point;
    return RuleGeometryPtr();
}

} // namespace

// The faces of the layer's planar topology that no polygon holds: each face
// is tested by an interior point, so that a duplicate polygon or an overlap
// face cannot make up for a gap in a count.
FidList DataSpatialRelation::poly_noGaps_poly(char*& error, DataStore* polygons)
{
    // An empty list comes back for an unusable layer, a wrong type, a failed topology and a layer
    // without gaps alike. Of these, the wrong type is the one for which this function sets error.
    if (checkLayer(error, polygons, kRulePolygonType, kTestedPrefix) != LayerCheck::Usable)
        return FidList();
    RuleTopologyPtr topology(Algorithm::Topology::createTopology());
    if (!topology)
        return FidList();
    DataStoreTopo::insertTopologyData(topology.get(), polygons, FidList(), StoreCore::StoreCoreVectorT<const char*>(),
                                      -1, 0, nullptr);
    // The tolerances are set before the cleaning steps that follow, and those run before the faces
    // are built: buildTopoPolygon works on the arcs as the earlier steps left them, so it has to
    // stay last.
    topology->setFuzzyTolerance(0.0);
    topology->setIntersectionEpsilon(1e-9);
    topology->dealArcSelfIntersection();
    topology->dealArcsIntersection();
    topology->dealRedundancyVertex();
    topology->dealNodeFitting();
    topology->dealDuplicateArcs();
    topology->dealPsudoNode();
    topology->dealLongDangleArcExtend();
    topology->dealShortDangleArc(true);
    topology->buildTopoPolygon();

    // The faces are compared with the layer's polygons as they were read, not with the cleaned
    // arcs. This reading clears the layer's filters.
    const RulePolygonSet layer(polygons);
    std::set<int> found;
    std::vector<size_t> scratch;
    for (Algorithm::NetPolygon* face : topology->getNetPolygons()) {
        if (face == nullptr)
            continue;
        const Geometries::Polygon* shape = face->getPolygonWithIsland();
        if (shape == nullptr)
            continue;
        // A face for which no interior point can be found is passed over and so not reported as a
        // gap.
        const RuleGeometryPtr point = faceInteriorPoint(shape);
        if (!point)
            continue;
        // For example, take a 3 by 3 grid of unit cells with the middle one missing: the middle
        // face has an interior point such as (1.5, 1.5), no polygon holds it, and the face is a
        // gap. The eight other faces end here.
        if (layer.anyContains(*static_cast<const Geometries::Point*>(point.get()), scratch))
            continue;
        // The result names the gap by the IDs of the arcs around it, not by FIDs read from the
        // layer. An arc shared by two gap faces is listed once, because found is a set.
        for (const Algorithm::TopoArc* arc : face->getTopoArcs())
            if (arc != nullptr)
                found.insert(arc->getID());
    }
    return toFidList(found);
}

// Each part of a tested polygon must be covered by one reference polygon:
// candidates by envelope, the part prepared once.
FidList DataSpatialRelation::poly_coveredBy_onePoly(char*& error, DataStore* polygons, DataStore* reference)
{
    if (!checkLayers(error, polygons, kRulePolygonType, reference, kRulePolygonType))
        return FidList();
    const RulePolygonSet covers(reference);
    std::set<int> found;
    std::vector<size_t> near;
    readLayer(polygons, false, false, [&](Feature& feature) {
        Geometries::GeoVectorT<const Geometry*> parts;
        // Parts are judged one by one, so the parts of one multi polygon may be covered by
        // different reference polygons.
        GeometryAlgorithm::geometryMulti2SingleAryConst(feature.GetGeometry(), parts);
        for (const Geometry* part : parts) {
            if (part == nullptr)
                continue;
            // If no reference envelope meets the part's, near stays empty, the loop below does not
            // run and the feature is reported.
            covers.near(part->getEnvelope(), near);
            RulePreparedPtr prepared(GeometryPreparedAlgo::create(part));
            bool covered = false;
            for (size_t i : near) {
                // The reference polygons are tried singly and never joined. A part from x 0 to 10
                // that is covered by two halves, 0 to 5 and 5 to 10, is therefore reported, as
                // neither half covers it alone.
                if (GeometryPreparedAlgo::preparedcoveredBy(prepared.get(), covers.geometry(i))) {
                    covered = true;
                    break;
                }
            }
            if (!covered) {
                found.insert(feature.FID());
                // This leaves the visitor for the current feature and not the rule: one uncovered
                // part is enough, and reading goes on with the next feature.
                return;
            }
        }
    });
    return toFidList(found);
}

// The rule works by area: a tested polygon passes when at least one reference polygon lies within
// it and the areas of those it contains add up to its own. Reference polygons that cross its edge
// add no area and are handed back through overlapping.
FidList DataSpatialRelation::ploy_BoundaryCoveredByBoundaryOf_poly(char*& error, DataStore* polygons,
                                                                   DataStore* reference, FidList& overlapping)
{
    if (polygons == nullptr || reference == nullptr)
        return FidList();
    if (checkLayer(error, polygons, kRulePolygonType, kTestedPrefix) != LayerCheck::Usable
        || checkLayer(error, reference, kRulePolygonType, kReferencePrefix) != LayerCheck::Usable)
        return FidList();
    // The tested layer alone decides how areas are measured, and both sides use the same function,
    // so that their difference makes sense.
    const bool geographic = StoreTools::DataStoreSetup::isDataStoreGeographic(polygons);
    auto areaOf = [geographic](const Geometry* geometry) {
        return geographic ? GeometryAlgorithm::cacGeometryAreaLonLat(geometry, 6378137.0)
                          : GeometryAlgorithm::cacGeometryArea(geometry);
    };
    std::set<int> found;
    std::set<int> overlaps;
    {
        // The reference layer is read through queries and a DataStoreRead, not through readLayer,
        // so its fields have to be ignored here. The enclosing block gives the flags back before
        // the results are put together.
        IgnoredFields referenceFields(reference);
        readLayer(polygons, false, false, [&](Feature& feature) {
            const Geometry* tested = feature.GetGeometry();
            const double area = areaOf(tested);
            // The reference polygons inside the tested one, and those
            // crossing its edge.
            StoreCore::StoreCoreVectorT<int> inside
                = DataStoreFilter::spatialFilterQuery(reference, tested, StoreCore::SpatialOperations_Within, true);
            // Without a reference polygon inside, the area sum could not be reached, so the
            // feature is listed at once. Its crossing polygons are not looked up in that case.
            if (inside.empty()) {
                found.insert(feature.FID());
                return;
            }
            StoreCore::StoreCoreVectorT<int> crossing
                = DataStoreFilter::spatialFilterQuery(reference, tested, StoreCore::SpatialOperations_Overlaps, true);
            StoreCore::StoreCoreVectorT<int> joined;
            // Both sets are joined so that the reference features are read in one pass; the
            // relation tests in the loop then tell them apart again.
            DataStoreFilter::aggregateOperate(inside, crossing, joined, StoreTools::AggregateType_Union);
            RulePreparedPtr prepared(GeometryPreparedAlgo::create(tested));
            double covered = 0.0;
            StoreCore::StoreCoreVectorT<Feature*> block;
            StoreTools::DataStoreRead reader;
            StoreCore::StoreCoreVectorT<int> fids;
            reader.setDataStore(reference);
            reader.setFilterSelection(joined);
            reader.resetReading(false);
            while (reader.getNextBlock(fids, block)) {
                for (size_t i = 0; i < block.size(); ++i) {
                    // The two lists run in parallel: fids[i] is the ID of block[i]. Entries
                    // without a feature or geometry are skipped.
                    const Geometry* other = block[i] != nullptr ? block[i]->GetGeometry() : nullptr;
                    if (other == nullptr)
                        continue;
                    if (StoreTools::DataGeometryRule::spatialRelation(prepared.get(), other,
                                                                      StoreCore::SpatialOperations_Overlaps))
                        overlaps.insert(fids[i]);
                    if (StoreTools::DataGeometryRule::spatialRelation(prepared.get(), other,
                                                                      StoreCore::SpatialOperations_Contains))
                        covered += areaOf(other);
                }
            }
            // With a tested area of 100, contained areas of 60 and 40 leave 0 and the feature
            // passes, while 60 and 30 leave 10 and it is listed. The margin of 0.001 absorbs
            // rounding in the sums.
            if (area - covered > 0.001)
                found.insert(feature.FID());
        });
    }
    // The IDs are appended in ascending order, each once even if the polygon crosses several
    // tested ones. What the caller already had in the list stays there.
    for (int fid : overlaps)
        overlapping.push_back(fid);
    return toFidList(found);
}

} // namespace OverlayOps
} // namespace Vel
