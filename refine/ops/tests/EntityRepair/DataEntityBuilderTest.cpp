/*
 * Builds polygons from closed entity lines and checks them by count and area, then checks how the
 * operation fails. The shared, entity and output layers are set first, then process computes and
 * outPut writes. An output that cannot be written therefore shows up in outPut and not in process.
 */
#include <RefineOps/EntityRepair/DataEntityBuilder.h>

#include "../PolygonSplit/PolygonSplitTestSupport.h"

#include <StoreCore/LastError.h>

using namespace PolygonSplitTestSupport;
using Vel::RefineOps::DataEntityBuilder;

namespace {

class DataEntityBuilderTest : public PolygonSplitFolderTest {
public:
    DataEntityBuilderTest() : PolygonSplitFolderTest("vel-entitybuild") {}

    // A grid of columns x rows unit squares as closed entity lines, NAME
    // "e<index>".
    DataStore* entityGrid(const std::string& name, int columns, int rows)
    {
        std::vector<TextRow> texts;
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c) {
                std::string ring = splitSquare(c, r, 1);
                // Indexes run along the rows: with 41 columns, column 2 of row 1 is 1 * 41 + 2, so
                // "e43".
                texts.push_back({"LINESTRING " + ring, {"e" + std::to_string(r * columns + c)}});
            }
        return textLayer(name, Geometries::GeometryType_LineString, {"NAME"}, texts);
    }
};

// Every entity of the grid becomes its square, with the values of its
// entity line; 1,025 of them go in over three batches.
TEST_F(DataEntityBuilderTest, EveryEntityIsWrittenWithItsValues)
{
    for (const auto& size : {std::make_pair(2, 1), std::make_pair(41, 25)}) {
        SCOPED_TRACE(size.first * size.second);
        // The folder is not emptied between the sizes, so the feature count keeps the layer names
        // apart.
        const std::string tag = std::to_string(size.first * size.second);
        DataStore* entities = entityGrid("entities" + tag, size.first, size.second);
        // The shared line lies off the grid, so the squares are bounded by their entity lines
        // alone.
        DataStore* shared = textLayer("shared" + tag, Geometries::GeometryType_LineString, {"NAME"},
                                      {{"LINESTRING (-5 -5, -5 -4)", {"s"}}});
        DataStore* out = polygons("out" + tag, {});
        ASSERT_TRUE(entities && shared && out);
        DataEntityBuilder op;
        op.setSharedLayer(shared);
        op.setEntityLayer(entities);
        op.setOutputLayer(out);
        ASSERT_TRUE(op.process()) << LastError::text();
        ASSERT_TRUE(op.outPut()) << LastError::text();
        const auto pieces = splitPiecesOf(out);
        // Pieces are grouped by NAME, so the right number of groups means no entity was lost or
        // lent its name to another; one piece of area 1 in each then rules out split or merged
        // squares.
        ASSERT_EQ(pieces.size(), static_cast<std::size_t>(size.first * size.second));
        for (const auto& entry : pieces) {
            ASSERT_EQ(entry.second.size(), 1u) << entry.first;
            EXPECT_NEAR(entry.second[0], 1, 1e-9) << entry.first;
        }
        EXPECT_TRUE(out->GetUpdateSpatialIndex());
    }
}

// Missing layers, and an output that refuses features: false with a
// reason.
TEST_F(DataEntityBuilderTest, MissingLayersAndRefusedWritesFail)
{
    DataStore* entities = entityGrid("entities", 1, 1);
    ASSERT_NE(entities, nullptr);
    {
        // With neither a shared nor an output layer, both calls return false, and the reason is
        // left in LastError.
        DataEntityBuilder op;
        op.setEntityLayer(entities);
        EXPECT_FALSE(op.process());
        EXPECT_FALSE(op.outPut());
        EXPECT_TRUE(LastError::has());
    }
    // Opens the file of the entity layer a second time, without write access, to serve as the
    // refusing output.
    DataStore* readOnly = openShapefile(m_data + "/entities.shp", false);
    ASSERT_NE(readOnly, nullptr);
    DataEntityBuilder op;
    op.setSharedLayer(entities);
    op.setEntityLayer(entities);
    op.setOutputLayer(readOnly);
    // process must succeed here, which places the failure in the write.
    ASSERT_TRUE(op.process()) << LastError::text();
    EXPECT_FALSE(op.outPut());
    EXPECT_TRUE(LastError::has());
}

} // namespace
