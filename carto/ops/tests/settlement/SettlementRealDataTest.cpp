// The Liechtenstein buildings through the point operators: point houses for
// every building, checked against GEOS's minimum rotated rectangles; the
// building centroids sampled by their building kind and aggregated,
// checked against clusters counted independently over a GEOS STRtree; and
// the centroids selected around the roads' topology. Every output opens
// with ogrinfo.

#include "SettlementTestSupport.h"

#include "../../src/common/TextHelpers.h"

#include <CartoOps/building/PointHouseAngleCalculate.h>
#include <CartoOps/settlement/PointAggregation.h>
#include <CartoOps/settlement/PointSample.h>
#include <CartoOps/settlement/PointsAroundRoadSelection.h>

#include <Geometries/GeometryFactory.h>

#include <cmath>
#include <map>
#include <numeric>
#include <set>

// Under the sanitizers (where a run over all roads takes long) the point
// houses are made for the buildings, and the roads are selected around, west
// of a fifth of their extents.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define VEL_SETTLEMENT_REAL_SANITIZED 1
#endif
#endif
#ifdef VEL_SETTLEMENT_REAL_SANITIZED
const double kSettlementRealShare = 0.2;
#else
const double kSettlementRealShare = 1.0;
#endif

namespace SettlementTests {
namespace {

using Vel::CartoKernel::PointAggregation;
using Vel::CartoKernel::PointHouseAngleCalculate;
using Vel::CartoKernel::PointSample;
using Vel::CartoKernel::PointsAroundRoadSelection;

#ifdef VEL_TEST_HAVE_GEOS

// Union-find over the components of "within d in x and in y", found with a
// GEOS STRtree of the points: the component root of each point.
std::vector<std::size_t> settlementRealComponents(TopoOpsGeos& geos, const std::vector<std::pair<double, double>>& xy,
                                                  double d)
{
    std::vector<std::size_t> parent(xy.size());
    std::iota(parent.begin(), parent.end(), std::size_t(0));
    auto root = [&parent](std::size_t i) {
        while (parent[i] != i)
            i = parent[i] = parent[parent[i]];
        return i;
    };
    GEOSSTRtree* tree = GEOSSTRtree_create_r(geos.handle, 10);
    std::vector<GEOSGeometry*> points;
    for (std::size_t i = 0; i < xy.size(); ++i) {
        points.push_back(geos.keep(GEOSGeom_createPointFromXY_r(geos.handle, xy[i].first, xy[i].second)));
        GEOSSTRtree_insert_r(geos.handle, tree, points.back(), reinterpret_cast<void*>(i));
    }
    struct Query {
        std::vector<std::size_t> hits;
    } query;
    for (std::size_t i = 0; i < xy.size(); ++i) {
        GEOSGeometry* box = GEOSGeom_createRectangle_r(geos.handle, xy[i].first - d, xy[i].second - d,
                                                       xy[i].first + d, xy[i].second + d);
        query.hits.clear();
        GEOSSTRtree_query_r(
            geos.handle, tree, box,
            [](void* item, void* data) { static_cast<Query*>(data)->hits.push_back(reinterpret_cast<std::size_t>(item)); },
            &query);
        GEOSGeom_destroy_r(geos.handle, box);
        for (std::size_t hit : query.hits) {
            if (std::fabs(xy[hit].first - xy[i].first) > d || std::fabs(xy[hit].second - xy[i].second) > d)
                continue;
            parent[root(hit)] = root(i);
        }
    }
    GEOSSTRtree_destroy_r(geos.handle, tree);
    std::vector<std::size_t> roots(xy.size());
    for (std::size_t i = 0; i < xy.size(); ++i)
        roots[i] = root(i);
    return roots;
}

class SettlementRealDataTest : public SettlementTest {
protected:
    void SetUp() override
    {
        SettlementTest::SetUp();
        if (HasFatalFailure())
            return;
        if (!m_haveShapefiles)
            GTEST_SKIP() << "the shapefile provider is not built";
        m_buildings = realLayer("liechtenstein", "buildings");
        m_roads = realLayer("liechtenstein", "roads");
        if (m_buildings == nullptr || m_roads == nullptr)
            GTEST_SKIP() << "the Liechtenstein data are missing";
    }

