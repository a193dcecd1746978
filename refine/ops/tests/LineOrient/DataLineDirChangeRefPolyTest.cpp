/*
 * Runs DataLineDirChangeRefPoly on small layers and compares the vertex order of the written lines
 * with that of the source. Line and polygon layers are paired by the order they are added, and
 * each pair writes to a result layer. The mode picks the method: 1 follows the polygon's ring, 2
 * puts the polygon on the line's left, 3 gives the same lines as 1 here, and 0 makes process fail.
 * The buffer distance sets how far from a polygon a line is still reached. Results are looked up
 * by line code, which counts up from a start value in each layer.
 */
#include "LineOrientTestSupport.h"

#include <RefineOps/LineOrient/DataLineDirChangeRefPoly.h>

#include <StoreCore/LastError.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace LineOrientTestSupport;
using Vel::RefineOps::DataLineDirChangeRefPoly;
using Vel::StoreCore::LastError;

// Written counter-clockwise here, but the stored ring runs the other way, which the ring method's
// expected result depends on.
const char* const kDirPolySquare = "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))";
// The same square moved 100 along x, leaving a gap of 90 between the two.
const char* const kDirPolyFarSquare = "POLYGON ((100 0, 110 0, 110 10, 100 10, 100 0))";

class DataLineDirChangeRefPolyTest : public RefineOpsFolderTest {
public:
    DataLineDirChangeRefPolyTest() : RefineOpsFolderTest("refineops-dirrefpoly") {}

    // Every ring becomes a feature of its own, with the layer name as its NAME value.
    DataStore* polygons(const std::string& name, const std::vector<std::string>& rings)
    {
        std::vector<TextRow> rows;
        for (const std::string& ring : rings)
            rows.push_back({ring, {name}});
        return textLayer(name, Vel::Geometries::GeometryType_Polygon, {"NAME"}, rows);
    }

    // One run of the lines against the polygons into a new result layer.
    DataStore* run(DataStore* lines, DataStore* polygonLayer, unsigned char mode, double buffer,
                   const std::string& name)
    {
        DataStore* result = emptyLike(lines, m_data + "/" + name + ".shp");
        DataLineDirChangeRefPoly* op = DataLineDirChangeRefPoly::create();
        op->addLineDataStore(lines);
        op->addPolygonDataStore(polygonLayer);
        op->addOutputDataStore(result);
        op->setProcessMode(mode);
        op->setBufferDistance(buffer);
        EXPECT_TRUE(op->process()) << LastError::text();
        DataLineDirChangeRefPoly::destroy(op);
        EXPECT_EQ(op, nullptr);
        // Index updating must be on for the result layer when the run is over.
        EXPECT_TRUE(result->GetUpdateSpatialIndex());
        return result;
    }
};

TEST_F(DataLineDirChangeRefPolyTest, TheInnerPointMethodPutsThePolygonOnTheLeftOfEveryLineItReaches)
{
    struct Case {
        const char* name;
        std::string line;
        double buffer;
        bool reversedAfter;
    };
    // Along the bottom edge, a line from x 2 to 8 has the square above it on its left and stays;
    // from 8 to 2 the square is on its right and the line is turned. The lines at y = -2 are 2
    // away, outside a buffer of 0 but within 5. The line at x 52 to 58 is 42 away, so even a
    // buffer of 5 misses it.
    const std::vector<Case> cases = {
        {"inner point on the left stays", "LINESTRING (2 0, 5 1, 8 0)", 0, false},
        {"inner point on the right is reversed", "LINESTRING (8 0, 5 1, 2 0)", 0, true},
        {"a two-vertex line is judged on its one segment", "LINESTRING (8 0, 2 0)", 0, true},
        {"a line inside the polygon meets it with buffer 0", "LINESTRING (8 2, 2 2)", 0, true},
        {"a line 2 off the polygon is not reached with buffer 0", "LINESTRING (8 -2, 2 -2)", 0, false},
        {"the same line is reached through a buffer of 5", "LINESTRING (8 -2, 5 -3, 2 -2)", 5, true},
        {"a line near no polygon is copied as it is", "LINESTRING (58 0, 52 0)", 5, false},
    };
    for (std::size_t k = 0; k < cases.size(); ++k) {
        const Case& c = cases[k];
        SCOPED_TRACE(c.name);
        DataStore* lines = lineLayer("l" + std::to_string(k), {c.line});
        DataStore* result = run(lines, polygons("p" + std::to_string(k), {kDirPolySquare}), 2, c.buffer,
                                "r" + std::to_string(k));
        // A map keeps one entry per code, so this can't show a line written twice; the tests that
        // use countsByCode cover that.
        const std::map<int, Vertices> written = linesByCode(result);
        ASSERT_EQ(written.size(), 1u);
        const Vertices source = verticesOf(c.line);
        // Direction is the vertex order, so a turned line must hold exactly the source vertices
        // backwards.
        EXPECT_EQ(written.at(0), c.reversedAfter ? reversed(source) : source);
    }
}

