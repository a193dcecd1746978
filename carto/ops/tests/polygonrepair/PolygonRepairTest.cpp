/*
 * Checks PolygonRepair and PolygonRepairNew on small shapes whose point counts can be followed by
 * hand. Both table tests build a source already read to its end, create an operator, apply the
 * settings of the case, write to an empty layer and compare the written shapes by code, parts,
 * points and holes. A further test covers the default limits and what a reset restores.
 */
#include "PolygonRepairTestSupport.h"

#include <CartoOps/polygonrepair/PolygonRepair.h>
#include <CartoOps/polygonrepair/PolygonRepairNew.h>

#include <Geometries/GeometryFactory.h>
#include <StoreCore/LastError.h>

#include <functional>

namespace PolygonRepairTests {
namespace {

using Vel::CartoKernel::PolygonRepair;
using Vel::CartoKernel::PolygonRepairNew;

// A 100 square with a spike out of its right side between (100 50) and
// (100 51): 8 points, area 10050.
const char* const kSpikeSquare = "POLYGON((0 0,100 0,100 50,200 50.5,100 51,100 100,0 100,0 0))";
// A 100 square with a hole of area 100.
const char* const kHoledSquare = "POLYGON((0 0,100 0,100 100,0 100,0 0),(20 20,20 30,30 30,30 20,20 20))";
// A triangle whose corners lie 0.1 apart.
const char* const kTinyTriangle = "POLYGON((500 0,500.1 0,500 0.1,500 0))";
// A self-crossing outline with a near point pair on its right side.
const char* const kBowtie = "POLYGON((0 0,100 100,100 50,100 50.5,100 0,0 100,0 0))";

class PolygonRepairTest : public PolygonSelectTest {
protected:
    // The source read to its end first: the repair starts from its start.
    DataStore* exhaustedLayer(const std::string& name, Geometries::GeometryType type,
        const std::vector<TopoOpsFeature>& features)
    {
        DataStore* store = referencedLayer(name.c_str(), type, features);
        // The store's read position is left at the end on purpose: an operator that went on from
        // there would write nothing and fail its case. Each feature read is handed to the caller
        // and has to be destroyed.
        if (store != nullptr)
            while (Feature* feature = store->GetNextFeature())
                Feature::DestroyFeature(feature);
        return store;
    }
};

TEST_F(PolygonRepairTest, RingsRepairedByTheLineRepairRules)
{
    struct Case {
        const char* name;
        std::vector<TopoOpsFeature> features;
        std::function<void(PolygonRepair&)> settings;
        std::vector<RepairShape> written;
        // Defaults to polygon, so only the line layer case has to name a type.
        Geometries::GeometryType type = Geometries::GeometryType_Polygon;
    };
    const std::string spikeAndHole = "MULTIPOLYGON(((0 0,100 0,100 50,200 50.5,100 51,100 100,0 100,0 0),"
                                     "(20 20,20 30,30 30,30 20,20 20)))";
    // Point counts include the closing point. The spike adds a triangle of 1 * 100 / 2 = 50 to the
    // square, hence 10050: a limit of 10050 leaves the 8 points alone, while 10049.5 lets the
    // repair remove the tip and leaves 7. The near pair (100 50) and (100 50.5) is 0.5 apart, so a
    // limit of 1 merges it and 7 points become 6.
    const std::vector<Case> cases{
        {"defaults: the spike goes, the near pair stays", {{kSpikeSquare, 1}}, [](PolygonRepair&) {}, {{1, 1, 7, 0}}},
        {"near points thinned at 1", {{"POLYGON((0 0,100 0,100 50,100 50.5,100 100,0 100,0 0))", 1}},
            [](PolygonRepair& r) { r.setNearPointDistanceLimit(1); }, {{1, 1, 6, 0}}},
        {"area exactly the polygon limit: unrepaired", {{kSpikeSquare, 1}},
            [](PolygonRepair& r) { r.setPolygonAreaLimit(10050); }, {{1, 1, 8, 0}}},
        {"area above the polygon limit: repaired", {{kSpikeSquare, 1}},
            [](PolygonRepair& r) { r.setPolygonAreaLimit(10049.5); }, {{1, 1, 7, 0}}},
        {"deal style 1: no ring repaired, no hole removed", {{spikeAndHole, 2}},
            [](PolygonRepair& r) {
                r.setDealStyle(1);
                // The hole has an area of exactly 100 and would go under this limit, so its
                // survival shows that deal style 1 also switches hole removal off. The 8 outer and
                // 5 hole points stay at 13; under style 0 the spike tip goes and 12 remain.
                r.setIslandAreaLimit(100);
            },
            {{2, 1, 13, 1}}},
        {"deal style 0 repairs as 2", {{spikeAndHole, 2}}, [](PolygonRepair& r) { r.setDealStyle(0); },
            {{2, 1, 12, 1}}},
        {"a hole of exactly the island limit goes", {{kHoledSquare, 3}},
            [](PolygonRepair& r) { r.setIslandAreaLimit(100); }, {{3, 1, 5, 0}}},
        {"island limit 0 removes no hole", {{kHoledSquare, 3}}, [](PolygonRepair&) {}, {{3, 1, 10, 1}}},
        {"a collapsing member drops out, a collapsing single polygon writes nothing",
            {{"MULTIPOLYGON(((0 0,100 0,100 100,0 100,0 0)),((500 0,500.1 0,500 0.1,500 0)))", 4},
                {kTinyTriangle, 5}},
            [](PolygonRepair& r) { r.setNearPointDistanceLimit(1); }, {{4, 1, 5, 0}}},
        {"a ring that stays self-crossing is written as read", {{kBowtie, 6}},
            [](PolygonRepair& r) { r.setNearPointDistanceLimit(1); }, {{6, 1, 7, 0}}},
        {"a line layer writes nothing", {{"LINESTRING(0 0,100 0,100 100)", 7}}, [](PolygonRepair&) {}, {},
            Geometries::GeometryType_LineString},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string suffix = std::to_string(run++);
        DataStore* source = exhaustedLayer("repairsource" + suffix, c.type, c.features);
        // The output is a polygon layer whatever the source type, so the line case has to come out
        // empty because of the operator.
        DataStore* output = emptyLayer(("repairoutput" + suffix).c_str(), Geometries::GeometryType_Polygon);
        PolygonRepair* repair = PolygonRepair::create();
        c.settings(*repair);
        repair->setSourcePolygonDataStore(source);
        repair->outPutToDstPolygonDataStore(output);
        EXPECT_EQ(repairShapesOf(output), c.written);
        PolygonRepair::destroy(repair);
        // The destroy call takes the pointer by reference and sets it to null, so the caller is
        // not left with a dangling one.
        EXPECT_EQ(repair, nullptr);
    }
}

TEST_F(PolygonRepairTest, LimitsForwardToTheRepairAndResetToTheirDefaults)
{
    PolygonRepair repair;
    EXPECT_EQ(repair.getVSunkunLimitAngle(), 3.141592653589793);
    EXPECT_EQ(repair.getSmoothLengthLimit(), 9999999999.0);
    // Four values are changed before the reset so that both groups can be told apart: those the
    // reset returns to their defaults and those it leaves as set.
    repair.setRatioRightAngle(0.4);
    repair.setNearPointDistanceLimit(3);
    repair.setDealStyle(1);
    repair.setIslandAreaLimit(7);
    EXPECT_EQ(repair.getRatioRightAngle(), 0.4);
    repair.reset();
    EXPECT_EQ(repair.getRatioRightAngle(), -1.0);
    EXPECT_EQ(repair.getNearPointDistanceLimit(), -1.0);
    // The reset covers the limits of the underlying ring repair only. Deal style and island limit
    // keep the values 1 and 7, so a caller that reuses the object has to set them again.
    EXPECT_EQ(repair.getDealStyle(), 1);
    EXPECT_EQ(repair.getIslandAreaLimit(), 7.0);
}

TEST_F(PolygonRepairTest, PartsRepairedByTheRightAngleRules)
{
    struct Case {
        const char* name;
        Geometries::GeometryType type;
        std::vector<TopoOpsFeature> features;
        std::function<void(PolygonRepairNew&)> settings;
        std::vector<RepairShape> written;
    };
    // A pentagon of area 50 to 60 the generic pass thins to nothing at a
    // redundancy tolerance of 1000.
    const std::string pentagon = "POLYGON((0 0,10 0,10 5,5 6,0 5,0 0))";
    // Shared by the two cases in which the simplification removes everything, to show that the
    // source form is then written instead.
    const auto thinToNothing = [](PolygonRepairNew& r) {
        r.setDealStyle(4);
        r.setRedundancyVertexTolerance(1000);
    };
    {
        // The settings do remove the ring and the lines.
        Vel::CartoKernel::RectPolygonSimplify probe;
        // These values must stay equal to those in thinToNothing. The probe proves that they
        // really delete the shapes; without it, the cases that keep the source form would also
        // pass if nothing had been simplified.
        probe.setDealStyle(4);
        probe.setRedundancyVertexTolerance(1000);
        for (const std::string& wkt : {pentagon, std::string("LINESTRING(0 0,1 0,2 0.1)")}) {
            std::unique_ptr<Geometries::Geometry, Geometries::GeometryDestroyer> shape(
                GeosBridge::GeometryAlgo::geometryFromWKT(wkt.c_str()));
            const auto* polygon = dynamic_cast<const Geometries::Polygon*>(shape.get());
            // The simplifier may delete the line and set the pointer to null, so it gets a clone
            // and not the ring that the polygon still owns.
            Geometries::LineString* line = polygon != nullptr
                ? polygon->getExteriorRing()->clone()
                : static_cast<Geometries::LineString*>(shape->clone());
            probe.processRectGeometry(line);
            EXPECT_EQ(line, nullptr) << wkt;
            // Frees the clone in case the expectation above failed and the line survived, since
            // the test goes on after it.
            Geometries::GeometryFactory::destoryGeometry(line);
        }
    }
    // The area limit acts differently on the two polygon types: the single pentagon, with 50 + 5 =
    // 55 under the limit of 1000, is written with its 6 points, while the multi-polygon member of
    // area exactly 1 is dropped at a limit of 1. When the simplification removes everything, the
    // two lines of 3 points come back as 2 parts with 6 points, and the pentagon again with 6.
    const std::vector<Case> cases{
        {"a single polygon at the area limit is written unchanged", Geometries::GeometryType_Polygon,
            {{pentagon, 1}}, [](PolygonRepairNew& r) { r.setPolygonAreaLimit(1000); }, {{1, 1, 6, 0}}},
        {"small members of a multi-polygon are left out", Geometries::GeometryType_MultiPolygon,
            {{"MULTIPOLYGON(((0 0,100 0,100 100,0 100,0 0)),((200 0,201 0,201 1,200 1,200 0)))", 2}},
            [](PolygonRepairNew& r) { r.setPolygonAreaLimit(1); }, {{2, 1, 5, 0}}},
        {"a hole of exactly the island limit goes", Geometries::GeometryType_Polygon, {{kHoledSquare, 3}},
            [](PolygonRepairNew& r) { r.setIslandAreaLimit(100); }, {{3, 1, 5, 0}}},
        {"island limit 0 keeps the hole", Geometries::GeometryType_Polygon, {{kHoledSquare, 3}},
            [](PolygonRepairNew&) {}, {{3, 1, 10, 1}}},
        {"lines all removed keep the source geometry", Geometries::GeometryType_MultiLineString,
            {{"MULTILINESTRING((0 0,1 0,2 0.1),(5 5,6 5,7 5.1))", 4}}, thinToNothing, {{4, 2, 6, 0}}},
        {"an exterior ring removed keeps its source form", Geometries::GeometryType_Polygon, {{pentagon, 5}},
            thinToNothing, {{5, 1, 6, 0}}},
        {"points write nothing", Geometries::GeometryType_Point, {{"POINT(1 1)", 6}}, [](PolygonRepairNew&) {}, {}},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string suffix = std::to_string(run++);
        DataStore* source = exhaustedLayer("rectsource" + suffix, c.type, c.features);
        // The output takes the type of the source here, because this operator writes lines as well
        // as polygons.
        DataStore* output = emptyLayer(("rectoutput" + suffix).c_str(), c.type);
        PolygonRepairNew* repair = PolygonRepairNew::create();
        c.settings(*repair);
        repair->setSourcePolygonDataStore(source);
        repair->outPutToDstDataStore(output);
        EXPECT_EQ(repairShapesOf(output), c.written);
        PolygonRepairNew::destroy(repair);
        EXPECT_EQ(repair, nullptr);
    }
}

} // namespace
} // namespace PolygonRepairTests
