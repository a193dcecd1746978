// One point picked at each grid node: the lattice over the extent, square
// and staggered rows, bounds near a lattice line, offsets, the buffer
// square, picks written once, and grid sizes that give no lattice.

#include "PointSelectTestSupport.h"

#include <RefineOps/PointSelect/DataGridPointSelector.h>

#include <memory>

namespace {

using namespace PointSelectTestSupport;
using Vel::RefineOps::DataGridPointSelector;
using Vel::RefineOps::GridNodeLayout;
using Vel::RefineOps::gridNodeLayout;
using Vel::RefineOps::gridNodePosition;

struct GridPointSelectorDeleter {
    void operator()(DataGridPointSelector* object) const { DataGridPointSelector::destroy(object); }
};
using GridPointSelectorPtr = std::unique_ptr<DataGridPointSelector, GridPointSelectorDeleter>;

// Lists the nodes row by row from the lowest, columns from left to right. The expected lists
// follow this order, as vectors compare by position.
std::vector<std::pair<double, double>> gridNodesOf(const GridNodeLayout& layout)
{
    std::vector<std::pair<double, double>> nodes;
    for (std::int64_t r = 0; r < layout.rows; ++r)
        for (std::int64_t c = 0; c < layout.columns; ++c) {
            double x = 0.0;
            double y = 0.0;
            gridNodePosition(layout, c, r, x, y);
            nodes.emplace_back(x, y);
        }
    return nodes;
}

TEST(DataGridPointSelectorLayoutTest, LatticeOverTheExtent)
{
    using Nodes = std::vector<std::pair<double, double>>;
    // An extent of 10 with cells of 5 gives two columns, at 0 and 5, and none at the upper bound.
    // Staggering moves the second row by half a cell, to 2.5 and 7.5. 10.00005 is 0.00005 / 5 =
    // 0.00001 cells past a lattice line, too little for a third column. With offset 1 the columns
    // fall on 1 and 6, and one more at -4 covers the strip from 0 to 1.
    struct Case {
        const char* what;
        double maxX;
        double xOffset;
        bool well;
        Nodes nodes;
    } cases[] = {
        {"square", 10.0, 0.0, true, Nodes{{0, 0}, {5, 0}, {0, 5}, {5, 5}}},
        {"staggered", 10.0, 0.0, false, Nodes{{0, 0}, {5, 0}, {2.5, 5}, {7.5, 5}}},
        {"a bound 0.00001 cells off stays", 10.00005, 0.0, true, Nodes{{0, 0}, {5, 0}, {0, 5}, {5, 5}}},
        {"offset 1 starts a column earlier", 10.0, 1.0, true, Nodes{{-4, 0}, {1, 0}, {6, 0}, {-4, 5}, {1, 5}, {6, 5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GridNodeLayout layout;
        ASSERT_TRUE(gridNodeLayout(0, 0, c.maxX, 10, 5, 5, c.xOffset, 0, c.well, layout));
        // Exact comparison of doubles works here because the expected coordinates are whole or
        // half numbers, which binary holds exactly.
        EXPECT_EQ(gridNodesOf(layout), c.nodes);
    }
    GridNodeLayout layout;
    // A size of zero is tried on the x axis and a negative one on the y axis; either alone must
    // give no lattice.
    EXPECT_FALSE(gridNodeLayout(0, 0, 10, 10, 0, 5, 0, 0, true, layout));
    EXPECT_FALSE(gridNodeLayout(0, 0, 10, 10, 5, -1, 0, 0, true, layout));
}

class DataGridPointSelectorTest : public PointSelectTest {
public:
    DataGridPointSelectorTest() : PointSelectTest("refineops-gridpointselect") {}

    // Uses one size for both axes. The selector is destroyed on return, so callers read the output
    // after it is gone.
    bool run(DataStore* source, DataStore* out, double size, double width, bool well = true)
    {
        GridPointSelectorPtr selector(DataGridPointSelector::create());
        selector->addSourceLayer(source);
        selector->addOutputLayer(out);
        selector->setGridXSize(size);
        selector->setGridYSize(size);
        selector->setBufferWidth(width);
        selector->setWellShape(well);
        return selector->select();
    }
};

TEST_F(DataGridPointSelectorTest, NearestPointAtEachNodeWrittenOnce)
{
    // Nodes at 0, 5 (x and y) over the extent 0-10.
    DataStore* source = pointLayer("s", {{0.4, 0.1}, {0.2, 0.2}, {4.5, 0.5}, {2.5, 2.5}, {10, 10}, {5.2, 5.1}}, "s");
    DataStore* out = outputOf(source, "out");
    ASSERT_TRUE(source && out);
    ASSERT_TRUE(run(source, out, 5.0, 1.0)) << Vel::StoreCore::LastError::text();
    // At node (0 0) s1 is about 0.28 away and beats s0 at 0.41. s2 goes to (5 0) and s5 to (5 5).
    // s3 is 2.5 off the lattice in both directions, beyond the width of 1, and s4 serves to
    // stretch the extent to 10, where there is no node.
    EXPECT_EQ(pointSelectNamesOf(out), (std::vector<std::string>{"s1", "s2", "s5"}));
}

TEST_F(DataGridPointSelectorTest, TwoNodesNearOnePointWriteItOnce)
{
    // (2.5 0) lies halfway between the nodes (0 0) and (5 0), within the width of 3 of both. (10
    // 10) is 5 from the nearest node on each axis and is not picked.
    DataStore* source = pointLayer("s", {{2.5, 0}, {10, 10}}, "s");
    DataStore* out = outputOf(source, "out");
    ASSERT_TRUE(source && out);
    ASSERT_TRUE(run(source, out, 5.0, 3.0)) << Vel::StoreCore::LastError::text();
    EXPECT_EQ(pointSelectNamesOf(out), (std::vector<std::string>{"s0"}));
}

TEST_F(DataGridPointSelectorTest, AGeoPackageLayerComputesItsExtent)
{
    DataStore* shapes = pointLayer("s", {{0.2, 0.2}, {4.5, 0.5}, {10, 10}}, "s");
    ASSERT_TRUE(shapes);
    const std::string gpkg = m_data + "/points.gpkg";
    // The copy is made from the file s.shp, which is named after the layer created above.
    ASSERT_TRUE(copyIntoGeoPackage(m_data + "/s.shp", gpkg, "points"));
    DataStore* source = openDatabaseLayer(gpkg, "points");
    // Modelled on the shapefile layer, so the GeoPackage serves as the source alone.
    DataStore* out = outputOf(shapes, "out");
    ASSERT_TRUE(source && out);
    ASSERT_TRUE(run(source, out, 5.0, 1.0)) << Vel::StoreCore::LastError::text();
    EXPECT_EQ(pointSelectNamesOf(out), (std::vector<std::string>{"s0", "s1"}));
}

TEST_F(DataGridPointSelectorTest, NoLatticeAnswersFalseAndWritesNothing)
{
    DataStore* source = pointLayer("s", {{0, 0}, {10, 10}}, "s");
    DataStore* out = outputOf(source, "out");
    ASSERT_TRUE(source && out);
    EXPECT_FALSE(run(source, out, 0.0, 1.0));
    EXPECT_TRUE(Vel::StoreCore::LastError::has());
    EXPECT_TRUE(pointSelectRowsOf(out).empty());
    DataStore* empty = textLayer("empty", Geometries::GeometryType_Point, {"NAME"}, {});
    // The cell size is valid here; what is lacking is a point to take an extent from.
    EXPECT_FALSE(run(empty, outputOf(empty, "emptyout"), 5.0, 1.0));
}

} // namespace
