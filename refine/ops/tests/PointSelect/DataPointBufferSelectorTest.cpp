// One source point picked near each restricting point: the square of the
// buffer width, the prior modes, picks written once, and multi-part and
// polygon features written as what their picked point stands for.

#include "PointSelectTestSupport.h"

#include <RefineOps/PointSelect/DataPointBufferSelector.h>

#include <memory>

namespace {

using namespace PointSelectTestSupport;
using Vel::RefineOps::DataPointBufferSelector;

// The selector is made by create() and released by destroy(), so the smart pointer needs this
// deleter in place of a plain delete.
struct BufferSelectorDeleter {
    void operator()(DataPointBufferSelector* object) const { DataPointBufferSelector::destroy(object); }
};
using BufferSelectorPtr = std::unique_ptr<DataPointBufferSelector, BufferSelectorDeleter>;

class DataPointBufferSelectorTest : public PointSelectTest {
public:
    DataPointBufferSelectorTest() : PointSelectTest("refineops-bufferselect") {}

    // Points with NAME and PRI texts.
    DataStore* ranked(const std::string& name, const std::vector<std::pair<std::string, std::string>>& wktAndPri)
    {
        std::vector<TextRow> rows;
        // The names are the layer name plus the row index, so "s1" in an expected list is the
        // second point handed in.
        for (std::size_t k = 0; k < wktAndPri.size(); ++k)
            rows.push_back({wktAndPri[k].first, {name + std::to_string(k), wktAndPri[k].second}});
        return textLayer(name, Geometries::GeometryType_Point, {"NAME", "PRI"}, rows);
    }

    // Runs one source against one restricting layer with a fresh selector and returns the names
    // written. Both stores must be valid. A failed select() is reported without stopping, so the
    // caller still compares whatever reached the output.
    std::vector<std::string> run(DataStore* source, DataStore* restrict, double width, std::size_t mode,
                                 const char* prior)
    {
        // The counter gives every run its own output store; a second run in the same test would
        // otherwise ask for the same name again.
        DataStore* out = outputOf(source, "out" + std::to_string(m_runs++));
        BufferSelectorPtr selector(DataPointBufferSelector::create());
        selector->addSourceLayer(source);
        selector->addRestrictLayer(restrict);
        selector->addOutputLayer(out);
        selector->setBufferWidth(width);
        selector->setPriorMode(mode);
        selector->setPriorName(prior);
        EXPECT_TRUE(selector->select()) << Vel::StoreCore::LastError::text();
        return pointSelectNamesOf(out);
    }

