/*
 * Checks the operator that gives points a vector to the nearest line within a distance. Each case
 * writes a point layer and a line layer, runs the operator into a result layer of the same schema
 * and compares the shapefile read back from disk. A point that gets no vector is still copied,
 * with its move fields empty. A second test covers layer lists that do not fit together, where
 * process() must fail and leave the result without features.
 */
#include <CartoOps/point/DataPointMoveVectorToLine.h>

#include "PointOpsTestSupport.h"

#include <StoreCore/DataStore.h>
#include <StoreCore/LastError.h>

#include <string>
#include <vector>

using namespace CartoOpsTests;
using namespace Vel::CartoKernel;

namespace {

struct MoveVectorCase {
    const char* what;
    PointRow point;
    // The location field names; the point's geometry is used unless both are given. In the
    // last-but-two case a lone XS of 50 is ignored and (5, 1) gives 0 -1.
    const char* xLocation;
    const char* yLocation;
    const char* xMove;
    // "name dx dy" as the result holds it.
    std::string expected;
    // The result has Double (16, 3) move fields already; added ones have
    // no decimals in a shapefile.
    bool moveFields = false;
};

class DataPointMoveVectorToLineTest : public PointFolderTest {};

} // namespace

// The vector is the nearest position on the line minus the point: (12, 1) is nearest to (10, 0),
// which gives -2 -1 with a length of about 2.24. The distance bound is inclusive, so 3 passes and
// 3.001 does not.
TEST_F(DataPointMoveVectorToLineTest, VectorsReachTheNearestLineWithinEpsilon)
{
    // One line from (0, 0) to (10, 0), epsilon 3.
    const std::vector<MoveVectorCase> cases{
        {"exactly at epsilon: a vector", {"exact", "POINT (5 3)"}, "", "", "dx", "exact 0 -3"},
        {"slightly farther: copied without", {"far", "POINT (5 3.001)"}, "", "", "dx", "far - -"},
        {"beyond the line's end the end is nearest", {"end", "POINT (12 1)"}, "", "", "dx", "end -2 -1"},
        {"location texts 12.5 and 0 are read as numbers", {"text", "POINT (50 50)", "12.5", "0"}, "XS", "YS", "dx",
            "text -2.5 0", true},
        {"a location text that is no number gives no vector", {"word", "POINT (5 1)", "east", "0"}, "XS", "YS",
            "dx", "word - -"},
        {"integer location fields give no vector", {"int", "POINT (5 1)", nullptr, nullptr, 11, 0}, "XI", "YI",
            "dx", "int - -"},
        {"only one location field: the geometry", {"one", "POINT (5 1)", "50", "50"}, "XS", "", "dx", "one 0 -1"},
        {"an empty X move field writes only dy", {"dy", "POINT (5 1)"}, "", "", "", "dy - -1"},
        {"a point without geometry is copied without", {"none", nullptr}, "", "", "dx", "none - -"},
    };
    int index = 0;
    for (const MoveVectorCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs its own file names, since the layers share one folder.
        const std::string prefix = "mv" + std::to_string(index++);
        StorePtr points = pointLayer(prefix + "pts", {c.point}, c.moveFields);
        StorePtr lines = wktLayer(prefix + "lines", Geometries::GeometryType_LineString, {"LINESTRING (0 0, 10 0)"});
        StorePtr result = resultLike(points.get(), prefix + "out");
        DataPointMoveVectorToLine* op = DataPointMoveVectorToLine::create();
        op->addPointDataStore(points.get());
        op->addLineDataStore(lines.get());
        op->addResPointDataStore(result.get());
        op->setMoveDisEpsilon(3.0);
        op->setXMoveField(c.xMove);
        op->setYMoveField("dy");
        op->setXLocationField(c.xLocation);
        op->setYLocationField(c.yLocation);
        EXPECT_TRUE(op->process()) << StoreCore::LastError::text();
        // The operator may hold a different store from the one it was given, so the pointer is
        // fetched before destroy() takes the operator away.
        StoreCore::DataStore* written = op->getResPointDataStores()[0];
        DataPointMoveVectorToLine::destroy(op);
        EXPECT_EQ(nullptr, op);
        if (written != result.get()) {
            // release() drops the old pointer without freeing it; the test then owns the store the
            // operator ended up with.
            result.release();
            result.reset(written);
        }
        // The store has to be given up before the shapefile is read back by name.
        result.reset();
        EXPECT_EQ(std::vector<std::string>{c.expected}, pointRead(prefix + "out.shp", {"dx", "dy"}, false));
    }
}

// Two point layers stand against one line layer and one result layer. The point (5, 1) lies within
// 3 of the line, so an empty result comes from the refusal and not from the distance.
TEST_F(DataPointMoveVectorToLineTest, MismatchedLayerListsWriteNothing)
{
    StorePtr first = pointLayer("first", {{"a", "POINT (5 1)"}});
    StorePtr second = pointLayer("second", {{"b", "POINT (5 1)"}});
    StorePtr lines = wktLayer("lines", Geometries::GeometryType_LineString, {"LINESTRING (0 0, 10 0)"});
    StorePtr result = resultLike(first.get(), "out");
    DataPointMoveVectorToLine op;
    op.addPointDataStore(first.get());
    op.addPointDataStore(second.get());
    op.addLineDataStore(lines.get());
    op.addResPointDataStore(result.get());
    op.setMoveDisEpsilon(3.0);
    op.setYMoveField("dy");
    EXPECT_FALSE(op.process());
    DataPointMoveVectorToLine noLines;
    noLines.addPointDataStore(first.get());
    // Shares the result layer with the first operator, so the one read at the end covers both
    // refusals.
    noLines.addResPointDataStore(result.get());
    EXPECT_FALSE(noLines.process());
    result.reset();
    EXPECT_TRUE(pointRead("out.shp", {}, false).empty());
}
