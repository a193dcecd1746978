// The entity set operator: the set results of the entity operators, the
// match style tests, multipart second features, the rough mode, the first
// layer's selection and what reaches the output (each feature once).

#include "MatchTestSupport.h"

#include "../operator/OperatorRunSupport.h"

#include <OverlayOps/match/DataEntityOperator.h>
#include <OverlayOps/operator/OperatorFrame.h>

#include <algorithm>
#include <string>

namespace OverlayOpsTests {
namespace {

using OverlayOps::DataEntityOperator;

std::string entityRect(double x0, double y0, double x1, double y1)
{
    auto n = [](double v) { return std::to_string(v); };
    return "POLYGON ((" + n(x0) + " " + n(y0) + ", " + n(x1) + " " + n(y0) + ", " + n(x1) + " " + n(y1) + ", "
        + n(x0) + " " + n(y1) + ", " + n(x0) + " " + n(y0) + "))";
}

// The TAG values of a layer, sorted.
std::vector<std::string> entityTags(DataStore* store)
{
    std::vector<std::string> tags;
    EXPECT_TRUE(OverlayOps::readBlocks(store, nullptr, [&](int, Feature& feature) {
        const char* text = feature.Attributemap().find(1) ? feature.Attributemap().at(1).toString() : nullptr;
        tags.push_back(text != nullptr ? text : "");
        return true;
    }));
    std::sort(tags.begin(), tags.end());
    return tags;
}

class DataEntityOperatorTest : public MatchLayerTest {
protected:
    DataStore* layer(const char* name, const std::vector<std::pair<const char*, std::string> >& rows)
    {
        std::vector<MatchLayerRow> table;
        for (const auto& row : rows)
            table.push_back({{row.first}, row.second.c_str()});
        return matchTextLayer(name, Geometries::GeometryType_Polygon, {"TAG"}, table);
    }

    // a1..a3: three 10 x 10 squares; b1 is a1 moved by 0.3, b2 lies far
    // away, b3 is a2 moved by 0.3.
    void makeSets()
    {
        first = layer("first", {{"a1", entityRect(0, 0, 10, 10)}, {"a2", entityRect(20, 0, 30, 10)},
                                   {"a3", entityRect(40, 0, 50, 10)}});
        second = layer("second", {{"b1", entityRect(0.3, 0.3, 10.3, 10.3)}, {"b2", entityRect(100, 0, 110, 10)},
                                     {"b3", entityRect(20.3, 0.3, 30.3, 10.3)}});
        output = layer("output", {});
        ASSERT_TRUE(first != nullptr && second != nullptr && output != nullptr);
    }

