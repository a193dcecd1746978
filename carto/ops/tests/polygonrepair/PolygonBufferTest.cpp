/*
 * Runs PolygonBuffer over a table of small WKT shapes and compares the areas of the features it
 * writes with areas worked out by hand. Each case fills a source layer and an empty destination of
 * its own, sets join style and width, runs the buffer and reads the destination back. A last
 * buffer without any stores checks the failing answer.
 */
#include "../attribute/AttributeTestSupport.h"

#include <CartoOps/polygonrepair/PolygonBuffer.h>

#include <cmath>

namespace AttributeTests {
namespace {

using Vel::CartoKernel::PolygonBuffer;

class PolygonBufferTest : public AttributeTest {};

TEST_F(PolygonBufferTest, PolygonsBufferedOneFeatureAPolygon)
{
    const std::string square = boxWkt(0, 0, 10, 10);
    struct Case {
        const char* name;
        std::vector<std::string> sources;
        int join;
        double width;
        std::vector<double> areas;  // of the written features, sorted
        double tolerance;
    };
    // A round corner of radius 1 in 16 segments a quadrant.
    const double roundCorners = 100.0 + 40.0 + 4 * 16 * 0.5 * std::sin(M_PI / 32.0);
    // The areas follow from the square of side 10: a mitred width of 1 gives 12 by 12 = 144, and
    // -1 gives 8 by 8 = 64. Round corners give 100 + 40 for the sides + 64 thin triangles of 0.5 *
    // sin(pi/32), about 143.137, a little less than true quarter circles would give.
    const std::vector<Case> cases{
        {"width 0 writes each polygon unchanged", {square, boxWkt(20, 0, 22, 3)}, 1, 0.0, {6.0, 100.0}, 0.0},
        {"join 2: mitred corners on a square", {square}, 2, 1.0, {144.0}, 1e-9},
        {"join 1: round corners", {square}, 1, 1.0, {roundCorners}, 1e-6},
        {"a negative width shrinks", {square}, 2, -1.0, {64.0}, 1e-9},
        {"a shrink that leaves nothing writes nothing", {boxWkt(0, 0, 1, 1)}, 2, -1.0, {}, 0.0},
        {"a multipolygon of three members writes three features",
            {"MULTIPOLYGON(((0 0,1 0,1 1,0 1,0 0)),((5 0,7 0,7 1,5 1,5 0)),((10 0,13 0,13 1,10 1,10 0)))"}, 2, 0.0,
            {1.0, 2.0, 3.0}, 0.0},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string suffix = std::to_string(run++);
        // Each source row carries the code 7, so a written code of 0 shows that the attribute
        // stayed behind.
        std::vector<TopoOpsFeature> rows;
        for (const std::string& wkt : c.sources)
            rows.push_back({wkt, 7});
        DataStore* sources = referencedLayer(("sources" + suffix).c_str(),
            c.sources[0][0] == 'M' ? Geometries::GeometryType_MultiPolygon : Geometries::GeometryType_Polygon, rows);
        DataStore* buffered = emptyLayer(("buffered" + suffix).c_str(), Geometries::GeometryType_Polygon);
        PolygonBuffer buffer;
        buffer.setSrcDataStore(sources);
        buffer.setDstDataStore(buffered);
        // A null source must not replace the one set before: the run below still has to read the
        // first store.
        buffer.setSrcDataStore(nullptr);
        buffer.setJoinStyle(c.join);
        buffer.setLimitWidth(c.width);
        ASSERT_TRUE(buffer.executePolygonBuffer()) << LastError::text();
        const std::vector<WrittenFeature> written = writtenOf(buffered);
        std::vector<double> areas;
        for (const WrittenFeature& entry : written) {
            areas.push_back(entry.area);
            EXPECT_EQ(entry.code, 0) << "no attribute of the source is copied";
        }
        // The expected areas are listed in ascending order, so the order of writing does not
        // matter.
        std::sort(areas.begin(), areas.end());
        ASSERT_EQ(areas.size(), c.areas.size());
        for (std::size_t i = 0; i < areas.size(); ++i)
            EXPECT_NEAR(areas[i], c.areas[i], c.tolerance) << i;
        // Only the case with two sources can be compared as text; the multipolygon also has width
        // 0, but its one source becomes three features.
        if (c.width == 0.0 && c.sources.size() == 2) {
            EXPECT_EQ(wktsOf(buffered), normalised(c.sources));
        }
    }
    PolygonBuffer unset;
    EXPECT_FALSE(unset.executePolygonBuffer());
}

} // namespace
} // namespace AttributeTests
