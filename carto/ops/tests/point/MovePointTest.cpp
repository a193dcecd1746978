/*
 * Checks that MovePoint pushes points lying too near a reference line or outline out to the set
 * distance. Each case writes a point layer and a reference layer, runs exportResult into a result
 * layer of the points' schema, closes that layer and reads the shapefile back as text. A last test
 * leaves the result layer out and expects a refusal with a message.
 */
#include <CartoOps/point/MovePoint.h>

#include "PointOpsTestSupport.h"

#include <StoreCore/DataStore.h>
#include <StoreCore/LastError.h>

#include <string>
#include <vector>

using namespace CartoOpsTests;
using namespace Vel::CartoKernel;

namespace {

struct MovePointCase {
    const char* what;
    const char* point;
    Geometries::GeometryType referenceType;
    std::vector<const char*> references;
    // "name x y" of the written point.
    std::string expected;
};

class MovePointTest : public PointFolderTest {};

} // namespace

TEST_F(MovePointTest, PointsArePushedToTheDistance)
{
    using G = Geometries::GeometryType;
    const char* road = "LINESTRING (0 0, 100 0)";
    // The distance is 5 throughout. A push runs along the line from the nearest reference position
    // through the point, so 50 3 goes to 50 5, and 12 5, which is 2 right of the edge at x 10,
    // goes to 15 5. A point on the line has no such direction. Between two lines the one at y 0
    // asks for y 5 and the one at y 6 for y 1; the later wins, though it leaves the point 1 from
    // the first.
    const std::vector<MovePointCase> cases{
        {"3 from a line, pushed to 5 on the same side", "POINT (50 3)", G::GeometryType_LineString, {road}, "p 50 5"},
        {"below the line it stays below", "POINT (50 -3)", G::GeometryType_LineString, {road}, "p 50 -5"},
        {"no reference within the box: unmoved", "POINT (50 20)", G::GeometryType_LineString, {road}, "p 50 20"},
        {"exactly on the reference it stays", "POINT (50 0)", G::GeometryType_LineString, {road}, "p 50 0"},
        {"reference points move nothing", "POINT (50 3)", G::GeometryType_Point, {"POINT (50 1)"}, "p 50 3"},
        {"a polygon pushes from its outline", "POINT (12 5)", G::GeometryType_Polygon,
            {"POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))"}, "p 15 5"},
        {"between two lines the second push is the last", "POINT (50 2)", G::GeometryType_LineString,
            {road, "LINESTRING (0 6, 100 6)"}, "p 50 1"},
    };
    int index = 0;
    for (const MovePointCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string prefix = "move" + std::to_string(index++);
        StorePtr points = pointLayer(prefix + "pts", {{"p", c.point}});
        StorePtr references = wktLayer(prefix + "refs", c.referenceType, c.references);
        StorePtr result = resultLike(points.get(), prefix + "out");
        MovePoint* op = MovePoint::create();
        op->setPointDataStore(points.get());
        op->setRefDataStore(references.get());
        op->setDstDataStore(result.get());
        op->setDistance(5.0);
        EXPECT_TRUE(op->exportResult()) << StoreCore::LastError::text();
        MovePoint::destroy(op);
        EXPECT_EQ(nullptr, op);
        // Closes the result layer so that its contents are in the file before OGR opens it.
        result.reset();
        EXPECT_EQ(std::vector<std::string>{c.expected}, pointRead(prefix + "out.shp", {}, true));
    }
}

TEST_F(MovePointTest, AMissingResultLayerIsRefused)
{
    StorePtr points = pointLayer("pts", {{"p", "POINT (50 3)"}});
    StorePtr references = wktLayer("refs", Geometries::GeometryType_LineString, {"LINESTRING (0 0, 100 0)"});
    MovePoint op;
    op.setPointDataStore(points.get());
    op.setRefDataStore(references.get());
    op.setDstDataStore(nullptr);
    op.setDistance(5.0);
    EXPECT_FALSE(op.exportResult());
    EXPECT_NE(std::string::npos, StoreCore::LastError::text().find("result"));
}