TEST_F(DataLineDirChangeRefPolyTest, TheRingMethodFollowsTheStoredRingAndModeThreeRunsItAlone)
{
    DataStore* square = polygons("square", {kDirPolySquare});
    // Along the bottom edge: the inner point is on its left either way
    // round, so only the ring method can turn the two differently.
    const std::vector<std::string> edges = {"LINESTRING (2 0, 8 0)", "LINESTRING (8 0, 2 0)"};
    std::map<unsigned char, std::map<int, Vertices>> byMode;
    for (unsigned char mode : {1, 2, 3}) {
        DataStore* lines = lineLayer("edges" + std::to_string(mode), edges);
        byMode[mode] = linesByCode(run(lines, square, mode, 0, "edges-r" + std::to_string(mode)));
    }
    // Both edges run the same way round the ring after the ring method.
    ASSERT_EQ(byMode[1].size(), 2u);
    // The inputs run in opposite directions, so equal results mean that exactly one of them was
    // turned.
    EXPECT_EQ(byMode[1][0], byMode[1][1]);
    EXPECT_EQ(byMode[3], byMode[1]);
    // Shapefiles store outer rings clockwise: against the inner point rule.
    EXPECT_EQ(byMode[1][0], verticesOf(edges[1]));
    // The inner point method leaves the edge that has the square on its left.
    EXPECT_EQ(byMode[2][0], verticesOf(edges[0]));
    // Edge 1 runs from x 8 to 2 with the square on its right, so it is turned and ends up equal to
    // edge 0.
    EXPECT_EQ(byMode[2][1], verticesOf(edges[0]));
}

TEST_F(DataLineDirChangeRefPolyTest, ALineReachedByTwoPolygonsIsWrittenOnceAndTheRestOnce)
{
    // Line 0 crosses both squares; line 1 is near neither.
    DataStore* lines = lineLayer("lines", {"LINESTRING (105 5, 5 5)", "LINESTRING (50 50, 60 60)"});
    DataStore* twoSquares = polygons("squares", {kDirPolySquare, kDirPolyFarSquare});
    for (unsigned char mode : {1, 2}) {
        SCOPED_TRACE(static_cast<int>(mode));
        DataStore* result = run(lines, twoSquares, mode, 1, "once" + std::to_string(mode));
        EXPECT_EQ(countsByCode(result), (std::map<int, int>{{0, 1}, {1, 1}}));
    }
}

