// Building points thinned along skeleton lines: the sample of a row, rows
// cut where the symbol angle turns, points ordered along their nearest line
// and written once, and the runs that refuse before writing.

#include "../RefineOpsTestSupport.h"

#include <RefineOps/Building/DataBuildingSelector.h>

#include <StoreCore/LastError.h>

#include <memory>

namespace {

using namespace RefineOpsTestSupport;
using Vel::RefineOps::DataBuildingSelector;

// Hands the selector back to destroy(), matching the create() in the fixture's selector().
struct SelectorDeleter {
    void operator()(DataBuildingSelector* selector) const { DataBuildingSelector::destroy(selector); }
};
using SelectorPtr = std::unique_ptr<DataBuildingSelector, SelectorDeleter>;

// Sampling and row cutting together: the indices an ordered row keeps.
std::vector<std::size_t> selectorKept(const std::vector<double>& angles, double epsilon, std::size_t k)
{
    // The group's first value is its offset in the row, and the sampled indices count from the
    // start of the group. Their sum is the index in the whole row: a group starting at 3 with
    // samples 0 and 2 keeps 3 and 5.
    std::vector<std::size_t> kept;
    for (const auto& group : DataBuildingSelector::finalGroups(angles, epsilon, k))
        for (std::size_t index : DataBuildingSelector::sampleIndices(group.second, k))
            kept.push_back(group.first + index);
    return kept;
}

TEST(DataBuildingSelectorRows, SamplesAndAngleCuts)
{
    // One row of the table: the angles in row order, the angle limit, the sample count and the
    // indices expected to remain.
    struct Case {
        const char* name;
        std::vector<double> angles;
        double epsilon;
        std::size_t count;
        std::vector<std::size_t> kept;
    };
    const std::vector<double> flat10(10, 0.0);
    // Sampling takes every count-th index from 0 and adds the last one if it was missed: ten
    // points give 0, 3, 6, 9 for count 3, but 0, 2, 4, 6, 8 and then 9 for count 2. A row of two
    // keeps only its last point. The four angles stay one row and give 0, 2, 3; cut into pairs
    // they would give 1 and 3. The six angles are cut at 3; uncut they would give 0, 2, 4, 5.
    const std::vector<Case> cases = {
        {"row of 2, count 2", {0, 0}, 20, 2, {1}},
        {"row of 3, count 2", {0, 0, 0}, 20, 2, {0, 2}},
        {"row of 3 never cut by angle", {0, 90, 0}, 20, 2, {0, 2}},
        {"row of 5, count 2", {0, 0, 0, 0, 0}, 20, 2, {0, 2, 4}},
        {"row of 10, count 3", flat10, 20, 3, {0, 3, 6, 9}},
        {"row of 10, count 2", flat10, 20, 2, {0, 2, 4, 6, 8, 9}},
        {"three clusters, too few to cut", {10, 15, 50, 55}, 20, 2, {0, 2, 3}},
        {"three clusters cut apart", {0, 5, 10, 90, 95, 100}, 20, 2, {0, 2, 3, 5}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(selectorKept(c.angles, c.epsilon, c.count), c.kept) << c.name;
}

TEST(DataBuildingSelectorRows, AngleTexts)
{
    // With the flag set, an angle above 180 is folded back, 200 becoming 360 - 200 = 160. The
    // limit itself and smaller values stay as they are, and without the flag 200 is kept.
    EXPECT_DOUBLE_EQ(DataBuildingSelector::readAngle("200", true), 160);
    EXPECT_DOUBLE_EQ(DataBuildingSelector::readAngle("180", true), 180);
    EXPECT_DOUBLE_EQ(DataBuildingSelector::readAngle("179.9", true), 179.9);
    EXPECT_DOUBLE_EQ(DataBuildingSelector::readAngle("200", false), 200);
    // Text that is not a number and a null pointer both read as 0, so such a point counts as
    // unrotated.
    EXPECT_DOUBLE_EQ(DataBuildingSelector::readAngle("north", true), 0);
    EXPECT_DOUBLE_EQ(DataBuildingSelector::readAngle(nullptr, true), 0);
}

class DataBuildingSelectorTest : public RefineOpsFolderTest {
public:
    DataBuildingSelectorTest() : RefineOpsFolderTest("refineops-bselect") {}

    // Points (ID, ANGLE) at the given x on y = 52, in the given order.
    DataStore* points(const std::string& name, const std::vector<std::pair<int, std::string>>& xs)
    {
        std::vector<TextRow> rows;
        // The x doubles as the ID, so an expected ID directly names a position on the row.
        for (const auto& p : xs)
            rows.push_back({"POINT (" + std::to_string(p.first) + " 52)", {std::to_string(p.first), p.second}});
        return textLayer(name, Geometries::GeometryType_Point, {"ID", "ANGLE"}, rows);
    }

    DataStore* polygons(const std::vector<std::string>& shapes)
    {
        // The layer has no fields, so every shape goes in with an empty list of values.
        std::vector<TextRow> rows;
        for (const std::string& shape : shapes)
            rows.push_back({shape, {}});
        return textLayer("blocks", Geometries::GeometryType_Polygon, {}, rows);
    }

    // The IDs written, as the points' x.
    std::multiset<std::string> written(DataStore* out) { return featureKeysOf(out, {"ID"}); }

    // Wires one layer of each kind and the angle settings. The sample count is left as create()
    // gives it; the results expected in the tests using this default are those of a count of 2.
    SelectorPtr selector(DataStore* source, DataStore* blocks, DataStore* skeletons, DataStore* out)
    {
        SelectorPtr s(DataBuildingSelector::create());
        s->addSourceLayer(source);
        s->addPolygonLayer(blocks);
        s->addSkeletonLayer(skeletons);
        s->addOutputLayer(out);
        s->setAngleField("ANGLE");
        s->setClusterAngleEpsilon(20);
        // The axes meet the polygon boundary: taken as intersecting.
        s->setSkeletonInPolygon(1);
        return s;
    }

    const std::string square = "POLYGON ((0 0, 100 0, 100 100, 0 100, 0 0))";
};

// Builds the keys in the form featureKeysOf() gives for a single field, with a leading separator:
// 10 becomes "|10".
std::multiset<std::string> selectorIds(const std::vector<int>& xs)
{
    std::multiset<std::string> keys;
    for (int x : xs)
        keys.insert("|" + std::to_string(x));
    return keys;
}

TEST_F(DataBuildingSelectorTest, OrdersAlongTheLineAndCutsAtTurns)
{
    // Stored out of order: the row order comes from the line.
    DataStore* source = points("houses", {{50, "95"}, {10, "0"}, {30, "10"}, {40, "90"}, {20, "5"}, {60, "100"}});
    DataStore* blocks = polygons({square});
    DataStore* skeletons = lineLayer("axes", {"LINESTRING (0 50, 100 50)"});
    DataStore* out = emptyLike(source, m_data + "/out.shp");
    ASSERT_TRUE(source && blocks && skeletons && out);
    SelectorPtr s = selector(source, blocks, skeletons, out);
    ASSERT_TRUE(s->select()) << Vel::StoreCore::LastError::text();
    // The cut falls between 30 and 40, where the angle jumps from 10 to 90. Each half of three
    // keeps its first and last point: 10 and 30, then 40 and 60. Sampling in stored order would
    // give other points.
    EXPECT_EQ(written(out), selectorIds({10, 30, 40, 60}));
}

TEST_F(DataBuildingSelectorTest, BuildingInTwoPolygonsWrittenOnce)
{
    DataStore* source = points("houses", {{10, "0"}, {20, "0"}, {30, "0"}});
    // The second polygon overlaps the first and reaches to x = 60, so all three points lie in both
    // and are candidates twice.
    DataStore* blocks = polygons({square, "POLYGON ((0 0, 60 0, 60 100, 0 100, 0 0))"});
    DataStore* skeletons = lineLayer("axes", {"LINESTRING (0 50, 100 50)"});
    DataStore* out = emptyLike(source, m_data + "/out.shp");
    ASSERT_TRUE(source && blocks && skeletons && out);
    SelectorPtr s = selector(source, blocks, skeletons, out);
    ASSERT_TRUE(s->select()) << Vel::StoreCore::LastError::text();
    // The multiset would show a second "|10" or "|30" if the points were written once per polygon.
    EXPECT_EQ(written(out), selectorIds({10, 30}));
}

TEST_F(DataBuildingSelectorTest, SkeletonSplitCutsLinesAtCrossings)
{
    // Four points lie on each side of x = 50, where the second axis crosses. All are 2 away from
    // the horizontal axis and at least 10 from the vertical one, so the horizontal axis is the
    // nearest for each.
    const std::vector<std::pair<int, std::string>> row = {{10, "0"}, {20, "0"}, {30, "0"}, {40, "0"},
                                                          {60, "0"}, {70, "0"}, {80, "0"}, {90, "0"}};
    DataStore* source = points("houses", row);
    DataStore* blocks = polygons({square});
    DataStore* skeletons = lineLayer("axes", {"LINESTRING (0 50, 100 50)", "LINESTRING (50 0, 50 100)"});
    ASSERT_TRUE(source && blocks && skeletons);
    struct Case {
        bool split;
        std::multiset<std::string> kept;
    };
    int run = 0;
    // Unsplit, the eight points form one row and the indices 0, 2, 4, 6, 7 give 10, 30, 60, 80,
    // 90. Split at the crossing they form two rows of four, each keeping 0, 2, 3, which adds 40 as
    // the end of the left row.
    for (const Case& c : {Case{false, selectorIds({10, 30, 60, 80, 90})}, Case{true, selectorIds({10, 30, 40, 60, 80, 90})}}) {
        // Each case gets its own empty output, so points from the first run cannot count in the
        // second.
        DataStore* out = emptyLike(source, m_data + "/out" + std::to_string(run++) + ".shp");
        ASSERT_NE(out, nullptr);
        SelectorPtr s = selector(source, blocks, skeletons, out);
        s->setSkeletonSplit(c.split);
        ASSERT_TRUE(s->select()) << Vel::StoreCore::LastError::text();
        EXPECT_EQ(written(out), c.kept) << "split " << c.split;
    }
}

TEST_F(DataBuildingSelectorTest, RunsThatWriteNothing)
{
    DataStore* source = points("houses", {{10, "0"}, {20, "0"}, {30, "0"}});
    DataStore* blocks = polygons({square});
    DataStore* skeletons = lineLayer("axes", {"LINESTRING (0 50, 100 50)"});
    ASSERT_TRUE(source && blocks && skeletons);
    struct Case {
        const char* name;
        unsigned char mode;
        std::size_t count;
        bool secondOutput;
        bool answer;
    };
    // Finding no skeleton is a successful run with nothing to write, so select() answers true. A
    // sample count of 0 and a number of outputs that differs from the number of sources are
    // refused with false.
    const std::vector<Case> cases = {
        {"mode 5 finds no skeleton", 5, 2, false, true},
        {"sample count 0", 1, 0, false, false},
        {"two outputs for one source", 1, 2, true, false},
    };
    int run = 0;
    for (const Case& c : cases) {
        DataStore* out = emptyLike(source, m_data + "/none" + std::to_string(run++) + ".shp");
        ASSERT_NE(out, nullptr);
        SelectorPtr s = selector(source, blocks, skeletons, out);
        s->setSkeletonInPolygon(c.mode);
        s->setSampleCount(c.count);
        // Comes after the selector already holds one output, so this makes two outputs against a
        // single source.
        if (c.secondOutput)
            s->addOutputLayer(emptyLike(source, m_data + "/extra" + std::to_string(run) + ".shp"));
        EXPECT_EQ(s->select(), c.answer) << c.name;
        // Checked for the refused cases as well: they must fail before the first point is written.
        EXPECT_TRUE(written(out).empty()) << c.name;
    }
}

TEST_F(DataBuildingSelectorTest, RefusedWriteFailsTheRun)
{
    DataStore* source = points("houses", {{10, "0"}, {20, "0"}, {30, "0"}});
    DataStore* blocks = polygons({square});
    DataStore* skeletons = lineLayer("axes", {"LINESTRING (0 50, 100 50)"});
    ASSERT_TRUE(source && blocks && skeletons);
    // Creates the file on disk first, because the read-only handle below needs something to open.
    ASSERT_NE(emptyLike(source, m_data + "/out.shp"), nullptr);
    // A read-only handle of the output refuses every point.
    DataStore* readOnly = openShapefile(m_data + "/out.shp", false);
    ASSERT_NE(readOnly, nullptr);
    SelectorPtr s = selector(source, blocks, skeletons, readOnly);
    // The layers are the same kind that select successfully elsewhere, so the failure has to come
    // from the writing. The run must report it rather than answer true with points lost.
    EXPECT_FALSE(s->select());
    EXPECT_FALSE(Vel::StoreCore::LastError::text().empty());
}

} // namespace
