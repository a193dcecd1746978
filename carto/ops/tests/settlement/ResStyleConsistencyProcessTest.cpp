/*
 * Runs ResStyleConsistencyProcess over small scenes of rectangles and compares the codes it writes
 * with tables of expected ones. The fixture's run builds four input layers from a scene, hands
 * them and three result stores to the operator, and reads the results back into plain vectors.
 * Codes count from 1 within the residential, line and point layers, so a code in a result leads
 * back to its scene entry. The line store has to be released before its shapefile is read by path.
 * A second test leaves layers unset and expects a refusal with an empty result.
 */
#include "../building/BuildingLayerSupport.h"

#include <CartoOps/settlement/ResStyleConsistencyProcess.h>

#include <StoreCore/LastError.h>
#include <StoreCore/Notes.h>

#include <cmath>

namespace CartoOpsTests {
namespace {

using Vel::CartoKernel::ResStyleConsistencyProcess;

typedef std::vector<std::pair<double, double>> ResStylePoints;

// A residential scene: residential rectangles (x0, y0, x1, y1) with codes
// 1, 2, ..., related rectangles, residential lines and points (codes 1, 2,
// ... each).
struct ResStyleScene {
    // An entry must hold four values: run reads r[0] to r[3] without checking the size.
    std::vector<std::vector<double>> residential;
    std::vector<std::vector<double>> related;
    std::vector<ResStylePoints> lines;
    ResStylePoints points;
};

// What came out: the codes of the polygons, lines and points written, and
// the axis lines (with the code they carry) before the copied lines.
struct ResStyleWritten {
    std::vector<double> polygons;
    std::vector<ReadLine> lines;
    std::vector<double> points;
};

class ResStyleConsistencyTest : public BuildingLayerTest {
protected:
    ResStyleWritten run(const ResStyleScene& scene)
    {
        std::vector<BuildingRow> rows;
        for (std::size_t i = 0; i < scene.residential.size(); ++i) {
            const std::vector<double>& r = scene.residential[i];
            rows.push_back({double(i + 1), 0, 0, rectangle(r[0], r[1], r[2], r[3])});
        }
        StorePtr residential = buildings("residential", rows);
        StorePtr related = layer("related", Geometries::GeometryType_Polygon);
        for (const std::vector<double>& r : scene.related)
            addFeature(related.get(), {0}, rectangle(r[0], r[1], r[2], r[3]));
        related->ResetReading();
        // The line layer holds "code" second: values go by name.
        SchemaPtr lineSchema = doubleSchema({"floors", "code"}, Geometries::GeometryType_LineString);
        StorePtr lines = createLayer("lines", lineSchema.get());
        for (std::size_t i = 0; i < scene.lines.size(); ++i)
            addFeature(lines.get(), {0, double(i + 1)}, line(scene.lines[i]));
        lines->ResetReading();
        StorePtr points = layer("points", Geometries::GeometryType_Point);
        for (std::size_t i = 0; i < scene.points.size(); ++i)
            addFeature(points.get(), {double(i + 1)},
                Geometries::GeometryFactory::createPoint(scene.points[i].first, scene.points[i].second));
        points->ResetReading();
        StorePtr outPolygons = resultLike(residential.get(), "outPolygons");
        StorePtr outLines = resultLike(lines.get(), "outLines");
        StorePtr outPoints = resultLike(points.get(), "outPoints");
        ResStyleConsistencyProcess* op = ResStyleConsistencyProcess::create();
        op->setResALayer(residential.get());
        op->setResLLayer(lines.get());
        op->setResPLayer(points.get());
        op->setRelatePolygonLayer(related.get());
        op->setResPolygonLayer(outPolygons.get());
        op->setResLineLayer(outLines.get());
        op->setResPointLayer(outPoints.get());
        // Cleared just before the call, so the notes the test looks for afterwards come from this
        // run and not from an earlier case.
        Vel::StoreCore::Notes::clear();
        EXPECT_TRUE(op->process()) << Vel::StoreCore::LastError::text();
        ResStyleConsistencyProcess::destroy(op);
        EXPECT_EQ(op, nullptr);
        ResStyleWritten written;
        written.polygons = codes(finish(outPolygons, "outPolygons"));
        // Released first because readLines opens the shapefile by its path, and what the store
        // still holds has to be on disk by then.
        outLines.reset();
        written.lines = readLines(path("outLines.shp"), "code");
        written.points = codes(finish(outPoints, "outPoints"));
        return written;
    }
};

// The codes of the written lines, axis lines first.
std::vector<double> resStyleLineCodes(const ResStyleWritten& written)
{
    // readLines was asked for the "code" field, and ReadLine hands the value of that field back in
    // height.
    std::vector<double> values;
    for (const ReadLine& line : written.lines)
        values.push_back(line.height);
    return values;
}

TEST_F(ResStyleConsistencyTest, AxesThroughRelatedPolygonsMergeAndDropWhatTheyHold)
{
    struct Case {
        const char* name;
        ResStyleScene scene;
        std::vector<double> polygons;
        std::vector<double> lines;  // axis lines by their carrier's code, then the lines copied
        std::vector<double> points;
        // How many of the leading entries in lines are axis lines; just these are tested for lying
        // on y = 10.
        std::size_t axisLines;
    };
    const std::vector<double> r1 = {0, 0, 100, 20};
    const std::vector<double> nearEast = {105, 0, 150, 20};
    const std::vector<double> farEast = {200, 0, 260, 20};
    // Starts at (120, 2) and ends near (124.5, 9.8), so it lies wholly inside nearEast. Its
    // direction is 60 degrees off the long side of r1, and nearEast is then not taken: polygon,
    // line and point are all copied.
    const ResStylePoints sixty = {{120, 2}, {120 + 9 * std::cos(M_PI / 3), 2 + 9 * std::sin(M_PI / 3)}};
    // Rises 1 over a length of 145, about 0.4 degrees, and so counts as parallel. It starts in
    // nearEast and ends in farEast, which begins 100 beyond r1; that is how farEast joins the
    // merge. Its own code 1 and the points in both rectangles are then missing from the results.
    const ResStylePoints along = {{110, 10}, {255, 11}};
    const Case cases[] = {
        {"nothing in reach: copied", {{r1}, {{500, 500, 600, 520}}, {}, {}}, {1}, {}, {}, 0},
        {"only a line at 60 degrees: no candidate", {{r1}, {nearEast}, {sixty}, {{130, 10}}}, {1}, {1}, {1}, 0},
        {"a parallel line brings in what it crosses; the merge falls apart",
            {{r1}, {nearEast, farEast}, {along, {{0, 50}, {50, 60}}}, {{130, 10}, {230, 10}, {50, 10}}}, {}, {1, 1, 2},
            {3}, 2},
        {"a shared related polygon groups two under the smaller FID, the larger carries",
            {{r1, {155, 0, 300, 20}}, {nearEast}, {}, {}}, {}, {2}, {}, 1},
        {"no related polygons at all: everything copied", {{r1}, {}, {{{0, 50}, {50, 60}}}, {{50, 10}}}, {1}, {1},
            {1}, 0},
    };
    for (const Case& c : cases) {
        const ResStyleWritten written = run(c.scene);
        EXPECT_EQ(written.polygons, c.polygons) << c.name;
        EXPECT_EQ(resStyleLineCodes(written), c.lines) << c.name;
        EXPECT_EQ(written.points, c.points) << c.name;
        // The second bound keeps the index valid when too few lines were written; the code
        // comparison above has reported that already and does not stop the test.
        for (std::size_t i = 0; i < c.axisLines && i < written.lines.size(); ++i) {
            // Axis lines run along y = 10, the middle of every box.
            ASSERT_EQ(written.lines[i].points.size(), 2u) << c.name;
            EXPECT_NEAR(written.lines[i].points[0].second, 10.0, 1e-6) << c.name;
            EXPECT_NEAR(written.lines[i].points[1].second, 10.0, 1e-6) << c.name;
        }
        EXPECT_FALSE(Vel::StoreCore::Notes::lines().empty()) << c.name;
        // The next case creates layers under the same names, so the shapefiles of this one must
        // go. The stores were locals of run and are closed by now.
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directory(m_folder);
    }
}

TEST_F(ResStyleConsistencyTest, MissingLayersAreRefusedBeforeAnythingIsWritten)
{
    StorePtr residential = buildings("residential", {{1, 0, 0, rectangle(0, 0, 100, 20)}});
    StorePtr outPolygons = resultLike(residential.get(), "outPolygons");
    // Gets three of the seven stores that run sets; the line and point inputs and their results
    // stay unset. The polygon result, although given, must stay empty.
    ResStyleConsistencyProcess op;
    op.setResALayer(residential.get());
    op.setRelatePolygonLayer(residential.get());
    op.setResPolygonLayer(outPolygons.get());
    Vel::StoreCore::LastError::clear();
    EXPECT_FALSE(op.process());
    EXPECT_TRUE(Vel::StoreCore::LastError::has());
    EXPECT_TRUE(finish(outPolygons, "outPolygons").empty());
}

} // namespace
} // namespace CartoOpsTests