    // The buildings' centroids with their building kind as NAME, in
    // building order; their coordinates and kinds also handed back.
    DataStore* centroids(std::vector<std::pair<double, double>>& xy, std::vector<std::string>& kinds,
                         double westOf = 1e300)
    {
        DataStore* layer = pointResult("centroids");
        TopoOpsGeos geos;
        const int kind = m_buildings->GetFeatureSchema()->GetFieldIndex("building");
        layer->SetUpdateSpatialIndex(false);
        m_buildings->ResetReading();
        while (Feature* feature = m_buildings->GetNextFeature()) {
            char* text = feature->GetGeometry() != nullptr ? GeosBridge::GeometryAlgo::geometryToWKT(feature->GetGeometry()) : nullptr;
            GEOSGeometry* outline = text != nullptr ? geos.keep(GEOSWKTReader_read_r(geos.handle, geos.reader, text)) : nullptr;
            GeosBridge::GeometryAlgo::freeBuffer(text);
            GEOSGeometry* centre = outline != nullptr ? geos.keep(GEOSGetCentroid_r(geos.handle, outline)) : nullptr;
            double x = 0.0;
            double y = 0.0;
            if (centre != nullptr && GEOSGeomGetX_r(geos.handle, centre, &x) == 1 && GEOSGeomGetY_r(geos.handle, centre, &y) == 1
                && x <= westOf) {
                const char* value = kind >= 0 && feature->Attributemap().find(kind) ? feature->Attributemap().at(kind).toString() : nullptr;
                Feature point(-1, "", layer->GetFeatureSchema());
                point.AddAttribute(1, Variant(static_cast<int>(xy.size())));
                point.AddAttribute(2, Variant(value != nullptr ? value : ""));
                point.SetGeometry(Geometries::GeometryFactory::createPoint(x, y), true);
                EXPECT_GE(layer->InsertFeature(&point), 0);
                xy.emplace_back(x, y);
                kinds.emplace_back(value != nullptr ? value : "");
            }
            Feature::DestroyFeature(feature);
        }
        m_buildings->ResetReading();
        layer->SetUpdateSpatialIndex(true);
        layer->ResetReading();
        return layer;
    }

    // The features of the source west of westOf (geometries only), in a
    // new layer.
    DataStore* westernCopy(DataStore* source, const char* name, double westOf)
    {
        return copyFeaturesWestOf(source, resultLayer(name, source->GetFeatureSchema()->GetGeomType()), westOf);
    }

    // The roads west of the share of their extent; the layer itself for a
    // share of 1.
    DataStore* westernRoads(double share, double& westOf)
    {
        const Geometries::Envelope extent = m_roads->GetExtent(true);
        westOf = share < 1.0 ? extent.getMinX() + extent.getWidth() * share : 1e300;
        return share < 1.0 ? westernCopy(m_roads, "westernRoads", westOf) : m_roads;
    }