    DataStore* first = nullptr;
    DataStore* second = nullptr;
    DataStore* output = nullptr;
};

TEST_F(DataEntityOperatorTest, EntityOperatorsGiveTheirSetResults)
{
    struct Case {
        int entityOperator;
        std::vector<int> first;
        std::vector<std::vector<int> > second;
        std::vector<std::string> written;
    };
    const std::vector<Case> cases = {
        {0, {1, 2}, {{1, 3}}, {"a1", "a2"}},
        {1, {3}, {{2}}, {"a3"}},
        {2, {3}, {{2}}, {"a1", "a2", "a3", "b2"}},
        {3, {}, {}, {}},
        {7, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entityOperator);
        makeSets();
        DataEntityOperator op;
        op.setFirstDataStore(first);
        op.addSecondDataStore(nullptr);
        op.addSecondDataStore(second);
        op.setOutputDataStore(output);
        op.setBufferDistance(1.0);
        op.setEntityOperator(c.entityOperator);
        ASSERT_TRUE(op.process()) << LastError::text();
        EXPECT_EQ(ids(op.getMatchResult_First()), c.first);
        std::vector<std::vector<int> > second;
        for (const auto& list : op.getMatchResult_Second())
            second.push_back(ids(list));
        EXPECT_EQ(second, c.second);
        ASSERT_TRUE(op.outPutMatchResult()) << LastError::text();
        EXPECT_EQ(entityTags(output), c.written);
    }
}

TEST_F(DataEntityOperatorTest, DefaultStyleAtDistanceZeroMatchesNothing)
{
    makeSets();
    // Even an identical copy: the envelope test needs differences strictly
    // below the distance.
    DataStore* copy = layer("copy", {{"c1", entityRect(0, 0, 10, 10)}});
    DataEntityOperator op;
    op.setFirstDataStore(first);
    op.addSecondDataStore(copy);
    op.setOutputDataStore(output);
    op.setEntityOperator(0);
    ASSERT_TRUE(op.process());
    EXPECT_TRUE(op.getMatchResult_First().empty());
    op.setMatchStyle(0x13);
    ASSERT_TRUE(op.process());
    EXPECT_EQ(ids(op.getMatchResult_First()), (std::vector<int>{1}));
}

TEST_F(DataEntityOperatorTest, EachStyleBitAcceptsWithinItsLimitAndRejectsBeyond)
{
    // P is the 10 x 10 square; d is 1. The second shapes keep P's centre so
    // that the point search always finds P.
    struct Case {
        std::uint64_t style;
        std::string within;
        std::string beyond;
    };
    const std::vector<Case> cases = {
        {0x02, entityRect(0, -0.2, 10, 10.2), entityRect(0, -0.3, 10, 10.3)},      // perimeters +0.8 / +1.2
        {0x04, entityRect(0, -0.045, 10, 10.045), entityRect(0, -0.055, 10, 10.055)}, // areas +0.9 / +1.1
        {0x08, entityRect(-0.9, -0.9, 10.9, 10.9), entityRect(-1.1, -1.1, 11.1, 11.1)},
        // A buffer's corners are round: the shapes grow on two sides only.
        {0x10, entityRect(0, -0.9, 10, 10.9), entityRect(0, -1.1, 10, 11.1)},
        // Bit 1 is read by no test: any shape the point search finds passes.
        {0x01, entityRect(-5, -5, 15, 15), entityRect(-5, -5, 15, 15)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        DataStore* p = layer("p", {{"p", entityRect(0, 0, 10, 10)}});
        DataStore* g = layer("g", {{"within", c.within}, {"beyond", c.beyond}});
        DataEntityOperator op;
        op.setFirstDataStore(p);
        op.addSecondDataStore(g);
        op.setOutputDataStore(p);
        op.setBufferDistance(1.0);
        op.setMatchStyle(c.style);
        op.setEntityOperator(0);
        ASSERT_TRUE(op.process());
        ASSERT_EQ(op.getMatchResult_Second().size(), 1u);
        EXPECT_EQ(ids(op.getMatchResult_Second()[0]),
                  c.style == 0x01 ? (std::vector<int>{1, 2}) : (std::vector<int>{1}));
    }
}

TEST_F(DataEntityOperatorTest, MultipartSecondFeatureMatchesOnlyThePartOfItsSize)
{
    // The second feature, a 1 x 1 and a 10 x 10 square, has area 101: of the
    // first layer's two squares only the 10 x 10 one is within d squared.
    DataStore* p = layer("p", {{"small", entityRect(0, 0, 1, 1)}, {"large", entityRect(20, 0, 30, 10)}});
    DataStore* g = layer("g", {{"both", "MULTIPOLYGON (((0 0, 1 0, 1 1, 0 1, 0 0)), "
                                       "((20 0, 30 0, 30 10, 20 10, 20 0)))"}});
    DataEntityOperator op;
    op.setFirstDataStore(p);
    op.addSecondDataStore(g);
    op.setOutputDataStore(p);
    op.setBufferDistance(3.0);
    op.setMatchStyle(0x04);
    op.setEntityOperator(0);
    ASSERT_TRUE(op.process());
    EXPECT_EQ(ids(op.getMatchResult_First()), (std::vector<int>{2}));
}

TEST_F(DataEntityOperatorTest, RoughModeQualifiesAFeaturePerSecondLayer)
{
    DataStore* p = layer("p", {{"big", entityRect(0, 0, 10, 10)}, {"lone", entityRect(50, 0, 60, 10)}});
    DataStore* g1 = layer("g1", {{"in1", entityRect(2, 2, 4, 4)}});
    DataStore* g2 = layer("g2", {{"in2", entityRect(5, 5, 7, 7)}});
    for (int entityOperator : {0, 1}) {
        SCOPED_TRACE(entityOperator);
        DataEntityOperator op;
        op.setFirstDataStore(p);
        op.addSecondDataStore(g1);
        op.addSecondDataStore(g2);
        op.setOutputDataStore(layer(entityOperator == 0 ? "out0" : "out1", {}));
        op.setRoughPolygonOperator(true);
        op.setEntityOperator(entityOperator);
        ASSERT_TRUE(op.process());
        EXPECT_EQ(ids(op.getMatchResult_First()),
                  entityOperator == 0 ? (std::vector<int>{1, 1}) : (std::vector<int>{2, 2}));
        EXPECT_TRUE(op.getMatchResult_Second().empty());
    }
}

TEST_F(DataEntityOperatorTest, SelectionsAccumulateUntilResetAndRestrictTheMatching)
{
    makeSets();
    DataEntityOperator op;
    op.setFirstDataStore(first);
    op.setFirstDataStoreFilter(idList({1}));
    op.setFirstDataStoreFilter("TAG = 'a3'");
    op.addSecondDataStore(second);
    op.setOutputDataStore(output);
    op.setBufferDistance(1.0);
    op.setEntityOperator(2);
    ASSERT_TRUE(op.process()) << LastError::text();
    // a2 takes no part: it is not matched, so b3 is unmatched too.
    EXPECT_EQ(ids(op.getMatchResult_First()), (std::vector<int>{3}));
    ASSERT_EQ(op.getMatchResult_Second().size(), 1u);
    EXPECT_EQ(ids(op.getMatchResult_Second()[0]), (std::vector<int>{2, 3}));
    // Operator 2 writes the whole first layer even so.
    ASSERT_TRUE(op.outPutMatchResult());
    EXPECT_EQ(entityTags(output), (std::vector<std::string>{"a1", "a2", "a3", "b2", "b3"}));

    op.reset();
    EXPECT_DOUBLE_EQ(op.getBufferDistance(), 1.0);
    EXPECT_EQ(op.getEntityOperator(), 2);
    DataStore* copied = layer("copied", {});
    op.setFirstDataStore(first);
    op.setOutputDataStore(copied);
    op.setFirstDataStoreFilter(StoreCoreVectorT<int>());
    ASSERT_TRUE(op.process());
    EXPECT_TRUE(entityTags(copied).empty()) << "an empty list in force selects nothing";
}

TEST_F(DataEntityOperatorTest, WithoutSecondLayersTheFirstLayerIsCopiedOnce)
{
    for (int entityOperator : {0, 1, 2, 3}) {
        SCOPED_TRACE(entityOperator);
        makeSets();
        DataEntityOperator op;
        op.setFirstDataStore(first);
        op.setOutputDataStore(output);
        op.setEntityOperator(entityOperator);
        ASSERT_TRUE(op.process());
        ASSERT_TRUE(op.outPutMatchResult());
        // Operator 2's writing does not copy the layer a second time.
        EXPECT_EQ(entityTags(output), entityOperator == 0 ? std::vector<std::string>{}
                                                           : (std::vector<std::string>{"a1", "a2", "a3"}));
    }
}

TEST_F(DataEntityOperatorTest, AFeatureMatchedTwiceIsWrittenOnce)
{
    makeSets();
    DataStore* twice = layer("twice", {{"c1", entityRect(0.3, 0.3, 10.3, 10.3)}, {"c2", entityRect(0.2, 0, 10.2, 10)}});
    DataEntityOperator op;
    op.setFirstDataStore(first);
    op.addSecondDataStore(twice);
    op.setOutputDataStore(output);
    op.setBufferDistance(1.0);
    op.setEntityOperator(0);
    ASSERT_TRUE(op.process());
    EXPECT_EQ(ids(op.getMatchResult_First()), (std::vector<int>{1, 1}));
    ASSERT_TRUE(op.outPutMatchResult());
    EXPECT_EQ(entityTags(output), (std::vector<std::string>{"a1"}));
}

TEST_F(DataEntityOperatorTest, MissingLayersBadSelectionsAndRefusedWritesFail)
{
    makeSets();
    {
        DataEntityOperator op;
        op.setOutputDataStore(output);
        EXPECT_FALSE(op.process());
        EXPECT_NE(LastError::text().find("first layer"), std::string::npos) << LastError::text();
        op.setFirstDataStore(first);
        op.setOutputDataStore(nullptr);
        EXPECT_FALSE(op.process());
        EXPECT_NE(LastError::text().find("output layer"), std::string::npos) << LastError::text();
    }
    for (const char* where : {"NO_SUCH_COLUMN = 1", "before"}) {
        SCOPED_TRACE(where);
        DataEntityOperator op;
        if (std::string(where) == "before") {
            op.setFirstDataStoreFilter("TAG = 'a1'");
            op.setFirstDataStore(first);
        } else {
            op.setFirstDataStore(first);
            op.setFirstDataStoreFilter(where);
        }
        op.setOutputDataStore(output);
        op.setEntityOperator(1);
        EXPECT_FALSE(op.process());
        EXPECT_NE(LastError::text().find("where"), std::string::npos) << LastError::text();
        EXPECT_TRUE(entityTags(output).empty());
    }
    OperatorRunSupport::RefusingStore refusing(output, 1);
    DataEntityOperator op;
    op.setFirstDataStore(first);
    op.addSecondDataStore(second);
    op.setOutputDataStore(&refusing);
    op.setBufferDistance(1.0);
    op.setEntityOperator(0);
    ASSERT_TRUE(op.process());
    EXPECT_FALSE(op.outPutMatchResult());
    EXPECT_NE(LastError::text().find("no room"), std::string::npos) << LastError::text();
}

} // namespace
} // namespace OverlayOpsTests
