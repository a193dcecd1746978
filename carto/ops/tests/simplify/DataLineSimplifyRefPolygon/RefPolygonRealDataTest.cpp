// Real data through the reference-polygon line simplification, the
// geometry normalisation and the topology edit driver: the Liechtenstein
// waterways stay inside the land use they lie in, the roads simplified as
// topology arcs keep their nodes (no new crossing, no lost connection), the
// Czech parcels and US counties come out valid and oriented with their
// area, and the driver's four tests pass on the roads. Every output opens
// in ogrinfo.

#include "../../topology/TopologyOperatorTestSupport.h"

#include <CartoOps/normalize/DataGeometryNormalize.h>
#include <CartoOps/simplify/DataLineSimplifyRefPolygon.h>
#include <CartoOps/topology/TopoEditTest.h>

#include <Algorithm/topology/Topology.h>
#include <Geometries/Envelope.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>
#include <OverlayOps/DataSpatialCheck.h>

#include <cmath>

// Under the sanitizers the roads west of an eighth of their extent are used.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define VEL_REF_POLYGON_SANITIZED 1
#endif
#endif
#ifdef VEL_REF_POLYGON_SANITIZED
// The share is a fraction of the layer's extent from its west side. Values below 1.0 make
// western() copy features into a new layer, while 1.0 hands the source layer through unchanged.
const double kRefPolygonRoadShare = 0.12;
#else
const double kRefPolygonRoadShare = 1.0;
#endif

namespace CartoTopologyTests {
namespace {

using Vel::CartoKernel::DataGeometryNormalize;
using Vel::CartoKernel::DataLineSimplifyRefPolygon;
using Vel::CartoKernel::TopoEditTest;

// Sums the points of the line string features. A geometry of another type, a multi-line included,
// adds nothing, so two counts can be compared only where both layers hold simple lines.
std::size_t refRealVertices(DataStore* store)
{
    std::size_t count = 0;
    // The store keeps a read position. Rewinding before and after the loop makes the count
    // independent of an earlier reader and leaves the layer ready for the next one.
    store->ResetReading();
    while (Feature* feature = store->GetNextFeature()) {
        Geometries::GeoVectorT<const Geometries::Geometry*> parts;
        if (const Geometries::Geometry* geometry = feature->GetGeometry()) {
            if (geometry->getGeometryType() == Geometries::GeometryType_LineString)
                count += static_cast<const Geometries::LineString*>(geometry)->getPointsCount();
        }
        // The geometry comes from the feature, so its points are counted before the feature is
        // destroyed.
        Feature::DestroyFeature(feature);
    }
    store->ResetReading();
    return count;
}

// The nodes of a topology built over the layer.
std::size_t refRealNodes(DataStore* store)
{
    // The check, and with it the topology, lasts until this function returns, which is why a count
    // is handed out and not the topology.
    OverlayOps::DataSpatialCheck check;
    check.addOriginDataStore(store);
    // These are the tolerances RoadsAsTopologyArcsKeepTheirNodes gives its simplification, so
    // source and result are noded by the same rule.
    check.setFuzzyTolerance(1e-6);
    check.setIntersectionEpsilon(1e-9);
    // An ASSERT cannot be used in a function that returns a value. A failed build is recorded
    // here, and the null check below keeps the count from reading a missing topology.
    EXPECT_TRUE(check.buildTopology(nullptr, false));
    return check.getTopology() != nullptr ? check.getTopology()->getTopoNodesSize() : 0;
}

// Fixture for runs over real shapefiles. It skips its tests where the provider is not built and
// makes the result layers and western cut-outs they need.
class RefPolygonRealDataTest : public TopoOpsTest {
protected:
    void SetUp() override
    {
        TopoOpsTest::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so it has to be
        // asked for here before the fixture goes on.
        if (HasFatalFailure())
            return;
        if (!m_haveShapefiles)
            GTEST_SKIP() << "the shapefile provider is not built";
    }

    // A result layer with the source's fields.
    DataStore* like(DataStore* source, const char* name)
    {
        return sqliteLayer(name, source->GetFeatureSchema(), "", SpatialReferenceType_Uknown, false);
    }

