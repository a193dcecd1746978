// The Liechtenstein data through the settlement and point-group operators:
// the residential land use weighted by roads and buildings against a count
// made with GEOS, the building centroids thinned as a group (their convex
// hull kept), kept apart as settlement points per municipality (footprints
// checked with GEOS envelopes), and chosen around the junctions of the
// roads' topology (junctions found by GEOS noding). Every output opens
// with ogrinfo.

#include "SettlementTestSupport.h"

#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <CartoKernel/network/PointGroupSimplifyPara.h>
#include <CartoOps/settlement/PointGroupNetSimplify.h>
#include <CartoOps/settlement/PointGroupSimplify.h>
#include <CartoOps/settlement/SettlementPointSelection.h>
#include <CartoOps/settlement/SettlementSelect.h>
#include <Geometries/GeometryFactory.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

// Under the sanitizers the centroids and roads are taken west of a fifth of
// the buildings' extent.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define VEL_SETTLEMENT_GROUP_SANITIZED 1
#endif
#endif
#ifdef VEL_SETTLEMENT_GROUP_SANITIZED
// The sanitized build works on a strip: with a buildings extent starting at x = 100 and 50 wide,
// the limit set in SetUp is 100 + 50 * 0.2 = 110.
const double kSettlementGroupShare = 0.2;
#else
// A share of 1.0 switches the cut off altogether, because SetUp computes a limit only for shares
// below 1.0.
const double kSettlementGroupShare = 1.0;
#endif

namespace SettlementTests {
namespace {

#ifdef VEL_TEST_HAVE_GEOS

using Vel::Algorithm::Topology;
using Vel::CartoKernel::PointGroupNetSimplify;
using Vel::CartoKernel::PointGroupSimplify;
using Vel::CartoKernel::PointGroupSimplifyPara;
using Vel::CartoKernel::SettlementPointSelection;
using Vel::CartoKernel::SettlementSelect;

// Loads the four source layers once per test and derives smaller working layers from them. The
// helpers read m_westOf at call time, so a test that needs whole areas raises the limit around its
// selectedCopy call and restores it afterwards.
class SettlementGroupRealDataTest : public SettlementTest {
protected:
    void SetUp() override
    {
        SettlementTest::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it has to be asked
        // for here before its results are used.
        if (HasFatalFailure())
            return;
        if (!m_haveShapefiles)
            GTEST_SKIP() << "the shapefile provider is not built";
        m_buildings = realLayer("liechtenstein", "buildings");
        m_roads = realLayer("liechtenstein", "roads");
        m_landuse = realLayer("liechtenstein", "landuse");
        m_admin = realLayer("liechtenstein", "admin");
        if (m_buildings == nullptr || m_roads == nullptr || m_landuse == nullptr || m_admin == nullptr)
            GTEST_SKIP() << "the Liechtenstein data are missing";
        const Geometries::Envelope extent = m_buildings->GetExtent(true);
        // 1e300 stands for "no limit": every real map coordinate lies below it, so the comparisons
        // in the helpers need no special case.
        m_westOf = kSettlementGroupShare < 1.0 ? extent.getMinX() + extent.getWidth() * kSettlementGroupShare : 1e300;
    }