TEST_F(DataLineDirChangeRefPolyTest, LayerListsThatDoNotPairAreRefusedAndModeZeroRunsNothing)
{
    DataStore* lines = lineLayer("lines", {"LINESTRING (2 0, 8 0)"});
    DataStore* square = polygons("square", {kDirPolySquare});
    DataStore* result = emptyLike(lines, m_data + "/refused.shp");
    DataLineDirChangeRefPoly* op = DataLineDirChangeRefPoly::create();
    op->addLineDataStore(lines);
    // Two line layers against one polygon layer; adding the same layer again is enough to break
    // the pairing.
    op->addLineDataStore(lines);
    op->addPolygonDataStore(square);
    op->addOutputDataStore(result);
    EXPECT_FALSE(op->process());
    EXPECT_NE(LastError::text().find("polygon layers"), std::string::npos) << LastError::text();
    op->reset();
    // One layer of each kind now, so the lists pair and mode 0 is what makes the second run fail.
    op->addLineDataStore(lines);
    op->addPolygonDataStore(square);
    op->addOutputDataStore(result);
    op->setProcessMode(0);
    EXPECT_FALSE(op->process());
    DataLineDirChangeRefPoly::destroy(op);
    // Neither failed run may have left a line in the result layer.
    EXPECT_TRUE(contentOf(result).geometries.empty());
}

TEST_F(DataLineDirChangeRefPolyTest, AResultLayerThatRefusesLinesFailsTheRun)
{
    DataStore* lines = lineLayer("lines", {"LINESTRING (8 0, 5 1, 2 0)", "LINESTRING (50 50, 60 60)"});
    polygons("square", {kDirPolySquare});
    ASSERT_NE(emptyLike(lines, m_data + "/readonly.shp"), nullptr);
    // The layers are opened again by path below, so the earlier handles are released first and
    // must not be used afterwards.
    releaseAll();
    // One line lies on the square and one far from it, and under both methods a failed write has
    // to reach the caller.
    for (unsigned char mode : {1, 2}) {
        SCOPED_TRACE(static_cast<int>(mode));
        DataLineDirChangeRefPoly* op = DataLineDirChangeRefPoly::create();
        op->addLineDataStore(openShapefile(m_data + "/lines.shp"));
        op->addPolygonDataStore(openShapefile(m_data + "/square.shp"));
        op->addOutputDataStore(openShapefile(m_data + "/readonly.shp", false));
        op->setProcessMode(mode);
        EXPECT_FALSE(op->process());
        // The message has to name the layer that refused.
        EXPECT_NE(LastError::text().find("readonly"), std::string::npos) << LastError::text();
        DataLineDirChangeRefPoly::destroy(op);
    }
}

TEST_F(DataLineDirChangeRefPolyTest, ThreePairsIntoTwoResultsShareTheLastResult)
{
    DataStore* square = polygons("square", {kDirPolySquare});
    std::vector<DataStore*> lineLayers;
    // Codes start at 0, 10 and 20, so a code in a result tells which layer its line came from.
    for (int k = 0; k < 3; ++k)
        // One line on the polygon, one away from it, per layer.
        lineLayers.push_back(lineLayer("lines" + std::to_string(k),
                                       {"LINESTRING (8 0, 5 1, 2 0)", "LINESTRING (50 50, 60 60)"}, 10 * k));
    DataStore* first = emptyLike(lineLayers[0], m_data + "/first.shp");
    DataStore* last = emptyLike(lineLayers[0], m_data + "/last.shp");
    DataLineDirChangeRefPoly* op = DataLineDirChangeRefPoly::create();
    for (DataStore* lines : lineLayers) {
        op->addLineDataStore(lines);
        op->addPolygonDataStore(square);
    }
    // The first pair writes to the first result. The second and third both write to the last one,
    // which serves the pairs beyond the end of the list.
    op->addOutputDataStore(first);
    op->addOutputDataStore(last);
    op->setProcessMode(2);
    ASSERT_TRUE(op->process()) << LastError::text();
    DataLineDirChangeRefPoly::destroy(op);
    EXPECT_EQ(countsByCode(first), (std::map<int, int>{{0, 1}, {1, 1}}));
    EXPECT_EQ(countsByCode(last), (std::map<int, int>{{10, 1}, {11, 1}, {20, 1}, {21, 1}}));
    // Code 20 is the first line of the third layer: it is turned as well, so sharing a result
    // changes only where lines go.
    EXPECT_EQ(linesByCode(last).at(20), verticesOf("LINESTRING (2 0, 5 1, 8 0)"));
}

} // namespace
