/*
 * Runs the SkeletonExtract functions on tiny layers whose results can be worked out by hand, then
 * reads the written shapefiles back. The path forms take file names and create the target
 * themselves, so the source layers are closed first; the form on open stores writes into a layer
 * the test has made. The failure tests also look at what is left behind: no target file after a
 * failed path form, but the lines of the successful groups in an open store.
 */
#include <CartoOps/geometry/SkeletonExtract.h>

#include "GeometryOpsTestSupport.h"

#include <StoreCore/LastError.h>

#include <set>
#include <string>
#include <vector>

using namespace CartoOpsTests;
using namespace Vel::CartoKernel;

namespace {

class SkeletonExtractTest : public LayerFolderTest {
protected:
    // Pairs of squares 2 apart, one pair per name, the pairs 20 apart: the
    // axial lines of one pair run through its own gap.
    void writePairs(const std::string& name, const std::vector<const char*>& names)
    {
        StorePtr pairs = namedLayer(name, Geometries::GeometryType_MultiPolygon);
        double y = 0;
        for (const char* value : names) {
            // With side 10 the squares span 0 to 10 and 12 to 22 in x, leaving the gap between 10
            // and 12. The y step of 30 is the side plus the 20 between pairs.
            add(pairs.get(), value, 0, multiPolygon({square(0, y, 10), square(12, y, 10)}));
            y += 30;
        }
    }
    // Drops repeats, as one run may give several lines of the same name; the tests ask which runs
    // gave lines, not how many.
    static std::set<std::string> distinct(const std::vector<std::string>& names)
    {
        return std::set<std::string>(names.begin(), names.end());
    }
};

} // namespace

TEST_F(SkeletonExtractTest, KeyPointsByPathMakeAPointLayer)
{
    {
        // The inner block closes the layer before the path form opens its file.
        StorePtr lines = namedLayer("lines", Geometries::GeometryType_LineString);
        add(lines.get(), "a", 0, line({{0, 0}, {4, 0}, {4, 3}}));
        add(lines.get(), "b", 0, line({{10, 10}, {10, 20}}));
    }
    const std::string target = path("keys.shp");
    ASSERT_TRUE(SkeletonExtract::extractPolylineKeyPoint(path("lines.shp").c_str(), {}, target.c_str(), 1))
        << StoreCore::LastError::text();
    const LayerRead read = readLayer(target);
    EXPECT_EQ(wkbPoint, read.type);
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), read.names);
    // The expected points are the last vertices: 0 0, 4 0, 4 3 gives 4 3, and the line from 10 10
    // ends at 10 20.
    EXPECT_EQ((std::vector<std::string>{"POINT 4 3", "POINT 10 20"}), layerSummaries(target));
}

TEST_F(SkeletonExtractTest, InteriorPointsByPathOfALineLayerFailAndLeaveNoTarget)
{
    {
        StorePtr lines = namedLayer("lines", Geometries::GeometryType_LineString);
        add(lines.get(), "a", 0, line({{0, 0}, {4, 0}, {4, 3}}));
    }
    const std::string target = path("points.shp");
    // The source opens but holds lines, which have no interior. The calls below fail earlier, on a
    // null source and an empty target name.
    EXPECT_FALSE(SkeletonExtract::extractPolyInteriorPoint(path("lines.shp").c_str(), {}, target.c_str()));
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_FALSE(SkeletonExtract::extractPolyInteriorPoint(nullptr, {}, target.c_str()));
    EXPECT_FALSE(SkeletonExtract::extractPolyInteriorPoint(path("lines.shp").c_str(), {}, ""));
}

TEST_F(SkeletonExtractTest, AxialLinesByFieldRunOncePerValue)
{
    struct Case {
        const char* what;
        const char* field;
        std::vector<const char*> values;
        bool succeeds;
        // The names the lines carry: each run's first feature.
        std::set<std::string> names;
    };
    // In the last case the first and third pair share the value a and form one run, so two names
    // remain. With a missing field the three pairs form one run under the first feature's name.
    const std::vector<Case> cases{
        {"every value distinct: a run per feature", "name", {"a", "b", "c"}, true, {"a", "b", "c"}},
        {"a missing field: one run over the layer", "missing", {"a", "b", "c"}, true, {"a"}},
        {"equal values share a run", "name", {"a", "b", "a"}, true, {"a", "b"}},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string source = "pairs" + std::to_string(index);
        writePairs(source, c.values);
        const std::string target = path("axial" + std::to_string(index) + ".shp");
        EXPECT_EQ(c.succeeds,
            SkeletonExtract::extractAxialSkeletonLines(path(source + ".shp").c_str(), c.field, target.c_str(), 0.0))
            << StoreCore::LastError::text();
        const LayerRead read = readLayer(target);
        EXPECT_EQ(wkbLineString, read.type);
        EXPECT_EQ(c.names, distinct(read.names));
        ++index;
    }
}

TEST_F(SkeletonExtractTest, AFailingGroupMakesTheFieldFormFalse)
{
    // "lone" is one square: its run has no gap and gives no line.
    {
        StorePtr pairs = namedLayer("pairs", Geometries::GeometryType_MultiPolygon);
        add(pairs.get(), "a", 0, multiPolygon({square(0, 0, 10), square(12, 0, 10)}));
        add(pairs.get(), "lone", 0, multiPolygon({square(0, 100, 10)}));
        // Placed after the failing group, so its lines show that the remaining groups still run.
        add(pairs.get(), "b", 0, multiPolygon({square(0, 200, 10), square(12, 200, 10)}));
    }
    StorePtr source = reopen("pairs.shp", false);
    SchemaPtr schema = layerTestSchema(Geometries::GeometryType_LineString);
    StorePtr target = createLayer("axial", schema.get());
    // The result is false although two groups succeed, and their lines stay in the caller's layer.
    EXPECT_FALSE(SkeletonExtract::extractAxialSkeletonLines(source.get(), "name", target.get(), 0.0));
    target.reset();
    EXPECT_EQ((std::set<std::string>{"a", "b"}), distinct(readLayer(path("axial.shp")).names));
    // Both stores are let go before the path form opens the same source.
    source.reset();

    const std::string byPath = path("axialpath.shp");
    EXPECT_FALSE(SkeletonExtract::extractAxialSkeletonLines(path("pairs.shp").c_str(), "name", byPath.c_str(), 0.0));
    // The path form made this file itself and removes it on failure, partial lines included.
    EXPECT_FALSE(std::filesystem::exists(byPath));
}
