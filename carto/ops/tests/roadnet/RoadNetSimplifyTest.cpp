/*
 * Runs RoadNetSimplify over small hand-made road layers and checks which roads survive, by the
 * length written for each feature code. A test adds road stores and settings, builds the topology,
 * runs the selection and exports into result layers that it then reads back. That order matters:
 * an export before the build is expected to fail, while district records may be added before or
 * after it. Most tests share one road set whose two dangles differ only in place and code, so the
 * codes found in the output tell which rule took effect. Two tests stop earlier and look only at
 * the records or the topology.
 */
#include "../OperatorTestSupport.h"

#include <CartoOps/roadnet/RoadNetSimplify.h>

#include <CartoKernel/network/RoadNetSimplifier.h>
#include <CartoKernel/network/RoadNetSimplifyPara.h>

#include <Algorithm/topology/Topology.h>
#include <Geometries/Envelope.h>

namespace CartoOperatorTests {
namespace {

using Vel::CartoKernel::RoadNetSimplify;
using Vel::CartoKernel::RoadNetSimplifyPara;

// A main road with two dangles of 30 (codes 2 and 3), one in the west
// district, one beyond it.
const std::vector<TopoOpsFeature> kRnsRoads = {
    {"LINESTRING(0 0,1000 0)", 1}, {"LINESTRING(100 0,100 30)", 2}, {"LINESTRING(600 0,600 30)", 3}};
// Spans x from 0 to 400, so it holds the dangle at 100 whole and the first 400 of the main road;
// the dangle at 600 lies 200 beyond its edge.
const char* kRnsWest = "POLYGON((0 -100,400 -100,400 100,0 100,0 -100))";

class RoadNetSimplifyTest : public TopoOpsTest {
protected:
    // Each entry is a polygon's WKT followed by its record text. The text goes into attribute 2,
    // which the tests name as NAME; the code in attribute 1 is 0 throughout and plays no part.
    DataStore* districtLayer(const std::string& name, const std::vector<std::pair<std::string, std::string>>& texts)
    {
        std::unique_ptr<FeatureSchema> schema(codeNameSchema(Geometries::GeometryType_Polygon));
        DataStore* store = sqliteLayer(name.c_str(), schema.get(), "", SpatialReferenceType_Uknown, false);
        EXPECT_NE(store, nullptr);
        // EXPECT does not leave the function, and ASSERT cannot be used in one that returns a
        // value, so the null store is handed back by hand.
        if (store == nullptr)
            return nullptr;
        // Index updates are off during the inserts and must be switched on again afterwards.
        // Reading is then reset so that the next reader starts at the first feature.
        store->SetUpdateSpatialIndex(false);
        for (const auto& entry : texts) {
            Feature feature(-1, "", store->GetFeatureSchema());
            feature.AddAttribute(1, Variant(0));
            feature.AddAttribute(2, Variant(entry.second.c_str()));
            feature.SetGeometry(GeosBridge::GeometryAlgo::geometryFromWKT(entry.first.c_str()), true);
            EXPECT_GE(store->InsertFeature(&feature), 0);
        }
        store->SetUpdateSpatialIndex(true);
        store->ResetReading();
        return store;
    }

