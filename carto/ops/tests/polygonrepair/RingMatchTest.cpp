#include "PolygonRepairTestSupport.h"

#include <CartoOps/polygonrepair/DoubleLinearRingDisMatch.h>
#include <CartoOps/polygonrepair/DoubleLinearRingDistance.h>
#include <CartoOps/polygonrepair/RingProximityMode.h>

#include <Geometries/GeometryFactory.h>
#include <StoreCore/Field.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreStream.h>

#include <cmath>
#include <filesystem>
#include <functional>

namespace PolygonRepairTests {
namespace {

using Vel::CartoKernel::DoubleLinearRingDisMatch;
using Vel::CartoKernel::RingProximityMode;

using RingMatchOwned = std::unique_ptr<Geometries::Geometry, Geometries::GeometryDestroyer>;

RingMatchOwned ringMatchShape(const std::string& wkt)
{
    return RingMatchOwned(GeosBridge::GeometryAlgo::geometryFromWKT(wkt.c_str()));
}

const Geometries::LinearRing* ringMatchExterior(const RingMatchOwned& polygon)
{
    return static_cast<const Geometries::Polygon*>(polygon.get())->getExteriorRing();
}

TEST(RingProximityModeTest, OutlinesRunningCloseTogether)
{
    // Two 100 by 10 blocks 3 apart along their long sides.
    const std::string lower = boxWkt(0, 0, 100, 10);
    const std::string upper = boxWkt(0, 13, 100, 23);
    struct Case {
        const char* name;
        std::string ringB;
        const char* link;
        double rate;
        std::uint8_t processMode;
        bool answered;
        int mode;  // 7: untouched
    };
    const std::vector<Case> cases{
        {"rate 20 above the stretch ratio: the pattern", upper, "LINESTRING(50 10,50 13)", 20, 1, true, 0},
        {"rate 1: the stretch covers more than half, no candidate", upper, "LINESTRING(50 10,50 13)", 1, 1, true, 1},
        {"process mode 0 gives mode 1", upper, "LINESTRING(50 10,50 13)", 20, 0, true, 1},
        // Longer than the buffer, the link is densified and is no edge.
        {"a link that is no triangle edge", boxWkt(0, 18, 100, 28), "LINESTRING(50 10,50 18)", 20, 1, false, 7},
        {"outlines forming one face", lower, "LINESTRING(50 10,50 13)", 20, 1, false, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RingMatchOwned a = ringMatchShape(lower);
        RingMatchOwned b = ringMatchShape(c.ringB);
        RingMatchOwned link = ringMatchShape(c.link);
        RingProximityMode* proximity = RingProximityMode::create();
        proximity->setLinearRingA(ringMatchExterior(a));
        proximity->setLinearRingB(ringMatchExterior(b));
        proximity->setLineString(static_cast<const Geometries::LineString*>(link.get()));
        proximity->setBufferDis(5);
        proximity->setRate(c.rate);
        proximity->setProcessMode(c.processMode);
        int mode = 7;
        EXPECT_EQ(proximity->process(mode), c.answered);
        EXPECT_EQ(mode, c.mode);
        RingProximityMode::destroy(proximity);
    }
    RingProximityMode unset;
    int mode = 7;
    EXPECT_FALSE(unset.process(mode));
    EXPECT_EQ(unset.getRate(), 1.0);
}

// One written segment: its flag, its length and the end points.
struct RingMatchSegment {
    std::string flag;
    double length = 0.0;
    Geometries::Point start;
    Geometries::Point end;
};

class RingMatchTest : public PolygonSelectTest {
protected:
    static std::vector<RingMatchSegment> segmentsOf(DataStore* store, const char* field)
    {
        std::vector<RingMatchSegment> segments;
        const int index = store->GetFeatureSchema()->GetFieldIndex(field);
        for (int fid : featureIdsOf(store)) {
            Feature* feature = store->GetFeature(fid);
            if (feature == nullptr)
                continue;
            RingMatchSegment segment;
            if (index >= 0 && feature->Attributemap().find(index)) {
                char* text = StoreTools::DataStoreStream::getVariantString(feature->Attributemap().at(index));
                segment.flag = text != nullptr ? text : "";
                StoreTools::DataStoreStream::freeString(text);
            }
            if (const auto* line = dynamic_cast<const Geometries::LineString*>(feature->GetGeometry())) {
                segment.length = line->getLength();
                segment.start = line->getStart();
                segment.end = line->getEnd();
            }
            segments.push_back(segment);
            Feature::DestroyFeature(feature);
        }
        return segments;
    }
};

TEST_F(RingMatchTest, ClosePairsWriteTheirShortestLinks)
{
    // 10 squares: 1 and 2 are 3 apart, 5 and 6 touch, 7 stands alone.
    const std::vector<TopoOpsFeature> blocks{{boxWkt(0, 0, 10, 10), 1}, {boxWkt(13, 0, 23, 10), 2},
        {boxWkt(30, 0, 40, 10), 5}, {boxWkt(40, 0, 50, 10), 6}, {boxWkt(100, 0, 110, 10), 7}};
    // Square 0 between 1 and 2, 3 from each.
    const std::vector<TopoOpsFeature> row{
        {boxWkt(13, 0, 23, 10), 0}, {boxWkt(0, 0, 10, 10), 1}, {boxWkt(26, 0, 36, 10), 2}};
    struct Case {
        const char* name;
        std::vector<std::vector<TopoOpsFeature>> layers;
        std::function<void(DoubleLinearRingDisMatch&)> settings;
        std::vector<std::string> flags;  // one per segment, each 3 long
    };
    const auto nearest = [](DoubleLinearRingDisMatch& m) { m.setOnlyComputeNearest(true); };
    const std::vector<Case> cases{
        {"only nearest: the one close pair once, touching and far ones never", {blocks}, nearest, {"2"}},
        {"two source layers into one result, the pair once", {{blocks[0]}, {blocks[1]}}, nearest, {"2"}},
        {"proximity at rate 1: no pattern, nothing written", {blocks}, [](DoubleLinearRingDisMatch&) {}, {}},
        {"proximity at rate 2: the pair with 0", {blocks}, [](DoubleLinearRingDisMatch& m) { m.setRate(2); },
            {"0"}},
        {"every pair of the row without one-for-one", {row}, nearest, {"2", "2"}},
        {"one for one: square 0 to its first nearest only", {row},
            [](DoubleLinearRingDisMatch& m) {
                m.setOnlyComputeNearest(true);
                m.setOneForOnlyOneTime(true);
            },
            {"2"}},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string suffix = std::to_string(run++);
        DoubleLinearRingDisMatch match;
        int layer = 0;
        for (const auto& features : c.layers)
            match.addOriginDataStore(referencedLayer(
                ("matchsource" + suffix + "_" + std::to_string(layer++)).c_str(), Geometries::GeometryType_Polygon,
                features));
        match.addResultDataStore(emptyLayer(("matchresult" + suffix).c_str(), Geometries::GeometryType_LineString));
        match.setBufferDis(5);
        match.setFlagField("MODE");
        c.settings(match);
        ASSERT_TRUE(match.process()) << StoreCore::LastError::text();
        DataStore* result = match.getResultDataStores()[0];
        const std::vector<RingMatchSegment> segments = segmentsOf(result, "MODE");
        std::vector<std::string> flags;
        for (const RingMatchSegment& segment : segments) {
            flags.push_back(segment.flag);
            EXPECT_NEAR(segment.length, 3.0, 1e-9);
        }
        EXPECT_EQ(flags, c.flags);
        if (std::string(c.name).rfind("one for one", 0) == 0 && segments.size() == 1) {
            // Square 0's left side at x 13 meets square 1 at x 10.
            EXPECT_EQ(std::min(segments[0].start.getX(), segments[0].end.getX()), 10.0);
        }
        const Field* created = result->GetFeatureSchema()->GetField(result->GetFeatureSchema()->GetFieldIndex("MODE"));
        ASSERT_NE(created, nullptr);
        EXPECT_EQ(created->Datatype(), DataType_String);
        EXPECT_EQ(created->Length(), 32);
    }
    DoubleLinearRingDisMatch empty;
    EXPECT_FALSE(empty.process());
}

TEST_F(RingMatchTest, BridgesOfClosePairs)
{
    DoubleLinearRingDisMatch match;
    match.addOriginDataStore(referencedLayer("bridgesource", Geometries::GeometryType_Polygon,
        {{boxWkt(0, 0, 4, 4), 1}, {boxWkt(0, 7, 4, 11), 2}}));
    match.addResultDataStore(emptyLayer("bridgeresult", Geometries::GeometryType_Polygon));
    match.setBufferDis(5);
    match.setFlagField("MODE");
    match.setProcessMode(1);
    ASSERT_TRUE(match.process()) << StoreCore::LastError::text();
    const std::vector<RingMatchSegment> bridges = segmentsOf(match.getResultDataStores()[0], "MODE");
    // The pair is evaluated from its first polygon only.
    ASSERT_EQ(bridges.size(), 1u);
    for (const RingMatchSegment& bridge : bridges)
        EXPECT_EQ(bridge.flag, "2");
}

TEST_F(RingMatchTest, SkeletonTestWritesItsDebugLayersOnlyIntoASetFolder)
{
    if (!m_haveShapefiles)
        GTEST_SKIP() << "the shapefile provider is not built";
    const std::string folder = m_folder + "/debug";
    std::filesystem::create_directories(folder);
    std::unique_ptr<FeatureSchema> schema(codeNameSchema(Geometries::GeometryType_Point));
    DataStore* model = OverlayOps::DataStoreSetup::createConnectionAndDataStore(DatastoreType_SHP,
        (folder + "/test.shp").c_str(), "test", schema.get(), "", SpatialReferenceType_Uknown, true, false);
    ASSERT_NE(model, nullptr);
    OverlayOps::DataStoreImport::releaseDataStoreAndConnection(model, true);
    const auto filesIn = [&folder]() {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.insert(entry.path().stem().string());
        return names;
    };
    RingMatchOwned a = ringMatchShape(boxWkt(0, 0, 100, 10));
    RingMatchOwned b = ringMatchShape(boxWkt(103, 0, 203, 10));
    Vel::CartoKernel::DoubleLinearRingDistance distance;
    distance.setLinearRingA(ringMatchExterior(a));
    distance.setLinearRingB(ringMatchExterior(b));
    EXPECT_TRUE(distance.isExtend());
    EXPECT_EQ(filesIn(), std::set<std::string>{"test"});
    distance.setDebugFolder(folder.c_str());
    EXPECT_TRUE(distance.isExtend());
    EXPECT_GT(ogrFeatureCount(folder + "/triangle.shp"), 0);
    EXPECT_EQ(ogrFeatureCount(folder + "/geo2.shp"), 2);
}

} // namespace
} // namespace PolygonRepairTests