    int m_runs = 0;
};

TEST_F(DataPointBufferSelectorTest, PriorModesRankTheCandidates)
{
    struct Case {
        const char* what;
        std::string restrictValue;
        std::string nearValue;
        std::string farValue;
        std::size_t mode;
        const char* prior;
        // Both candidates, s0 at distance 1 and s1 at distance 3, lie inside the width of 5.
        // Wherever a value decides, the farther s1 is expected, so a pick by distance alone would
        // fail. Mode 2 compares |3 - 5| = 2 with |6 - 5| = 1, and mode 4 looks for the larger gap.
        // With an unknown field the mode is passed over and the nearer s0 wins.
        std::string picked;
    } cases[] = {
        {"mode 1: the largest value", "", "3", "7", 1, "PRI", "s1"},
        {"mode 0: the smallest value", "", "7", "3", 0, "PRI", "s1"},
        {"mode 2: the value nearest the restricting one", "5", "3", "6", 2, "PRI", "s1"},
        {"mode 4: the value farthest from the restricting one", "5", "6", "3", 4, "PRI", "s1"},
        {"no priority field: the nearest", "5", "3", "6", 1, "NONE", "s0"},
        {"an empty text counts -1", "", "0", "", 0, "PRI", "s1"},
        {"a text that is no number counts -1", "", "0", "abc", 0, "PRI", "s1"},
    };
    for (const Case& c : cases) {
        // The trace also labels failures raised inside run(), which does not know which case it is
        // serving.
        SCOPED_TRACE(c.what);
        DataStore* source = ranked("s", {{"POINT (1 0)", c.nearValue}, {"POINT (3 0)", c.farValue}});
        DataStore* restrict = ranked("r", {{"POINT (0 0)", c.restrictValue}});
        ASSERT_TRUE(source && restrict);
        EXPECT_EQ(run(source, restrict, 5.0, c.mode, c.prior), (std::vector<std::string>{c.picked}));
        // Each case makes layers named "s" and "r" again, so the stores of this one are let go
        // first.
        releaseAll();
    }
}

TEST_F(DataPointBufferSelectorTest, SquareOfTheBufferWidth)
{
    DataStore* source = pointLayer("s", {{0, 0}, {0.5, 0}, {4, 4}}, "s");
    DataStore* restrict = pointLayer("r", {{0.5, 0}, {4, 3}, {20, 20}}, "r");
    ASSERT_TRUE(source && restrict);
    // With a width of 0 only a source point at the very place of a restricting point is found,
    // here s1.
    EXPECT_EQ(run(source, restrict, 0.0, 0, ""), (std::vector<std::string>{"s1"}));
    // (4, 4) is exactly 1 from (4, 3), so the width is measured from the centre to the side and
    // the border counts as inside. s0 is within reach of (0.5, 0) too but loses to s1, which is
    // nearer. (20, 20) finds nothing, and this does not fail the run.
    EXPECT_EQ(run(source, restrict, 1.0, 0, ""), (std::vector<std::string>{"s1", "s2"}));
}

TEST_F(DataPointBufferSelectorTest, APointPickedTwiceIsWrittenOnce)
{
    DataStore* source = pointLayer("s", {{0, 0}, {10, 10}}, "s");
    // Both restricting points are 1 away from s0 and far from s1, so both choose s0 and the second
    // choice must not add a row.
    DataStore* restrict = pointLayer("r", {{1, 0}, {0, 1}}, "r");
    ASSERT_TRUE(source && restrict);
    EXPECT_EQ(run(source, restrict, 2.0, 0, ""), (std::vector<std::string>{"s0"}));
}

TEST_F(DataPointBufferSelectorTest, PartsAndPolygonsWrittenAsTheirPickedPoint)
{
    DataStore* multi = rowLayer("m", Geometries::GeometryType_MultiPoint, {{"MULTIPOINT ((0 0), (10 0), (20 0))", {"m"}}});
    DataStore* polygons =
        rowLayer("p", Geometries::GeometryType_Polygon, {{"POLYGON ((0 10, 0 14, 4 14, 4 10, 0 10))", {"square"}}});
    // The first two points reach the members (0, 0) and (20, 0), and nothing lies near (10, 0).
    // (2, 12) is the middle of the square, whose corners are 2 away in x and y, within the width
    // of 3.
    DataStore* restrict = pointLayer("r", {{0, 0}, {20, 1}, {2, 12}}, "r");
    // This output is made as a point layer because the picked members are written one by one as
    // points. The polygon output copies the type of its source.
    DataStore* multiOut = textLayer("mout", Geometries::GeometryType_Point, {"NAME"}, {});
    DataStore* polygonOut = outputOf(polygons, "pout");
    ASSERT_TRUE(multi && polygons && restrict && multiOut && polygonOut);
    BufferSelectorPtr selector(DataPointBufferSelector::create());
    selector->addSourceLayer(multi);
    selector->addSourceLayer(polygons);
    selector->addRestrictLayer(restrict);
    // Outputs are matched to sources by the order of the calls, so the point output has to come
    // before the polygon one.
    selector->addOutputLayer(multiOut);
    selector->addOutputLayer(polygonOut);
    selector->setBufferWidth(3.0);
    ASSERT_TRUE(selector->select()) << Vel::StoreCore::LastError::text();
    std::vector<std::string> members;
    for (const PointSelectRow& row : pointSelectRowsOf(multiOut))
        members.push_back(row.wkt);
    // The expected texts pass through wkt() and wktOf() too, so the number format of the writer
    // does not matter. The member (10, 0) is missing, which shows that a multi-point is not
    // written whole.
    EXPECT_EQ(members, (std::vector<std::string>{wktOf(wkt("POINT (0 0)").get()), wktOf(wkt("POINT (20 0)").get())}));
    const std::vector<PointSelectRow> polygonRows = pointSelectRowsOf(polygonOut);
    ASSERT_EQ(polygonRows.size(), 1u);
    // The polygon, in contrast, comes out as its full shape and not as the point that stood for
    // it.
    EXPECT_EQ(polygonRows[0].wkt, wktOf(wkt("POLYGON ((0 10, 0 14, 4 14, 4 10, 0 10))").get()));
}

TEST_F(DataPointBufferSelectorTest, MissingLayersAnswerFalse)
{
    DataStore* source = pointLayer("s", {{0, 0}}, "s");
    BufferSelectorPtr selector(DataPointBufferSelector::create());
    selector->addSourceLayer(source);
    selector->addOutputLayer(outputOf(source, "out"));
    // A source and an output are present but no restricting layer. That has to count as an error,
    // not as a run that picks nothing.
    EXPECT_FALSE(selector->select());
    EXPECT_TRUE(Vel::StoreCore::LastError::has());
}

} // namespace