    // Makes a new record at each call, because the operator holds the very object it is given, as
    // the missing field case checks by pointer. The dangle flag is cleared explicitly so that the
    // tests do not depend on what a new record starts with.
    static RoadNetSimplifyPara* defaultRecord()
    {
        RoadNetSimplifyPara* record = RoadNetSimplifyPara::create();
        record->setDangle(false);
        return record;
    }
};

// Lets a test write layer ids in braces where the operator's setters take their own vector type.
// The ids count the road stores from 0 in the order they were added.
Algorithm::AlgorithmVectorT<int> rnsIds(std::initializer_list<int> ids)
{
    Algorithm::AlgorithmVectorT<int> list;
    for (int id : ids)
        list.push_back(id);
    return list;
}

// District texts: six numbers give a record (flags then tolerances); five
// parts or a non-number give none; a layer without the field gives the
// default record alone.
TEST_F(RoadNetSimplifyTest, DistrictTextsGiveRecordsAndAMissingFieldTheDefaultAlone)
{
    DataStore* roads = layerOf("rnsTextRoads", Geometries::GeometryType_LineString, kRnsRoads);
    // Only the first text can give a record: the second has five parts, the third has six but an x
    // for its second flag.
    DataStore* districts = districtLayer("rnsTexts", {{kRnsWest, "1,0,1,50,0,200"},
                                                      {"POLYGON((500 -10,700 -10,700 10,500 10,500 -10))", "1,0,1,5,0"},
                                                      {"POLYGON((800 -10,900 -10,900 10,800 10,800 -10))", "1,x,1,5,0,2"}});
    StoreCoreVectorT<const char*> fields;
    fields.push_back("NAME");
    RoadNetSimplify op;
    op.addRoadDataStore(roads);
    op.setSimplifyLayerIDs(rnsIds({0}));
    op.buildRoadTopology();
    op.cacRoadNetSimplifyParas(districts, fields, defaultRecord(), true);
    // District records come first and the default last, so index 0 is the west district and index
    // 1 the default.
    ASSERT_EQ(op.getRoadNetSimplifyParaCount(), 2u) << "one district record and the default";
    const RoadNetSimplifyPara* record = op.getRoadNetSimplifyPara(0);
    // The text 1,0,1,50,0,200 splits into three flags and three tolerances in the same order:
    // dangle on with 50, isolation off with 0, backbone on with 200.
    EXPECT_TRUE(record->getDangle());
    EXPECT_EQ(record->getDangleTolerance(), 50.0);
    EXPECT_FALSE(record->getIsolation());
    EXPECT_EQ(record->getIsolationTolerance(), 0.0);
    EXPECT_TRUE(record->getBackBone());
    EXPECT_EQ(record->getBackBoneTolerance(), 200.0);
    EXPECT_FALSE(op.getRoadNetSimplifyPara(1)->getDangle());

    StoreCoreVectorT<const char*> missing;
    missing.push_back("NOSUCHFIELD");
    // This operator gets no roads and no topology; the records alone are looked at.
    RoadNetSimplify other;
    RoadNetSimplifyPara* fallback = defaultRecord();
    other.cacRoadNetSimplifyParas(districts, missing, fallback, true);
    ASSERT_EQ(other.getRoadNetSimplifyParaCount(), 1u);
    // The same pointer is expected back, not merely an equal record.
    EXPECT_EQ(other.getRoadNetSimplifyPara(0), fallback);
}

// The batch order (district records before the build) thins as the
// build-first order does: the west dangle goes by its district's record,
// the east one stays with the default record; the result and removed
// layers together hold every source feature's length.
TEST_F(RoadNetSimplifyTest, TheBatchOrderPartitionsAsTheBuildFirstOrderDoes)
{
    // Index 0 will hold the lengths of the batch order and index 1 those of the build-first order.
    std::vector<std::map<int, double>> kept;
    for (bool batchOrder : {true, false}) {
        const std::string tag = batchOrder ? "Batch" : "First";
        DataStore* roads = layerOf(("rnsOrderRoads" + tag).c_str(), Geometries::GeometryType_LineString, kRnsRoads);
        // Dangle removal is on with tolerance 50, above the dangle's length of 30; the other two
        // flags are off.
        DataStore* districts = districtLayer("rnsOrderDistricts" + tag, {{kRnsWest, "1,0,0,50,0,0"}});
        DataStore* out = resultLayer(("rnsOrderOut" + tag).c_str(), Geometries::GeometryType_LineString);
        DataStore* removed = resultLayer(("rnsOrderRemoved" + tag).c_str(), Geometries::GeometryType_LineString);
        StoreCoreVectorT<const char*> fields;
        fields.push_back("NAME");
        RoadNetSimplify op;
        op.addRoadDataStore(roads);
        op.setSimplifyLayerIDs(rnsIds({0}));
        // Removed arcs must be recorded as well as written, or the lengths by code below could not
        // add up to the source.
        op.setRecordRemovedArcs(true);
        op.addRemovedDataStore(removed);
        // Merged pseudo nodes would count the joined arc as removed too.
        op.setRemovePsudoNode(false);
        // In this order the operator takes the district records while it has no topology yet.
        if (batchOrder)
            op.cacRoadNetSimplifyParas(districts, fields, defaultRecord(), true);
        op.buildRoadTopology();
        if (!batchOrder)
            op.cacRoadNetSimplifyParas(districts, fields, defaultRecord(), true);
        EXPECT_EQ(op.getRoadNetSimplifyParaCount(), 2u) << tag;
        op.dealRoadNetSelection();
        RoadNetSimplify::StoreList results;
        results.push_back(out);
        ASSERT_TRUE(op.exportResultRoadData(results)) << tag << ": " << LastError::text();
        const std::map<int, double> written = lengthByCode(out);
        EXPECT_EQ(written.count(2), 0u) << tag << ": the west dangle goes";
        // The count is asked first because at() throws for a missing code; a lost dangle then
        // reads as 0 and fails the check instead of ending the test with an exception.
        EXPECT_NEAR(written.count(3) ? written.at(3) : 0.0, 30.0, 1e-9) << tag << ": the east dangle stays";
        const std::map<int, double> gone = lengthByCode(removed);
        for (int code : {1, 2, 3}) {
            // What was written plus what was removed must give the source length. For code 2 that
            // is 0 + 30, for code 3 it is 30 + 0, and the main road has to come to 1000 however it
            // is cut at its junctions.
            const double total = (written.count(code) ? written.at(code) : 0.0) + (gone.count(code) ? gone.at(code) : 0.0);
            EXPECT_NEAR(total, code == 1 ? 1000.0 : 30.0, 1e-6) << tag << " code " << code;
        }
        kept.push_back(written);
    }
    // A failed export returns from the test, so both entries exist here. The maps are compared
    // without a tolerance: both orders must give exactly the same codes and lengths.
    EXPECT_EQ(kept[0], kept[1]);
}

// Reading through districts and exporting: without restrict layers nothing
// is read; buffer 0 reads through the districts and never clips; buffer 20
// with the clip on writes nothing beyond the unbuffered district; an
// export before any build answers false and writes nothing.
TEST_F(RoadNetSimplifyTest, DistrictsSelectWhatIsReadAndClipOnlyWithABuffer)
{
    // A lower bound of 0 arcs marks the case that must read nothing at all; it is checked for
    // exactly 0 and ends there. The last value is the greatest x expected in the output.
    struct Case {
        const char* what;
        bool restrict;
        double buffer;
        std::size_t arcsAtLeast;
        double maxX;
    };
    // With buffer 0 the main road is written whole, to 1000, although the district ends at 300.
    // With buffer 20 the cut lies at 300 and not at 320, since the clip uses the district without
    // its buffer.
    const Case cases[] = {
        {"no restrict layer", false, 0, 0, 0},
        {"buffer 0", true, 0, 1, 1000},
        {"buffer 20 and clip", true, 20, 1, 300},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string tag = std::to_string(n++);
        DataStore* roads = layerOf(("rnsReadRoads" + tag).c_str(), Geometries::GeometryType_LineString, kRnsRoads);
        DataStore* out = resultLayer(("rnsReadOut" + tag).c_str(), Geometries::GeometryType_LineString);
        RoadNetSimplify op;
        RoadNetSimplify::StoreList results;
        results.push_back(out);
        // Clearing first makes sure that the error found afterwards comes from this call. The same
        // operator then goes on to a normal run, so the refused export must leave it usable.
        LastError::clear();
        EXPECT_FALSE(op.exportResultRoadData(results)) << "before a build";
        EXPECT_TRUE(LastError::has());
        // Two opposite corners are enough to give the box from 0 to 300 by -10 to 10. The dangle
        // at 600 stays outside it even when it is widened by 20.
        Geometries::Envelope west;
        west.expandToInclude(Geometries::Point(0, -10));
        west.expandToInclude(Geometries::Point(300, 10));
        op.addRoadNetFilter(west);
        if (c.restrict)
            op.setRestrictLayerIDs(rnsIds({0}));
        op.setFilterDistrictBuffer(c.buffer);
        op.addRoadDataStore(roads);
        // The default record has dangle removal off, so a dangle absent from the output was left
        // out by the reading and not by the thinning.
        op.addRoadNetSimplifyPara(defaultRecord(), true);
        op.buildRoadTopology();
        ASSERT_NE(op.getTopology(), nullptr) << c.what;
        if (c.arcsAtLeast == 0) {
            EXPECT_EQ(op.getTopology()->getTopoArcsSize(), 0u) << c.what;
            continue;
        }
        EXPECT_GE(op.getTopology()->getTopoArcsSize(), c.arcsAtLeast) << c.what;
        op.dealRoadNetSelection();
        ASSERT_TRUE(op.exportResultRoadData(results)) << c.what << ": " << LastError::text();
        double maxX = 0;
        out->ResetReading();
        // Each feature read is handed to the caller, who must destroy it, also when it has no
        // geometry and adds nothing to the maximum.
        while (Feature* feature = out->GetNextFeature()) {
            if (feature->GetGeometry() != nullptr)
                maxX = std::max(maxX, feature->GetGeometry()->getEnvelope().getMaxX());
            Feature::DestroyFeature(feature);
        }
        out->ResetReading();
        EXPECT_NEAR(maxX, c.maxX, 1e-6) << c.what;
        EXPECT_EQ(lengthByCode(out).count(3), 0u) << c.what << ": the east dangle is not read";
    }
}

} // namespace
} // namespace CartoOperatorTests

