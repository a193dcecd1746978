/*
 * Checks the two working modes of PolygonHoleFiller on land polygons with holes of known area.
 * Mode 1 copies the land and fills holes that are small enough and free of check features; mode 2
 * leaves the land alone and writes the check features found in its holes. Both tests share the
 * same land outline and build a new filler and new outputs for each case, while the source layers
 * are reused.
 */
#include "PolygonRepairTestSupport.h"

#include <CartoOps/polygonrepair/PolygonHoleFiller.h>

#include <StoreCore/LastError.h>

#include <functional>

namespace PolygonRepairTests {
namespace {

using Vel::CartoKernel::PolygonHoleFiller;

// A 100 square with four holes: A (10..20, area 100), B (40..50, area 100),
// D (60..68 by 10..18, area 64) and C (70..85 by 60..75, area 225).
const char* const kHoleFillerLand =
    "POLYGON((0 0,100 0,100 100,0 100,0 0),(10 10,20 10,20 20,10 20,10 10),(40 40,50 40,50 50,40 50,40 40),"
    "(60 10,68 10,68 18,60 18,60 10),(70 60,85 60,85 75,70 75,70 60))";
// A second land layer with a hole where A is.
const char* const kHoleFillerLandAroundA = "POLYGON((0 0,30 0,30 30,0 30,0 0),(10 10,20 10,20 20,10 20,10 10))";

class PolygonHoleFillerTest : public PolygonSelectTest {};

TEST_F(PolygonHoleFillerTest, SmallEmptyHolesFilled)
{
    DataStore* land = referencedLayer("fillland", Geometries::GeometryType_Polygon, {{kHoleFillerLand, 1}});
    // A box touching B from outside and a point in D.
    DataStore* checks = referencedLayer("fillchecks", Geometries::GeometryType_Polygon,
        {{boxWkt(50, 40, 55, 45), 21}, {boxWkt(63, 13, 65, 15), 22}});
    struct Case {
        const char* name;
        double epsilon;
        bool withChecks;
        bool succeeds;
        // A shape lists the code, the number of parts, the points with closing points, and the
        // holes. The land has 5 outer points and 4 holes of 5, so 25 points and 4 holes; filling A
        // leaves 20 and 3.
        std::vector<RepairShape> written;
    };
    // At epsilon 100, A and B both have exactly the limiting area, but the check box shares the
    // edge x = 50 with B, and touching is enough to keep a hole. D has only 64 but contains the
    // other check box; C has 225 and is too large.
    const std::vector<Case> cases{
        {"epsilon 0 copies unchanged", 0, true, true, {{1, 1, 25, 4}}},
        {"A filled at exactly the epsilon, B touched, D occupied and C larger stay", 100, true, true,
            {{1, 1, 20, 3}}},
        {"without a check layer the call fails", 100, false, false, {}},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DataStore* output = emptyLayer(("filloutput" + std::to_string(run++)).c_str(), Geometries::GeometryType_Polygon);
        PolygonHoleFiller filler;
        filler.addSrsDataStores(land);
        if (c.withChecks)
            filler.addCheckDataStores(checks);
        filler.addDstDataStores(output);
        filler.setHoleAreaEpsilon(c.epsilon);
        filler.setProcessMode(1);
        // The error state outlives a call, so it is cleared to let the check after the run speak
        // for this case alone.
        StoreCore::LastError::clear();
        EXPECT_EQ(filler.process(), c.succeeds);
        EXPECT_EQ(StoreCore::LastError::has(), !c.succeeds);
        EXPECT_EQ(repairShapesOf(output), c.written);
    }
}

TEST_F(PolygonHoleFillerTest, HoleContentsSelected)
{
    DataStore* land = referencedLayer("selectland", Geometries::GeometryType_Polygon, {{kHoleFillerLand, 1}});
    DataStore* landAroundA =
        referencedLayer("selectlanda", Geometries::GeometryType_Polygon, {{kHoleFillerLandAroundA, 2}});
    // One point in each of A, D and C; a line through A and C, one far off.
    DataStore* points = referencedLayer("selectpoints", Geometries::GeometryType_Point,
        {{"POINT(15 15)", 11}, {"POINT(64 14)", 12}, {"POINT(77 67)", 13}});
    DataStore* lines = referencedLayer("selectlines", Geometries::GeometryType_LineString,
        {{"LINESTRING(12 12,80 70)", 31}, {"LINESTRING(150 150,160 160)", 32}});
    struct Case {
        const char* name;
        std::function<void(PolygonHoleFiller&)> settings;
        bool succeeds;
        std::vector<int> pointCodes;
        std::vector<int> lineCodes;
    };
    const std::vector<Case> cases{
        {"holes of at least the epsilon, each feature once", [](PolygonHoleFiller& f) { f.setHoleAreaEpsilon(100); },
            true, {11, 13}, {31}},
        {"epsilon 0 takes every hole", [](PolygonHoleFiller&) {}, true, {11, 12, 13}, {31}},
        {"association type 2: points inside, the line by its middle in B",
            [](PolygonHoleFiller& f) { f.setAssociationType(2); }, true, {11, 12, 13}, {31}},
        {"association type 7 selects none", [](PolygonHoleFiller& f) { f.setAssociationType(7); }, true, {}, {}},
        {"mode 3 fails", [](PolygonHoleFiller& f) { f.setProcessMode(3); }, false, {}, {}},
        {"the unset mode fails", [](PolygonHoleFiller& f) { f = PolygonHoleFiller(); }, false, {}, {}},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string suffix = std::to_string(run++);
        DataStore* pointOutput = emptyLayer(("selectpointout" + suffix).c_str(), Geometries::GeometryType_Point);
        DataStore* lineOutput = emptyLayer(("selectlineout" + suffix).c_str(), Geometries::GeometryType_LineString);
        PolygonHoleFiller filler;
        filler.setProcessMode(2);
        filler.setAssociationType(1);
        // The case settings come after the common mode and type so that they can override them.
        // They must also come before the stores: the last case assigns a fresh filler, which would
        // drop stores added earlier.
        c.settings(filler);
        PolygonHoleFiller::StoreList sources;
        sources.push_back(land);
        sources.push_back(landAroundA);
        PolygonHoleFiller::StoreList checks;
        checks.push_back(points);
        checks.push_back(lines);
        filler.setSrsDataStores(sources);
        filler.setCheckDataStores(checks);
        // Outputs are added in the order of the check layers, points first and lines second, so
        // each output receives features of its own geometry type.
        filler.addDstDataStores(pointOutput);
        filler.addDstDataStores(lineOutput);
        EXPECT_EQ(filler.process(), c.succeeds);
        EXPECT_EQ(codesOf(pointOutput), c.pointCodes);
        EXPECT_EQ(codesOf(lineOutput), c.lineCodes);
    }
}

} // namespace
} // namespace PolygonRepairTests