    // The features of source whose text field is value (all with a null
    // field) west of m_westOf, geometries only, CODE their position.
    DataStore* selectedCopy(DataStore* source, const char* name, const char* field, const char* value,
                            Geometries::GeometryType type)
    {
        DataStore* layer = rowsLayer(name, type, {});
        // With a null field the index stays -1, so text is null for every feature and wanted comes
        // from the field test alone.
        const int index = field != nullptr ? source->GetFeatureSchema()->GetFieldIndex(field) : -1;
        // Index upkeep is off while the rows are inserted one by one and on again before the layer
        // is handed out.
        layer->SetUpdateSpatialIndex(false);
        // The source layers are shared by the helpers and the reading position belongs to the
        // layer, so it is rewound both before and after the loop.
        source->ResetReading();
        int code = 0;
        while (Feature* feature = source->GetNextFeature()) {
            const char* text = index >= 0 && feature->Attributemap().find(index)
                                   ? feature->Attributemap().at(index).toString()
                                   : nullptr;
            // The null test must come first, since a std::string cannot be built from a null
            // pointer. A feature without the attribute is therefore never wanted when a field is
            // given.
            const bool wanted = field == nullptr || (text != nullptr && std::string(text) == value);
            // The whole feature must lie west of the limit: with a limit of 110, one reaching from
            // 105 to 112 is left out. The centroids below are judged by their own x instead.
            if (wanted && feature->GetGeometry() != nullptr &&
                feature->GetGeometry()->getEnvelope().getMaxX() <= m_westOf) {
                Feature target(-1, "", layer->GetFeatureSchema());
                // The code advances only for copied features, so codes run 0, 1, 2 without gaps
                // and match positions in the new layer.
                target.AddAttribute(1, Variant(code++));
                target.AddAttribute(2, Variant("n"));
                target.SetGeometry(feature->GetGeometry(), false);
                // EXPECT is used because the ASSERT macros return without a value and so cannot
                // stand in a function that returns a pointer.
                EXPECT_GE(layer->InsertFeature(&target), 0);
            }
            // Reached for every feature read, copied or not; a continue placed above this line
            // would leak.
            Feature::DestroyFeature(feature);
        }
        source->ResetReading();
        layer->SetUpdateSpatialIndex(true);
        layer->ResetReading();
        return layer;
    }

    // The building centroids west of m_westOf, CODE their position.
    DataStore* centroids(std::vector<std::pair<double, double>>& xy)
    {
        // Rows and xy are filled side by side, so xy[i] is the place of the centroid with CODE i.
        // The tests depend on this when they turn a FID back into coordinates.
        std::vector<SettlementRow> rows;
        m_buildings->ResetReading();
        while (Feature* feature = m_buildings->GetNextFeature()) {
            // A building without geometry gives a null centre, which the test below skips without
            // using up a code.
            GeometryPtr centre(feature->GetGeometry() != nullptr
                                   ? GeosBridge::GeometryAlgo::getCentroid(feature->GetGeometry())
                                   : nullptr);
            const auto* point = static_cast<const Geometries::Point*>(centre.get());
            if (point != nullptr && point->getX() <= m_westOf) {
                rows.emplace_back(point->getX(), point->getY(), static_cast<int>(rows.size()));
                xy.emplace_back(point->getX(), point->getY());
            }
            Feature::DestroyFeature(feature);
        }
        m_buildings->ResetReading();
        DataStore* layer = rowsLayer("centroids", Geometries::GeometryType_Point, {});
        layer->SetUpdateSpatialIndex(false);
        // Inserting in row order keeps the layer in step with xy.
        for (const SettlementRow& row : rows) {
            Feature point(-1, "", layer->GetFeatureSchema());
            point.AddAttribute(1, Variant(row.code));
            point.AddAttribute(2, Variant("n"));
            point.SetGeometry(Geometries::GeometryFactory::createPoint(row.x, row.y), true);
            EXPECT_GE(layer->InsertFeature(&point), 0);
        }
        layer->SetUpdateSpatialIndex(true);
        layer->ResetReading();
        return layer;
    }