namespace CartoOperatorTests {
namespace {

// Points of interest across two stores (3 and 2 parts) keep the dangle
// that serves a point of the second store; without them it goes.
TEST_F(RoadNetSimplifyTest, APointOfTheSecondStoreKeepsTheArcServingIt)
{
    for (bool withPoints : {false, true}) {
        const std::string tag = withPoints ? "With" : "Without";
        DataStore* roads = layerOf(("rnsPoiRoads" + tag).c_str(), Geometries::GeometryType_LineString, kRnsRoads);
        // All three parts lie far from every road, so this store can keep no arc and only shifts
        // the count of points.
        DataStore* first = layerOf(("rnsPoiFirst" + tag).c_str(), Geometries::GeometryType_MultiPoint,
                                   std::vector<std::string>{"MULTIPOINT((5000 5000),(5100 5000),(5200 5000))"});
        // The point that matters is the free end of the dangle with code 3. It is the second part
        // of this store but the fifth point over both.
        DataStore* second = layerOf(("rnsPoiSecond" + tag).c_str(), Geometries::GeometryType_MultiPoint,
                                    std::vector<std::string>{"MULTIPOINT((7000 7000),(600 30))"});
        DataStore* out = resultLayer(("rnsPoiOut" + tag).c_str(), Geometries::GeometryType_LineString);
        RoadNetSimplify op;
        op.addRoadDataStore(roads);
        if (withPoints) {
            op.addPOIDataStore(first);
            op.addPOIDataStore(second);
            // Within 1 of the point lies only that dangle: the main road is 30 away and the other
            // dangle 500.
            op.setPOIBuffer(1);
        }
        RoadNetSimplifyPara* record = RoadNetSimplifyPara::create();
        record->setDangle(true);
        // Both dangles are 30 long and so fall under 50; only the point of interest can make a
        // difference between them.
        record->setDangleTolerance(50);
        op.addRoadNetSimplifyPara(record, true);
        op.buildRoadTopology();
        op.dealRoadNetSelection();
        RoadNetSimplify::StoreList results;
        results.push_back(out);
        ASSERT_TRUE(op.exportResultRoadData(results)) << LastError::text();
        const std::map<int, double> written = lengthByCode(out);
        EXPECT_EQ(written.count(2), 0u) << tag;
        EXPECT_EQ(written.count(3), withPoints ? 1u : 0u) << tag << ": the dangle to the point";
    }
}

// Simplify layer ids as many as the result stores map layer k to store k;
// with output all off only those layers are written.
TEST_F(RoadNetSimplifyTest, SimplifyLayerIdsMapOntoTheResultStoresInOrder)
{
    DataStore* a = layerOf("rnsMapA", Geometries::GeometryType_LineString,
                           std::vector<TopoOpsFeature>{{"LINESTRING(0 0,100 0)", 1}});
    // The codes 1 and 2 tell which source store a written line came from.
    DataStore* b = layerOf("rnsMapB", Geometries::GeometryType_LineString,
                           std::vector<TopoOpsFeature>{{"LINESTRING(0 50,100 50)", 2}});
    DataStore* out = resultLayer("rnsMapOut", Geometries::GeometryType_LineString);
    RoadNetSimplify op;
    op.addRoadDataStore(a);
    op.addRoadDataStore(b);
    // Store b was added second and is layer 1. One id and one result store match in number, so
    // layer 1 goes to store 0 and not to a store 1, which does not exist.
    op.setSimplifyLayerIDs(rnsIds({1}));
    op.setOutputAll(false);
    op.addRoadNetSimplifyPara(defaultRecord(), true);
    op.buildRoadTopology();
    op.dealRoadNetSelection();
    RoadNetSimplify::StoreList results;
    results.push_back(out);
    ASSERT_TRUE(op.exportResultRoadData(results)) << LastError::text();
    const std::map<int, double> written = lengthByCode(out);
    // One code in all shows that layer 0 was left out and not written along with layer 1.
    EXPECT_EQ(written.size(), 1u);
    EXPECT_EQ(written.count(2), 1u) << "layer 1 into store 0";
}

} // namespace
} // namespace CartoOperatorTests

namespace CartoOperatorTests {
namespace {

// Name fields without any record: the build reads no record that is not
// there and names the arcs; the selection without a record keeps them.
TEST_F(RoadNetSimplifyTest, NameFieldsWithoutARecordBuildTheTopology)
{
    DataStore* roads = layerOf("rnsNamed", Geometries::GeometryType_LineString, kRnsRoads);
    RoadNetSimplify op;
    op.addRoadDataStore(roads);
    op.addNameFields("NAME");
    op.addNameFields("");
    op.buildRoadTopology();
    ASSERT_NE(op.getTopology(), nullptr);
    EXPECT_GT(op.getTopology()->getTopoArcsSize(), 0u);
    // Counted after the build, so it also shows that the build adds no record of its own.
    EXPECT_EQ(op.getRoadNetSimplifyParaCount(), 0u);
}

} // namespace
} // namespace CartoOperatorTests