    DataStore* m_buildings = nullptr;
    DataStore* m_roads = nullptr;
};

// One house per building part, inside the part's minimum box, its angle
// along the long side of GEOS's minimum rotated rectangle (either side of
// a square box).
TEST_F(SettlementRealDataTest, PointHousesLieInTheirBoxesAlongTheLongSides)
{
    const std::string path = m_folder + "/houses.shp";
    const Geometries::Envelope extent = m_buildings->GetExtent(true);
    const double westOf = extent.getMinX() + extent.getWidth() * kSettlementRealShare;
    DataStore* source = kSettlementRealShare < 1.0 ? westernCopy(m_buildings, "western", westOf) : m_buildings;
    ASSERT_NE(source, nullptr);
    std::unique_ptr<FeatureSchema> schema(source->GetFeatureSchema()->Clone());
    schema->SetGeomType(Geometries::GeometryType_Point);
    // A field the operator makes has no decimals, which a DBF file keeps:
    // the test's field keeps the angle's fraction.
    schema->AddField(schema->GetFieldCount(), Field::CreateField("ANGLE", "", DataType_Double, 24, 8, ""), true);
    DataStore* houses = OverlayOps::DataStoreSetup::createConnectionAndDataStore(
        source, path.c_str(), "houses", DatastoreType_SHP, true, false, schema.get());
    ASSERT_NE(houses, nullptr) << LastError::text();
    PointHouseAngleCalculate op;
    op.addOriginDataStore(source);
    op.addResultDataStore(houses);
    op.setFieldName("ANGLE");
    op.setAngleDirection(false);
    ASSERT_TRUE(op.process()) << LastError::text();
    houses = op.getResultDataStores()[0];
    m_stores.push_back(houses);

    TopoOpsGeos geos;
    std::vector<GEOSGeometry*> parts;
    for (GEOSGeometry* outline : geos.read(source))
        for (int i = 0; i < GEOSGetNumGeometries_r(geos.handle, outline); ++i)
            parts.push_back(const_cast<GEOSGeometry*>(GEOSGetGeometryN_r(geos.handle, outline, i)));
    if (kSettlementRealShare >= 1.0) {
        EXPECT_EQ(featureIdsOf(m_buildings).size(), 3723u);
    }
    const auto written = writtenOf(houses, "ANGLE");
    ASSERT_EQ(written.size(), parts.size());
    // GEOS 3.11's minimum rotated rectangle is the one of minimum width,
    // not of minimum area: the box is found here over the edges of GEOS's
    // convex hull, and the written angle must span a box of that area
    // along its long side, with the point inside it.
    int outside = 0;
    int turned = 0;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        GEOSGeometry* hull = geos.keep(GEOSConvexHull_r(geos.handle, parts[i]));
        const GEOSGeometry* ring = GEOSGetExteriorRing_r(geos.handle, hull);
        const GEOSCoordSequence* sequence = ring != nullptr ? GEOSGeom_getCoordSeq_r(geos.handle, ring) : nullptr;
        unsigned count = 0;
        if (sequence == nullptr || GEOSCoordSeq_getSize_r(geos.handle, sequence, &count) != 1 || count < 4)
            continue;
        std::vector<std::pair<double, double>> corners(count);
        for (unsigned c = 0; c < count; ++c)
            GEOSCoordSeq_getXY_r(geos.handle, sequence, c, &corners[c].first, &corners[c].second);
        // Extents of the hull along u = (cos a, sin a) and across it.
        auto extents = [&corners](double angle, double range[4]) {
            const double ux = std::cos(angle);
            const double uy = std::sin(angle);
            range[0] = range[2] = 1e300;
            range[1] = range[3] = -1e300;
            for (const auto& c : corners) {
                const double along = c.first * ux + c.second * uy;
                const double across = -c.first * uy + c.second * ux;
                range[0] = std::min(range[0], along);
                range[1] = std::max(range[1], along);
                range[2] = std::min(range[2], across);
                range[3] = std::max(range[3], across);
            }
        };
        double smallest = 1e300;
        for (unsigned c = 0; c + 1 < count; ++c) {
            double range[4];
            extents(std::atan2(corners[c + 1].second - corners[c].second, corners[c + 1].first - corners[c].first), range);
            smallest = std::min(smallest, (range[1] - range[0]) * (range[3] - range[2]));
        }
        const double angle = written[i].number * M_PI / 180.0;
        double range[4];
        extents(angle, range);
        const double along = range[1] - range[0];
        const double across = range[3] - range[2];
        const double slack = 1e-6 * std::max(along, across);
        if (along * across > smallest * (1 + 1e-6) || along < across - slack) {
            if (turned++ < 5)
                ADD_FAILURE() << i << ": " << written[i].number << " spans " << along << " x " << across << " against "
                              << smallest;
        }
        const double u = written[i].x * std::cos(angle) + written[i].y * std::sin(angle);
        const double v = -written[i].x * std::sin(angle) + written[i].y * std::cos(angle);
        if (u < range[0] - slack || u > range[1] + slack || v < range[2] - slack || v > range[3] + slack)
            ++outside;
    }
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(turned, 0);
    const std::string info = commandOutput("ogrinfo -ro -so '" + path + "' houses 2>&1");
    if (std::system("command -v ogrinfo >/dev/null 2>&1") == 0) {
        EXPECT_NE(info.find("Feature Count: " + std::to_string(parts.size())), std::string::npos) << info;
    }
}

// Sampled by building kind at 20 m with no cluster large enough to spread,
// every cluster of a kind writes one point; aggregated at 10 m, every
// cluster of meeting squares writes one point listing exactly its FIDs.
TEST_F(SettlementRealDataTest, CentroidClustersMatchAnIndependentCount)
{
    std::vector<std::pair<double, double>> xy;
    std::vector<std::string> kinds;
    DataStore* points = centroids(xy, kinds);
    ASSERT_GT(xy.size(), 1000u);
    const std::vector<int> fids = featureIdsOf(points);
    ASSERT_EQ(fids.size(), xy.size());
    TopoOpsGeos geos;

    std::map<std::string, std::vector<std::size_t>> byKind;
    for (std::size_t i = 0; i < kinds.size(); ++i)
        byKind[kinds[i]].push_back(i);
    std::size_t expectedSamples = 0;
    for (const auto& entry : byKind) {
        if (entry.first.empty())
            continue;
        std::vector<std::pair<double, double>> members;
        for (std::size_t i : entry.second)
            members.push_back(xy[i]);
        const std::vector<std::size_t> roots = settlementRealComponents(geos, members, 20.0);
        expectedSamples += std::set<std::size_t>(roots.begin(), roots.end()).size();
    }
    DataStore* sampled = pointResult("sampled");
    {
        PointSample op;
        op.addSrcDataStore(points);
        op.addDstDataStore(sampled);
        op.addField("NAME");
        op.setBufferDis(20.0);
        op.setPointNum(xy.size());
        ASSERT_TRUE(op.process()) << LastError::text();
    }
    EXPECT_EQ(featureIdsOf(sampled).size(), expectedSamples);
    expectOpensWithOgrinfo("sampled");

    const std::vector<std::size_t> roots = settlementRealComponents(geos, xy, 20.0);
    std::map<std::size_t, std::set<int>> clusters;
    for (std::size_t i = 0; i < roots.size(); ++i)
        clusters[roots[i]].insert(fids[i]);
    std::set<std::set<int>> expected;
    for (const auto& entry : clusters)
        expected.insert(entry.second);
    DataStore* aggregated = pointResult("aggregated");
    {
        points->ResetReading();
        PointAggregation op;
        op.setSourceDataStore(points);
        op.setDstDataStore(aggregated);
        op.setBufferDistance(10.0);
        op.setMergeInfoField("MERGED");
        ASSERT_TRUE(op.exportResultPoint()) << LastError::text();
        aggregated = op.getDstDataStore();
    }
    const auto written = writtenOf(aggregated, "MERGED");
    EXPECT_EQ(written.size(), expected.size());
    std::size_t unmatched = 0;
    for (const SettlementWritten& entry : written) {
        std::set<int> members;
        for (const std::string& token : Vel::CartoKernel::splitString(entry.extra, ","))
            members.insert(std::stoi(token));
        if (expected.count(members) == 0)
            ++unmatched;
    }
    EXPECT_EQ(unmatched, 0u);
    expectOpensWithOgrinfo("aggregated");
}

// Around the roads' topology every written point is a source point, and no
// point the outside pass drew lies inside a block (a face of the noded
// roads).
TEST_F(SettlementRealDataTest, PointsAroundRoadsComeFromTheSourceAndLeaveBlocksToTheBlockPass)
{
    double westOf = 0.0;
    DataStore* roads = westernRoads(kSettlementRealShare, westOf);
    std::vector<std::pair<double, double>> xy;
    std::vector<std::string> kinds;
    DataStore* points = centroids(xy, kinds, westOf);
    std::map<int, std::size_t> positionOf;
    for (int fid : featureIdsOf(points))
        positionOf.emplace(fid, positionOf.size());
    DataStore* result = pointResult("aroundRoads");
    PointsAroundRoadSelection op;
    op.addRoadLayer(roads);
    op.setPointAndResultLayer(points, result);
    op.setSelectionCountEpsilon(3);
    op.setDistanceEpsilon(15.0);
    op.setBorderSelectionPercentage(0.5);
    op.setInsideSelectionPercentage(0.3);
    ASSERT_TRUE(op.buildTopology()) << LastError::text();
    ASSERT_TRUE(op.selectPoints()) << LastError::text();
    ASSERT_TRUE(op.exportResult()) << LastError::text();
    const auto written = writtenOf(result);
    EXPECT_EQ(written.size(), op.getSelectedFids().size());
    EXPECT_FALSE(written.empty());
    std::set<std::pair<double, double>> sources(xy.begin(), xy.end());
    std::size_t foreign = 0;
    for (const SettlementWritten& entry : written)
        if (sources.count({entry.x, entry.y}) == 0)
            ++foreign;
    EXPECT_EQ(foreign, 0u);

    TopoOpsGeos geos;
    GEOSGeometry* noded = geos.keep(GEOSUnaryUnion_r(geos.handle, geos.collect(geos.read(roads))));
    ASSERT_NE(noded, nullptr);
    const GEOSGeometry* lines[] = {noded};
    GEOSGeometry* faces = geos.keep(GEOSPolygonize_r(geos.handle, lines, 1));
    ASSERT_NE(faces, nullptr);
    const GEOSPreparedGeometry* blocks = GEOSPrepare_r(geos.handle, faces);
    const std::set<int> consumed(op.getConsumedFids().begin(), op.getConsumedFids().end());
    std::size_t drawnInBlocks = 0;
    std::size_t drawn = 0;
    for (int fid : op.getSelectedFids()) {
        if (consumed.count(fid) != 0)
            continue;
        ++drawn;
        const std::pair<double, double>& at = xy[positionOf.at(fid)];
        GEOSGeometry* point = GEOSGeom_createPointFromXY_r(geos.handle, at.first, at.second);
        GEOSGeometry* disc = GEOSBuffer_r(geos.handle, point, 0.01, 4);
        if (GEOSPreparedContains_r(geos.handle, blocks, disc) == 1)
            ++drawnInBlocks;
        GEOSGeom_destroy_r(geos.handle, disc);
        GEOSGeom_destroy_r(geos.handle, point);
    }
    GEOSPreparedGeom_destroy_r(geos.handle, blocks);
    EXPECT_GT(drawn, 0u);
    EXPECT_EQ(drawnInBlocks, 0u);
    expectOpensWithOgrinfo("aroundRoads");
}

#endif

} // namespace
} // namespace SettlementTests
