/*
 * Runs the line remake operator on small shapefile layers and checks what reaches the result
 * layer. A straight road is the standard layer, and lines lying beside it are the operate layer to
 * be pulled onto it. Each run creates an operator, hands it the stores, sets the buffer distance,
 * calls process and destroys the operator again. Refused runs must also leave a fitting reason in
 * LastError.
 */
#include "LineEditTestSupport.h"

#include <RefineOps/LineEdit/DataLineStringRemake.h>

#include <StoreCore/LastError.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace LineEditTestSupport;
using Vel::RefineOps::DataLineStringRemake;
using Vel::StoreCore::LastError;

// The road lies on y = 0, so a vertex that was moved onto it is recognised by its second
// coordinate alone.
const char* const kRemakeRoad = "LINESTRING (0 0, 50 0, 100 0)";

class DataLineStringRemakeTest : public RefineOpsFolderTest {
public:
    DataLineStringRemakeTest() : RefineOpsFolderTest("refineops-remake") {}
};

TEST_F(DataLineStringRemakeTest, EveryFeatureIsWrittenOnTheNetworkOrAsItWas)
{
    // With a buffer of 5, the lines at y = 2 and y = -2 are in reach of the road and the one at y
    // = 40 is not.
    DataStore* roads = lineLayer("roads", {kRemakeRoad});
    DataStore* beside = lineLayer("beside", {"LINESTRING (10 2, 30 2)",
                                             "MULTILINESTRING ((10 -2, 30 -2), (60 2, 90 2))",
                                             "LINESTRING (10 40, 30 40)"});
    DataStore* result = emptyLike(beside, m_data + "/result.shp");
    DataStore* standardResult = emptyLike(roads, m_data + "/standard.shp");
    DataLineStringRemake* op = DataLineStringRemake::create();
    op->addStandardDataStore(roads);
    op->addOperateDataStore(beside);
    op->addResOperateDataStore(result);
    op->addResStandardDataStore(standardResult);
    op->setBufferDis(5);
    ASSERT_TRUE(op->process()) << LastError::text();
    DataLineStringRemake::destroy(op);
    const StoreContent content = contentOf(result);
    ASSERT_EQ(content.codes.size(), 3u);
    std::map<int, Vertices> byCode;
    std::map<int, std::size_t> partsByCode;
    // Geometries and codes share a key. Sorting by code ties each result back to its input text,
    // whatever order the features were written in.
    for (const auto& entry : content.geometries) {
        const int code = content.codes.at(entry.first);
        byCode[code] = verticesOf(entry.second);
        GeometryPtr g = wkt(entry.second);
        partsByCode[code] = linePartsOf(g.get()).size();
    }
    EXPECT_EQ(byCode[0], (Vertices{{10, 0}, {30, 0}}));
    EXPECT_EQ(partsByCode[1], 2u);
    // The vertex list does not show where a part ends, so the part count is checked on its own
    // above.
    for (const auto& vertex : byCode[1])
        EXPECT_EQ(vertex.second, 0);
    // Nowhere near the road: kept, not lost.
    EXPECT_EQ(byCode[2], (Vertices{{10, 40}, {30, 40}}));
    EXPECT_TRUE(contentOf(standardResult).geometries.empty());
}

TEST_F(DataLineStringRemakeTest, AResultLayerThatRefusesLinesFailsTheRun)
{
    DataStore* roads = lineLayer("roads", {kRemakeRoad});
    lineLayer("beside", {"LINESTRING (10 2, 30 2)"});
    ASSERT_NE(emptyLike(roads, m_data + "/readonly.shp"), nullptr);
    // The layers are closed here and opened again from their paths, this time with the result
    // opened differently from the two inputs.
    releaseAll();
    DataLineStringRemake* op = DataLineStringRemake::create();
    op->addStandardDataStore(openShapefile(m_data + "/roads.shp"));
    op->addOperateDataStore(openShapefile(m_data + "/beside.shp"));
    op->addResOperateDataStore(openShapefile(m_data + "/readonly.shp", false));
    op->setBufferDis(5);
    EXPECT_FALSE(op->process());
    // The message has to name the operate layer whose lines were lost, not just report a failure.
    EXPECT_NE(LastError::text().find("beside"), std::string::npos) << LastError::text();
    DataLineStringRemake::destroy(op);
}

TEST_F(DataLineStringRemakeTest, RunsThatCouldWriteNothingRightAreRefused)
{
    DataStore* roads = lineLayer("roads", {kRemakeRoad});
    DataStore* beside = lineLayer("beside", {"LINESTRING (10 2, 30 2)"});
    DataStore* other = lineLayer("other", {"LINESTRING (10 3, 30 3)"});
    DataStore* result = emptyLike(beside, m_data + "/result.shp");
    struct Case {
        const char* name;
        double buffer;
        bool secondOperate;
        const char* reason;
    };
    // The third case uses a valid buffer of 5, so the unequal number of operate and result layers
    // is what remains to be refused.
    for (const Case& c : std::vector<Case>{{"buffer 0", 0, false, "buffer distance"},
                                           {"buffer below 0", -1, false, "buffer distance"},
                                           {"two operate layers, one result", 5, true, "result operate layers"}}) {
        SCOPED_TRACE(c.name);
        DataLineStringRemake* op = DataLineStringRemake::create();
        op->addStandardDataStore(roads);
        op->addOperateDataStore(beside);
        if (c.secondOperate)
            op->addOperateDataStore(other);
        op->addResOperateDataStore(result);
        op->setBufferDis(c.buffer);
        EXPECT_FALSE(op->process());
        EXPECT_NE(LastError::text().find(c.reason), std::string::npos) << LastError::text();
        DataLineStringRemake::destroy(op);
    }
    // The cases share one result layer, so a feature written by any of them would show up here.
    EXPECT_TRUE(contentOf(result).geometries.empty());
}

} // namespace