    DataStore* m_buildings = nullptr;
    DataStore* m_roads = nullptr;
    DataStore* m_landuse = nullptr;
    DataStore* m_admin = nullptr;
    // Stays at "no limit" unless SetUp lowers it to the western strip.
    double m_westOf = 1e300;
};

// GEOS's count: features of each layer intersecting the 50 m buffer of a
// settlement, through an STRtree and prepared geometries.
std::vector<double> settlementGroupCounts(TopoOpsGeos& geos, const std::vector<GEOSGeometry*>& settlements,
                                          const std::vector<std::vector<GEOSGeometry*>>& layers)
{
    // One sum per settlement across all layers, so a settlement met by 3 roads and 12 buildings
    // ends at 15.
    std::vector<double> counts(settlements.size(), 0.0);
    for (const std::vector<GEOSGeometry*>& layer : layers) {
        GEOSSTRtree* tree = GEOSSTRtree_create_r(geos.handle, 10);
        // The tree stores bare pointers and does not own the geometries, so they have to outlive
        // it.
        for (GEOSGeometry* feature : layer)
            GEOSSTRtree_insert_r(geos.handle, tree, feature, feature);
        for (std::size_t i = 0; i < settlements.size(); ++i) {
            // Thirty segments per quarter circle keep the polygon close to the true 50 m arc:
            // between vertices it falls short by at most 50 * (1 - cos 1.5°), about 0.017 m.
            GEOSGeometry* zone = geos.keep(GEOSBuffer_r(geos.handle, settlements[i], 50.0, 30));
            struct Hits {
                std::vector<GEOSGeometry*> found;
            } hits;
            // The query compares envelopes only, so it yields candidates, not hits. The callback
            // is a plain C function pointer, which a lambda can become only without captures; the
            // list therefore travels through the data argument.
            GEOSSTRtree_query_r(
                geos.handle, tree, zone,
                [](void* item, void* data) { static_cast<Hits*>(data)->found.push_back(static_cast<GEOSGeometry*>(item)); },
                &hits);
            // The zone is tested against many candidates, which is what preparing it speeds up.
            // The prepared geometry refers to zone and is destroyed while zone still exists.
            const GEOSPreparedGeometry* prepared = GEOSPrepare_r(geos.handle, zone);
            // A feature counts once however much of it lies in the zone. The comparison with 1
            // matters because GEOS returns 2 on an error, which would otherwise pass as true.
            for (GEOSGeometry* hit : hits.found)
                if (GEOSPreparedIntersects_r(geos.handle, prepared, hit) == 1)
                    counts[i] += 1.0;
            GEOSPreparedGeom_destroy_r(geos.handle, prepared);
        }
        GEOSSTRtree_destroy_r(geos.handle, tree);
    }
    return counts;
}

// Runs the operator, then rebuilds its ranking from GEOS counts and areas combined with the
// operator's own criteria weights, and expects the same areas to be kept.
TEST_F(SettlementGroupRealDataTest, ResidentialAreasKeptAsGeosRanksThem)
{
    // The limit is lifted for this copy because the fixed numbers below, 16 areas and 7 kept, hold
    // for the full land use only.
    const double saved = m_westOf;
    m_westOf = 1e300;
    DataStore* residential =
        selectedCopy(m_landuse, "residential", "landuse", "residential", m_landuse->GetFeatureSchema()->GetGeomType());
    m_westOf = saved;
    ASSERT_EQ(featureIdsOf(residential).size(), 16u);
    DataStore* kept = rowsLayer("keptResidential", residential->GetFeatureSchema()->GetGeomType(), {});
    SettlementSelect op;
    op.addSrcDataStore(residential);
    op.addResultLayer(kept);
    op.addLayer(m_roads, 1.0, 2);
    op.addLayer(m_buildings, 1.0, 4);
    // A pairwise comparison matrix by rows: mirrored entries are reciprocal, as 3 and 1/3 or 5 and
    // 0.2, and the diagonal is 1. Changing one entry means changing its mirror.
    const double matrix[9] = {1, 3, 5, 1.0 / 3, 1, 3, 0.2, 1.0 / 3, 1};
    op.setEigen(matrix, 9);
    op.setScale(10000, 50000);
    ASSERT_TRUE(op.process()) << LastError::text();
    std::vector<int> codes;
    for (const SettlementWritten& entry : writtenOf(kept))
        codes.push_back(entry.code);
    std::sort(codes.begin(), codes.end());
    // Seven agrees with 16 * sqrt(10000 / 50000) = 7.16 cut to a whole number, so another scale or
    // another selection calls for a new count here and in the loop below.
    ASSERT_EQ(codes.size(), 7u);

    TopoOpsGeos geos;
    const std::vector<GEOSGeometry*> settlements = geos.read(residential);
    const std::vector<double> counts =
        settlementGroupCounts(geos, settlements, {geos.read(m_roads), geos.read(m_buildings)});
    const std::vector<double>& w = op.getCriteriaWeights();
    ASSERT_EQ(w.size(), 3u);
    std::vector<std::pair<double, int>> weights;
    for (std::size_t i = 0; i < settlements.size(); ++i) {
        double area = 0.0;
        GEOSArea_r(geos.handle, settlements[i], &area);
        // The weight is negated so that an ascending sort puts the heaviest first; equal weights
        // fall back to the lower index. The index is compared with CODE, so settlements must be in
        // the order in which selectedCopy numbered them.
        weights.emplace_back(-(w[0] * counts[i] + w[1] * area), static_cast<int>(i));
    }
    std::stable_sort(weights.begin(), weights.end());
    std::vector<int> expected;
    for (std::size_t i = 0; i < 7; ++i)
        expected.push_back(weights[i].second);
    // Both lists are sorted by code because only the choice of areas is compared, not their rank.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(codes, expected);
    expectOpensWithOgrinfo("keptResidential");
}

// Thins the centroids twice, once returning FIDs and once writing a layer, and checks the first
// result against the GEOS convex hull and the second against the first.
TEST_F(SettlementGroupRealDataTest, CentroidsThinnedAsAGroupKeepTheirHull)
{
    std::vector<std::pair<double, double>> xy;
    DataStore* points = centroids(xy);
    ASSERT_GT(xy.size(), 100u);
    StoreCoreVectorT<int> fids;
    const StoreCoreVectorT<int> kept = PointGroupSimplify::simplify(points, fids, 0.5, 3.4028234663852886e38);
    EXPECT_EQ(fids.size(), xy.size());
    // Equal sizes of set and list prove that no FID was returned twice.
    const std::set<int> distinct(kept.begin(), kept.end());
    EXPECT_EQ(distinct.size(), kept.size());
    // The kernel's passes may remove more than asked for (about 39 % of the
    // centroids stay at 0.5).
    EXPECT_GT(kept.size(), xy.size() * 3 / 10);
    // For 1000 centroids the two bounds admit 301 to 699 kept points.
    EXPECT_LT(kept.size(), xy.size() * 7 / 10);

    // FIDs of the centroid layer follow the insertion order.
    const std::vector<int> order = featureIdsOf(points);
    // Leads from a FID to its index in xy; the at() below throws if the operator returns a FID
    // that is not in the layer.
    std::map<int, std::size_t> positionOf;
    for (std::size_t i = 0; i < order.size(); ++i)
        positionOf.emplace(order[i], i);
    // Places are collected rather than FIDs, so where two centroids coincide, keeping either one
    // satisfies the hull check.
    std::set<std::pair<double, double>> keptPlaces;
    for (int fid : kept)
        keptPlaces.insert(xy[positionOf.at(fid)]);
    TopoOpsGeos geos;
    std::vector<GEOSGeometry*> all;
    // These points are not passed to keep, because the collection made from them takes over their
    // ownership.
    for (const auto& p : xy)
        all.push_back(GEOSGeom_createPointFromXY_r(geos.handle, p.first, p.second));
    GEOSGeometry* group = geos.keep(GEOSGeom_createCollection_r(geos.handle, GEOS_MULTIPOINT, all.data(),
                                                                static_cast<unsigned>(all.size())));
    GEOSGeometry* hull = geos.keep(GEOSConvexHull_r(geos.handle, group));
    // The exterior ring and its coordinates belong to hull and must not be freed separately.
    const GEOSCoordSequence* ring = GEOSGeom_getCoordSeq_r(geos.handle, GEOSGetExteriorRing_r(geos.handle, hull));
    unsigned count = 0;
    ASSERT_EQ(GEOSCoordSeq_getSize_r(geos.handle, ring, &count), 1);
    std::size_t missing = 0;
    for (unsigned i = 0; i < count; ++i) {
        double x = 0.0;
        double y = 0.0;
        GEOSCoordSeq_getXY_r(geos.handle, ring, i, &x, &y);
        // Exact comparison of doubles works because hull vertices are input points taken over
        // unchanged. The ring is closed, so its first vertex is looked up twice, which does no
        // harm to a count expected to be zero.
        if (keptPlaces.count({x, y}) == 0)
            ++missing;
    }
    EXPECT_EQ(missing, 0u);

    DataStore* written = pointResult("thinnedCentroids");
    StoreCoreVectorT<int> again;
    ASSERT_TRUE(PointGroupSimplify::simplify(points, again, written, 0.5, 3.4028234663852886e38)) << LastError::text();
    EXPECT_EQ(featureIdsOf(written).size(), kept.size());
    expectOpensWithOgrinfo("thinnedCentroids");
}

// Selects settlement points within municipalities and verifies the spacing with rectangles built
// independently in GEOS.
TEST_F(SettlementGroupRealDataTest, SettlementFootprintsKeepTheirDistancePerMunicipality)
{
    std::vector<std::pair<double, double>> xy;
    DataStore* points = centroids(xy);
    const double saved = m_westOf;
    // With the limit in place, selectedCopy would drop every municipality reaching past it,
    // together with the area its western centroids lie in.
    m_westOf = 1e300;
    DataStore* municipalities = selectedCopy(m_admin, "municipalities", "admin_leve", "8",
                                             Geometries::GeometryType_Polygon);
    m_westOf = saved;
    ASSERT_GT(featureIdsOf(municipalities).size(), 1u);
    DataStore* result = pointResult("keptSettlements");
    // The same size and distance go to the operator and into the rectangles below, so both sides
    // measure the same footprints.
    const double size = 20.0;
    const double distance = 10.0;
    SettlementPointSelection op;
    op.setOutPolygonLayer(municipalities);
    op.addSrsSettlementPointLayer(points, nullptr, nullptr, "CODE", false);
    op.addResSettlementPointLayer(result);
    op.setDefaultLength(size);
    op.setDefaultWidth(size);
    op.setMinPointDis(distance);
    op.setContourBufferDis(50.0);
    ASSERT_TRUE(op.select()) << LastError::text();
    const std::vector<SettlementWritten> kept = writtenOf(result);
    EXPECT_GT(kept.size(), 10u);
    EXPECT_LT(kept.size(), xy.size());
    // Codes are unique in the input, so a smaller set would mean a settlement written twice.
    std::set<int> codes;
    for (const SettlementWritten& entry : kept)
        codes.insert(entry.code);
    EXPECT_EQ(codes.size(), kept.size());

    // Per municipality, no kept footprint widened by the distance meets
    // another kept footprint.
    TopoOpsGeos geos;
    std::size_t conflicts = 0;
    // Each municipality is checked by itself, so footprints on two sides of a border may be closer
    // than the distance. A point exactly on a shared border is checked in both.
    for (GEOSGeometry* district : geos.read(municipalities)) {
        const GEOSPreparedGeometry* prepared = GEOSPrepare_r(geos.handle, district);
        std::vector<GEOSGeometry*> boxes;
        std::vector<GEOSGeometry*> widened;
        for (const SettlementWritten& entry : kept) {
            GEOSGeometry* at = geos.keep(GEOSGeom_createPointFromXY_r(geos.handle, entry.x, entry.y));
            if (GEOSPreparedIntersects_r(geos.handle, prepared, at) != 1)
                continue;
            const double h = size / 2.0;
            // For a point at (100, 100) the box spans 90 to 110 and the widened one 80 to 120. A
            // neighbour at x = 130 on the same y has its box start at 120 and touches, which
            // counts as a conflict; at x = 131 it does not.
            boxes.push_back(geos.keep(GEOSGeom_createRectangle_r(geos.handle, entry.x - h, entry.y - h, entry.x + h,
                                                                 entry.y + h)));
            widened.push_back(geos.keep(GEOSGeom_createRectangle_r(geos.handle, entry.x - h - distance,
                                                                   entry.y - h - distance, entry.x + h + distance,
                                                                   entry.y + h + distance)));
        }
        GEOSPreparedGeom_destroy_r(geos.handle, prepared);
        GEOSSTRtree* tree = GEOSSTRtree_create_r(geos.handle, 10);
        // The item stored is the index itself cast to a pointer, never dereferenced and cast back
        // in the callback. It serves both boxes and widened, which are filled in step.
        for (std::size_t i = 0; i < boxes.size(); ++i)
            GEOSSTRtree_insert_r(geos.handle, tree, boxes[i], reinterpret_cast<void*>(i));
        for (std::size_t i = 0; i < widened.size(); ++i) {
            struct Hits {
                std::vector<std::size_t> found;
            } hits;
            GEOSSTRtree_query_r(
                geos.handle, tree, widened[i],
                [](void* item, void* data) { static_cast<Hits*>(data)->found.push_back(reinterpret_cast<std::size_t>(item)); },
                &hits);
            // A widened box always meets its own footprint, hence the test against i. A close pair
            // is found from both sides and counted twice, which is fine where zero is expected.
            for (std::size_t hit : hits.found)
                if (hit != i && GEOSIntersects_r(geos.handle, widened[i], boxes[hit]) == 1)
                    ++conflicts;
        }
        GEOSSTRtree_destroy_r(geos.handle, tree);
    }
    EXPECT_EQ(conflicts, 0u);
    expectOpensWithOgrinfo("keptSettlements");
}

// Lets a unique_ptr release the topology through its own destroy function, also when an ASSERT
// leaves the test early.
struct SettlementGroupTopologyDeleter {
    void operator()(Topology* topology) const { Topology::destroyTopology(topology); }
};

// Chooses centroids around the junctions of the road topology and checks each one against
// junctions found separately by noding the same roads in GEOS.
TEST_F(SettlementGroupRealDataTest, NetworkPointsStandNearJunctions)
{
    std::vector<std::pair<double, double>> xy;
    DataStore* points = centroids(xy);
    // The null field takes all roads that lie wholly within the limit. Topology and GEOS noding
    // both read this copy, so they see the same network.
    DataStore* roads = selectedCopy(m_roads, "westRoads", nullptr, nullptr, Geometries::GeometryType_LineString);
    std::unique_ptr<Topology, SettlementGroupTopologyDeleter> topology(Topology::createTopology());
    int id = 0;
    roads->ResetReading();
    while (Feature* feature = roads->GetNextFeature()) {
        if (feature->GetGeometry() != nullptr)
            topology->addGeometry(feature->GetGeometry(), id++, 0, 0, -1);
        Feature::DestroyFeature(feature);
    }
    roads->ResetReading();
    // Runs once all roads are added and before the topology is handed to the operator.
    topology->dealNodeArcTopology(Vel::Algorithm::kStepsArcCleanup);

    const double buffer = 30.0;
    // Declared after topology and so destroyed before it, which matters because it is given only
    // the raw pointer.
    PointGroupNetSimplify op;
    op.setTopology(topology.get());
    ASSERT_TRUE(op.addPointGroupFromDataStore(points, 0));
    PointGroupSimplifyPara* record = PointGroupSimplifyPara::create();
    record->setIntersection(true);
    record->setIntersectionBuffer(buffer);
    record->setIntersectionSelect(2);
    op.addPointGroupSimplifyPara(record, true);
    op.dealPointGroups();
    // One group was added, so exactly one list of FIDs is expected back.
    PointGroupNetSimplify::FidLists lists;
    op.exportResultPointGroup(1, lists);
    ASSERT_EQ(lists.size(), 1u);
    ASSERT_GT(lists[0].size(), 10u);

    // Junctions: places where three or more pieces of the GEOS-noded roads
    // end.
    TopoOpsGeos geos;
    // The union splits lines where they cross and merges repeated stretches, so pieces that meet
    // do so at their ends.
    GEOSGeometry* noded = geos.keep(GEOSUnaryUnion_r(geos.handle, geos.collect(geos.read(roads))));
    ASSERT_NE(noded, nullptr);
    // Exact coordinates can serve as keys because pieces meeting at a node share the same
    // coordinate values there.
    std::map<std::pair<double, double>, int> ends;
    for (int i = 0; i < GEOSGetNumGeometries_r(geos.handle, noded); ++i) {
        const GEOSCoordSequence* line = GEOSGeom_getCoordSeq_r(geos.handle, GEOSGetGeometryN_r(geos.handle, noded, i));
        unsigned count = 0;
        if (line == nullptr || GEOSCoordSeq_getSize_r(geos.handle, line, &count) != 1 || count < 2)
            continue;
        // Only the first and last vertex count. A closed piece adds two ends to its single place,
        // so one further piece joining there makes it a junction.
        for (unsigned k : {0u, count - 1}) {
            double x = 0.0;
            double y = 0.0;
            GEOSCoordSeq_getXY_r(geos.handle, line, k, &x, &y);
            ++ends[{x, y}];
        }
    }
    std::vector<std::pair<double, double>> junctions;
    for (const auto& entry : ends)
        if (entry.second >= 3)
            junctions.push_back(entry.first);
    // The binary search below needs the junctions ascending by x.
    std::sort(junctions.begin(), junctions.end());
    const std::vector<int> order = featureIdsOf(points);
    std::map<int, std::size_t> positionOf;
    for (std::size_t i = 0; i < order.size(); ++i)
        positionOf.emplace(order[i], i);
    std::size_t far = 0;
    const double slack = 1e-6;
    for (int fid : lists[0]) {
        const std::pair<double, double>& p = xy[positionOf.at(fid)];
        // The very low y makes the search land on the first junction with x at or beyond the left
        // edge, whatever its own y.
        auto from = std::lower_bound(junctions.begin(), junctions.end(),
                                     std::make_pair(p.first - buffer - slack, -1e300));
        bool near = false;
        // The test is a square window, not a circle: a junction 25 away in both x and y is
        // accepted although it is about 35.4 away. The slack absorbs rounding at the edge.
        for (auto it = from; it != junctions.end() && it->first <= p.first + buffer + slack && !near; ++it)
            near = std::fabs(it->second - p.second) <= buffer + slack;
        if (!near)
            ++far;
    }
    EXPECT_EQ(far, 0u);

    DataStore* output = pointResult("junctionPoints");
    // Input and output lists are parallel, one entry for the single group.
    PointGroupNetSimplify::StoreList inputs;
    inputs.push_back(points);
    PointGroupNetSimplify::StoreList outputs;
    outputs.push_back(output);
    ASSERT_TRUE(op.exportResultPointGroup(inputs, outputs)) << LastError::text();
    // The list is reduced to distinct FIDs first, since a point near two junctions may be listed
    // more than once but is expected only once in the layer.
    EXPECT_EQ(featureIdsOf(output).size(), std::set<int>(lists[0].begin(), lists[0].end()).size());
    expectOpensWithOgrinfo("junctionPoints");
}

#endif

} // namespace
} // namespace SettlementTests