    // The features west of the share of the layer's extent, in a new layer.
    DataStore* western(DataStore* source, double share, const char* name)
    {
        // With the full extent the caller gets the source itself and the name is not used. Callers
        // must therefore treat the returned layer as input and not write to it.
        if (share >= 1.0)
            return source;
        // westOfShare turns the share into an x value, and the features west of it go into a new
        // layer with the source's fields.
        return copyFeaturesWestOf(source, like(source, name), westOfShare(source, share), true);
    }
};

#ifdef VEL_TEST_HAVE_GEOS
TEST_F(RefPolygonRealDataTest, WaterwaysStayInsideTheLandUse)
{
    DataStore* waterways = realLayer("liechtenstein", "waterways");
    DataStore* landuse = realLayer("liechtenstein", "landuse");
    if (waterways == nullptr || landuse == nullptr)
        GTEST_SKIP() << "the Liechtenstein data are missing";
    // The result takes the waterways' schema and is read back through GEOS below, so the checks
    // see what was written and not the operator's own state.
    DataStore* result = like(waterways, "simplifiedWaterways");
    ASSERT_NE(result, nullptr);
    DataLineSimplifyRefPolygon simplify;
    simplify.addSrcLineDataStore(waterways);
    simplify.addPolygonDataStore(landuse);
    simplify.addResLineDataStore(result);
    simplify.setSimplifyEpsilon(10);
    simplify.setSimplifyMode(0x01);
    ASSERT_TRUE(simplify.process()) << LastError::text();

    TopoOpsGeos geos;
    const std::vector<GEOSGeometry*> polygons = geos.read(landuse);
    const std::vector<GEOSGeometry*> before = geos.read(waterways);
    const std::vector<GEOSGeometry*> after = geos.read(result);
    EXPECT_EQ(after.size(), before.size()) << "every waterway written once";
    EXPECT_TRUE(geos.allValid(after));
    // Whatever lay within a land-use polygon still does.
    auto within = [&](const std::vector<GEOSGeometry*>& lines) {
        // Counts the lines covered by at least one single polygon. A line that crosses from one
        // land use into its neighbour is covered by neither and is not counted.
        int count = 0;
        for (GEOSGeometry* line : lines) {
            for (GEOSGeometry* polygon : polygons) {
                // GEOS answers 1 for true, 0 for false and 2 for an error, so comparing with 1
                // keeps an error from passing as covered. Covers also accepts a line that runs
                // wholly along the polygon's boundary, which Contains would refuse.
                if (GEOSCovers_r(geos.handle, polygon, line) == 1) {
                    ++count;
                    // Without the break a line under two overlapping polygons would count twice.
                    break;
                }
            }
        }
        return count;
    };
    const int inside = within(before);
    // With no line inside to begin with, the next expectation would hold for any result.
    EXPECT_GT(inside, 0);
    // More lines may be inside afterwards: one that left a polygon by a single vertex can lie
    // within it once that vertex is dropped.
    EXPECT_GE(within(after), inside);
    const std::size_t vertices = refRealVertices(waterways);
    const std::size_t kept = refRealVertices(result);
    RecordProperty("inside", inside);
    RecordProperty("vertices", static_cast<int>(vertices));
    RecordProperty("kept", static_cast<int>(kept));
    // A plain copy of the waterways would meet the expectations above. This one demands that
    // vertices were really removed.
    EXPECT_LT(kept, vertices);
    expectOpensWithOgrinfo("simplifiedWaterways");
}
#endif

TEST_F(RefPolygonRealDataTest, RoadsAsTopologyArcsKeepTheirNodes)
{
    DataStore* allRoads = realLayer("liechtenstein", "roads");
    DataStore* landuse = realLayer("liechtenstein", "landuse");
    if (allRoads == nullptr || landuse == nullptr)
        GTEST_SKIP() << "the Liechtenstein data are missing";
    // Outside the sanitizers this is the same store as allRoads.
    DataStore* roads = western(allRoads, kRefPolygonRoadShare, "westernRoads");
    DataStore* result = like(roads, "simplifiedRoads");
    ASSERT_NE(result, nullptr);
    DataLineSimplifyRefPolygon simplify;
    simplify.addSrcLineDataStore(roads);
    simplify.addPolygonDataStore(landuse);
    simplify.addResLineDataStore(result);
    simplify.setSimplifyEpsilon(5);
    simplify.setFuzzyTolerance(1e-6);
    simplify.setIntersectionEpsilon(1e-9);
    simplify.setSimplifyMode(0x20);
    ASSERT_TRUE(simplify.process()) << LastError::text();
    // The rebuilt lines carry the crossing vertices the topology added, so
    // their vertices are not compared; simplification only shortens them.
    const std::size_t vertices = refRealVertices(roads);
    // Both vertex counts go into the test report and into no expectation.
    const std::size_t kept = refRealVertices(result);
#ifdef VEL_TEST_HAVE_GEOS
    TopoOpsGeos geos;
    double before = 0.0;
    for (GEOSGeometry* line : geos.read(roads))
        before += geos.length(line);
    double after = 0.0;
    for (GEOSGeometry* line : geos.read(result))
        after += geos.length(line);
    // Strictly shorter, so a run that changed nothing fails.
    EXPECT_LT(after, before);
    // A dropped road would shorten the total as well, so the loss is bounded: of 100 km of roads
    // more than 95 km must remain.
    EXPECT_GT(after, before * 0.95);
#endif
    // A new crossing would add a node, a lost connection split one.
    const std::size_t nodes = refRealNodes(roads);
    // Both node counts come from topologies built anew over the stored layers, so the comparison
    // covers the written coordinates and not the arcs held during the run.
    EXPECT_EQ(refRealNodes(result), nodes);
    RecordProperty("nodes", static_cast<int>(nodes));
    RecordProperty("vertices", static_cast<int>(vertices));
    RecordProperty("kept", static_cast<int>(kept));
    expectOpensWithOgrinfo("simplifiedRoads");
}

// Exteriors counter-clockwise, holes clockwise, in every polygon.
bool refRealOriented(const Geometries::Geometry* geometry)
{
    // A polygon without an exterior ring counts as not oriented, and testing for null first keeps
    // the orientation call off a null ring. A polygon without holes is decided by its exterior
    // alone.
    auto polygonOriented = [](const Geometries::Polygon* polygon) {
        if (polygon->getExteriorRing() == nullptr || !polygon->getExteriorRing()->isCounterclockwise())
            return false;
        for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i) {
            if (!polygon->getInteriorRing(i)->isClockwise())
                return false;
        }
        return true;
    };
    if (geometry->getGeometryType() == Geometries::GeometryType_Polygon)
        return polygonOriented(static_cast<const Geometries::Polygon*>(geometry));
    if (geometry->getGeometryType() == Geometries::GeometryType_MultiPolygon) {
        const auto* members = static_cast<const Geometries::MultiPolygon*>(geometry);
        // One wrongly oriented member is enough to refuse the whole multi-polygon.
        for (std::uint64_t i = 0; i < members->getCount(); ++i) {
            if (!polygonOriented(members->getPolygon(i)))
                return false;
        }
        return true;
    }
    // Other geometry types are refused, so a parcel written as a line or a collection leaves the
    // oriented count below the written count.
    return false;
}

#ifdef VEL_TEST_HAVE_GEOS
TEST_F(RefPolygonRealDataTest, ParcelsAndCountiesNormalisedValidAndOriented)
{
    struct Case {
        const char* folder;
        const char* name;
    };
    for (const Case& c : {Case{"cadastre-cz", "parcely"}, Case{"us-counties", "counties"}}) {
        SCOPED_TRACE(c.name);
        DataStore* source = realLayer(c.folder, c.name);
        // A missing data set is passed over and the loop goes on, so the other one is still
        // tested.
        if (source == nullptr)
            continue;
        const std::string resultName = std::string("normalized_") + c.name;
        DataStore* result = like(source, resultName.c_str());
        ASSERT_NE(result, nullptr);
        DataGeometryNormalize normalize;
        normalize.setSourceDataStore(source);
        normalize.setDstDataStore(result);
        normalize.setGeometryNormalizeType(0x004 | 0x001 | 0x080);
        ASSERT_TRUE(normalize.process()) << LastError::text();
        TopoOpsGeos geos;
        const std::vector<GEOSGeometry*> before = geos.read(source);
        const std::vector<GEOSGeometry*> after = geos.read(result);
        // Only the answer 1 counts as valid. An error, which GEOS reports as 2, adds nothing.
        auto validCount = [&](const std::vector<GEOSGeometry*>& geometries) {
            int count = 0;
            for (GEOSGeometry* geometry : geometries)
                count += GEOSisValid_r(geos.handle, geometry) == 1 ? 1 : 0;
            return count;
        };
        auto area = [&](const std::vector<GEOSGeometry*>& geometries) {
            double total = 0.0;
            for (GEOSGeometry* geometry : geometries) {
                double value = 0.0;
                GEOSArea_r(geos.handle, geometry, &value);
                total += value;
            }
            return total;
        };
        EXPECT_EQ(after.size(), before.size());
        // The source may hold invalid geometries itself, so the bar is relative: with 98 valid
        // ones before, at least 98 are needed after.
        EXPECT_GE(validCount(after), validCount(before));
        // The band is relative to the total: an area of 1e9 square units may change by 1.
        // Reversing a ring does not alter the area GEOS computes, so orientation alone cannot use
        // up the band.
        EXPECT_NEAR(area(after), area(before), area(before) * 1e-9);
        int oriented = 0;
        int written = 0;
        result->ResetReading();
        while (Feature* feature = result->GetNextFeature()) {
            ++written;
            // A feature without a geometry is counted as written but not as oriented, so it fails
            // the comparison after the loop.
            oriented += feature->GetGeometry() != nullptr && refRealOriented(feature->GetGeometry()) ? 1 : 0;
            Feature::DestroyFeature(feature);
        }
        result->ResetReading();
        EXPECT_EQ(oriented, written);
        // The data set's name is part of the key because recording a property twice under one key
        // keeps the last value only.
        RecordProperty(std::string("valid_") + c.name, validCount(after));
        expectOpensWithOgrinfo(resultName.c_str());
    }
}
#endif

TEST_F(RefPolygonRealDataTest, EditDriverTestsPassOnTheRoads)
{
    DataStore* allRoads = realLayer("liechtenstein", "roads");
    if (allRoads == nullptr)
        GTEST_SKIP() << "the Liechtenstein data are missing";
    DataStore* roads = western(allRoads, kRefPolygonRoadShare, "editRoads");
    // The types run one after another over the same roads layer, each with a fresh driver.
    for (int type = 1; type <= 4; ++type) {
        SCOPED_TRACE(type);
        TopoEditTest test;
        test.addOriginalLayer(roads);
        test.setTopoEditTestType(static_cast<Vel::CartoKernel::TopoEditTestType>(type));
        test.setCycleFrequency(1);
        test.setAddRatio(0.5);
        test.setRemoveRatio(0.1);
        // The path carries the type, so a file left by one test cannot be taken for another's when
        // its existence is checked below.
        test.setCurTopoIndexFalsePath((m_folder + "/failed" + std::to_string(type) + ".txt").c_str());
        // A fixed seed lets a failing run be repeated with the same input.
        test.setSeed(11);
        const bool passed = test.testTopoEdit();
        RecordProperty("editTest" + std::to_string(type), passed ? "passed" : "failed");
        EXPECT_TRUE(passed) << LastError::text();
        // No cycle failed: nothing was saved for a replay (test 4 writes
        // its selection before every cycle).
        EXPECT_EQ(test.getMode(), 0);
        if (type != Vel::CartoKernel::AddAndDeleteTopoArc) {
            EXPECT_FALSE(std::filesystem::exists(m_folder + "/failed" + std::to_string(type) + ".txt"));
        }
    }
}

} // namespace
} // namespace CartoTopologyTests
