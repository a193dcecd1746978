/*
 * Builds small layers of stair rectangles and step lines, runs the extraction over them and checks
 * which lines reach the output. The tests fill the two fixture layers, hand them to the extractor
 * as raw pointers, then run the two filters, the relate step, the extraction and the export in
 * that order. They cover a line shared by two stairs, a stair whose lines are rejected, a
 * read-only output and a run that relates nothing.
 */
#include <CartoOps/symbol/StairsLineExtract.h>

#include "../geometry/GeometryOpsTestSupport.h"

#include <StoreCore/LastError.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace CartoOpsTests;
using namespace Vel::CartoKernel;

namespace {

// Stair rectangles 110 x 10 and their steps: vertical lines crossing a
// rectangle from one long side to the other.
class StairsLineExtractTest : public LayerFolderTest {
protected:
    void SetUp() override
    {
        LayerFolderTest::SetUp();
        m_polygons = namedLayer("stairs", Geometries::GeometryType_Polygon);
        m_lines = namedLayer("steps", Geometries::GeometryType_LineString);
    }
    void addStair(double y) { add(m_polygons.get(), "stair", 0, Geometries::Envelope(0, y, 110, y + 10).toPolygon()); }
    void addStep(const std::string& name, double x, double y0, double y1)
    {
        add(m_lines.get(), name, 0, line({{x, y0}, {x, y1}}));
    }
    // The stair steps of the rectangle at y: ten at x = 10 ... 100.
    void addSteps(const std::string& prefix, double y)
    {
        // With y = 0 the steps run from -1 to 11, one unit past both long sides, and x stays clear
        // of the short sides at 0 and 110.
        for (int i = 1; i <= 10; ++i)
            addStep(prefix + std::to_string(i), 10.0 * i, y - 1, y + 11);
    }
    // Relates, selects the share of every stair's lines and exports them
    // into a new layer.
    std::vector<std::string> extractAll(StairsLineExtract& extract, double share = 1.0)
    {
        extract.setDataStore_Entity(m_polygons.get());
        extract.setDataStore_NeedEntity(m_lines.get());
        extract.setRelateRule(StoreCore::SpatialOperations_Intersects);
        extract.setExtractPercent(share);
        extract.setEntityBuffer(0.0);
        extract.dealEntityFilter();
        extract.dealNeedEntityFilter();
        extract.dealEntityRelate();
        // EXPECT is used because ASSERT returns without a value and cannot stand in a function
        // that returns one.
        EXPECT_TRUE(extract.dealExtraction()) << StoreCore::LastError::text();
        EXPECT_TRUE(extract.exportExtractResult(path("out.shp").c_str())) << StoreCore::LastError::text();
        std::vector<std::string> names = readLayer(path("out.shp")).names;
        // Sorted so that the comparison does not depend on the order in which the lines were
        // written.
        std::sort(names.begin(), names.end());
        return names;
    }
    // The order is that of strings, so a10 comes before a2. Passing one result in as extra joins
    // two prefixes into one sorted list.
    static std::vector<std::string> sortedNames(const std::string& prefix, std::vector<std::string> extra = {})
    {
        for (int i = 1; i <= 10; ++i)
            extra.push_back(prefix + std::to_string(i));
        std::sort(extra.begin(), extra.end());
        return extra;
    }

    StorePtr m_polygons;
    StorePtr m_lines;
};

} // namespace

TEST_F(StairsLineExtractTest, ALineSelectedForTwoStairsIsCopiedOnce)
{
    addStair(0);
    addStair(20);
    addSteps("a", 0);
    addSteps("c", 20);
    // Crosses both stairs from side to side.
    addStep("shared", 55, -1, 31);
    StairsLineExtract* extract = StairsLineExtract::create();
    const std::vector<std::string> names = extractAll(*extract);
    EXPECT_EQ(sortedNames("a", sortedNames("c", {"shared"})), names);
    const StairsLineExtract::FidList& ids = extract->selectedLineIds();
    // Ten own lines and the shared one for each stair give 11 + 11 = 22 ids, while the exported
    // layer holds 21 lines.
    EXPECT_EQ(22u, ids.size());
    StairsLineExtract::destroy(extract);
    // destroy also sets the caller's pointer to null.
    EXPECT_EQ(nullptr, extract);
}

TEST_F(StairsLineExtractTest, AStairWhoseLinesTheKernelRejectsAddsNothing)
{
    addStair(0);
    addStair(50);
    addSteps("a", 0);
    // Steps of the second stair with one line touching its top side from
    // outside: without shrinking the kernel rejects the stair's lines.
    for (int i = 1; i <= 3; ++i)
        addStep("b" + std::to_string(i), 20.0 * i, 49, 61);
    // The line runs down from y = 70 and ends on y = 60, the top side of the stair that spans 50
    // to 60.
    addStep("touch", 90, 70, 60);
    StairsLineExtract extract;
    // Every second step of the first stair, none of the second's.
    const std::vector<std::string> names = extractAll(extract, 0.5);
    // A share of 0.5 of the ten lines of the first stair is 5.
    EXPECT_EQ(5u, names.size());
    for (const std::string& name : names)
        EXPECT_EQ('a', name[0]) << name;
}

TEST_F(StairsLineExtractTest, AReadOnlyOutputReceivesNothing)
{
    addStair(0);
    addSteps("a", 0);
    { StorePtr made = namedLayer("readonly", Geometries::GeometryType_LineString); }
    StairsLineExtract extract;
    extract.setDataStore_Entity(m_polygons.get());
    extract.setDataStore_NeedEntity(m_lines.get());
    extract.setRelateRule(StoreCore::SpatialOperations_Intersects);
    extract.setExtractPercent(1.0);
    extract.dealEntityFilter();
    extract.dealNeedEntityFilter();
    extract.dealEntityRelate();
    // The selection has to succeed first, so that the refusal below comes from the output and not
    // from an empty selection.
    ASSERT_TRUE(extract.dealExtraction());
    StorePtr readOnly = reopen("readonly.shp", false);
    ASSERT_NE(nullptr, readOnly);
    EXPECT_FALSE(extract.exportExtractResult(readOnly.get()));
    // Closed before the same file is read back.
    readOnly.reset();
    EXPECT_TRUE(readLayer(path("readonly.shp")).names.empty());
    // The cast picks the store overload, since a bare nullptr would fit the path overload as well.
    EXPECT_FALSE(extract.exportExtractResult(static_cast<StoreCore::DataStore*>(nullptr)));
}

TEST_F(StairsLineExtractTest, NoRelationGivesFalseAndNothingToExport)
{
    // The line layer stays empty, so the stair has nothing to relate to.
    addStair(0);
    StairsLineExtract extract;
    extract.setDataStore_Entity(m_polygons.get());
    extract.setDataStore_NeedEntity(m_lines.get());
    extract.dealEntityFilter();
    extract.dealNeedEntityFilter();
    extract.dealEntityRelate();
    EXPECT_FALSE(extract.dealExtraction());
    EXPECT_FALSE(extract.exportExtractResult(path("none.shp").c_str()));
    EXPECT_FALSE(std::filesystem::exists(path("none.shp")));
}
