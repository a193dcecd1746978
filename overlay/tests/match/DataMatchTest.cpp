// One-to-one feature matching: the result forms of the match modes, exact
// point matching and buffer matching, empty layers, selections, progress
// lines, and what the outputs receive (each feature once).

#include "MatchTestSupport.h"

#include "../operator/OperatorRunSupport.h"

#include <OverlayOps/match/DataMatch.h>
#include <OverlayOps/operator/OperatorFrame.h>

#include <algorithm>
#include <string>

namespace OverlayOpsTests {
namespace {

using OverlayOps::DataMatch;

std::string dataMatchRect(double x0, double y0, double x1, double y1)
{
    auto n = [](double v) { return std::to_string(v); };
    return "POLYGON ((" + n(x0) + " " + n(y0) + ", " + n(x1) + " " + n(y0) + ", " + n(x1) + " " + n(y1) + ", "
        + n(x0) + " " + n(y1) + ", " + n(x0) + " " + n(y0) + "))";
}

std::vector<std::string> dataMatchTags(DataStore* store)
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

class DataMatchTest : public MatchLayerTest {
protected:
    DataStore* layer(const char* name, const std::vector<std::pair<const char*, std::string> >& rows,
                     Geometries::GeometryType type = Geometries::GeometryType_Polygon)
    {
        std::vector<MatchLayerRow> table;
        for (const auto& row : rows)
            table.push_back({{row.first}, row.second.c_str()});
        return matchTextLayer(name, type, {"TAG"}, table);
    }

    // a1 and a2 have counterparts in b: b1 is a1 exactly, b2 is a2 moved by
    // 0.3; a3 and b3 have none.
    void makePair()
    {
        first = layer("first", {{"a1", dataMatchRect(0, 0, 10, 10)}, {"a2", dataMatchRect(20, 0, 30, 10)},
                                   {"a3", dataMatchRect(40, 0, 50, 10)}});
        second = layer("second", {{"b1", dataMatchRect(0, 0, 10, 10)}, {"b2", dataMatchRect(20.3, 0.3, 30.3, 10.3)},
                                     {"b3", dataMatchRect(100, 0, 110, 10)}});
        ASSERT_TRUE(first != nullptr && second != nullptr);
    }

    std::vector<int> run(int mode, double distance)
    {
        DataMatch match;
        match.setFirstDataStore(first);
        match.setSecondDataStore(second);
        match.setMatchMode(mode);
        match.setBufferDistance(distance);
        EXPECT_TRUE(match.process()) << LastError::text();
        return ids(match.getMatchResult());
    }

    DataStore* first = nullptr;
    DataStore* second = nullptr;
};

TEST_F(DataMatchTest, ModesGiveTheirResultForms)
{
    makePair();
    struct Case {
        int mode;
        double distance;
        std::vector<int> result;
    };
    const std::vector<Case> cases = {
        // Exact points: only the unmoved copy.
        {1, 0.0, {1, 1}},
        {2, 0.0, {2, 3}},
        // Buffer 1: the moved copy too.
        {1, 1.0, {1, 1, 2, 2}},
        {2, 1.0, {3}},
        {3, 1.0, {0, 1, 0, 2, 0, 3, 1, 1, 1, 2, 1, 3}},
        {4, 1.0, {0, 3, 1, 3}},
        {4, -1.0, {0, 2, 0, 3, 1, 2, 1, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " at " + std::to_string(c.distance));
        EXPECT_EQ(run(c.mode, c.distance), c.result);
    }
}

TEST_F(DataMatchTest, RefusedRunsLeaveTheResultUntouched)
{
    makePair();
    DataStore* points = layer("points", {{"p", "POINT (1 1)"}}, Geometries::GeometryType_Point);
    DataMatch match;
    match.setFirstDataStore(first);
    match.setSecondDataStore(second);
    match.setMatchMode(1);
    ASSERT_TRUE(match.process());
    const std::vector<int> held = ids(match.getMatchResult());
    match.setMatchMode(0);
    EXPECT_FALSE(match.process());
    EXPECT_NE(LastError::text().find("match mode"), std::string::npos) << LastError::text();
    match.setMatchMode(1);
    match.setSecondDataStore(points);
    EXPECT_FALSE(match.process());
    EXPECT_NE(LastError::text().find("geometry types"), std::string::npos) << LastError::text();
    match.setSecondDataStore(nullptr);
    EXPECT_FALSE(match.process());
    EXPECT_EQ(ids(match.getMatchResult()), held);
}

TEST_F(DataMatchTest, EmptyLayersAndRepeatedRuns)
{
    makePair();
    DataStore* empty = layer("empty", {});
    struct Case {
        bool firstEmpty;
        int mode;
        std::vector<int> result;
    };
    const std::vector<Case> cases = {
        {false, 1, {}},
        {false, 2, {1, 2, 3}},
        {false, 3, {0, 1, 0, 2, 0, 3}},
        {false, 4, {0, 1, 0, 2, 0, 3}},
        {true, 2, {}},
        {true, 4, {1, 1, 1, 2, 1, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.firstEmpty) + " mode " + std::to_string(c.mode));
        DataMatch match;
        match.setFirstDataStore(c.firstEmpty ? empty : first);
        match.setSecondDataStore(c.firstEmpty ? second : empty);
        match.setMatchMode(c.mode);
        ASSERT_TRUE(match.process());
        EXPECT_EQ(ids(match.getMatchResult()), c.result);
    }

    // A second run appends; reset clears, keeping mode and distance.
    DataMatch match;
    match.setFirstDataStore(first);
    match.setSecondDataStore(second);
    match.setMatchMode(1);
    match.setBufferDistance(1.0);
    ASSERT_TRUE(match.process());
    ASSERT_TRUE(match.process());
    EXPECT_EQ(ids(match.getMatchResult()), (std::vector<int>{1, 1, 2, 2, 1, 1, 2, 2}));
    match.reset();
    EXPECT_TRUE(match.getMatchResult().empty());
    EXPECT_EQ(match.getMatchMode(), 1);
    EXPECT_DOUBLE_EQ(match.getBufferDistance(), 1.0);
}

TEST_F(DataMatchTest, SelectionsRestrictTheMatchingButNotTheWholeLayerModes)
{
    makePair();
    for (int mode : {1, 3, 4}) {
        SCOPED_TRACE(mode);
        DataMatch match;
        match.setFirstDataStore(first);
        match.setSecondDataStore(second);
        match.setFirstDataStoreFilter(idList({2}));
        match.setSecondDataStoreFilter(idList({1}));
        match.setSecondDataStoreFilter(idList({2}));
        match.setMatchMode(mode);
        match.setBufferDistance(1.0);
        ASSERT_TRUE(match.process());
        const std::vector<std::vector<int> > expected = {
            {2, 2}, {0, 1, 0, 2, 0, 3, 1, 1, 1, 2, 1, 3}, {0, 1, 0, 3, 1, 1, 1, 3}};
        EXPECT_EQ(ids(match.getMatchResult()), expected[mode == 1 ? 0 : mode - 2]);
    }
    // An empty list in force selects nothing.
    DataMatch match;
    match.setFirstDataStore(first);
    match.setSecondDataStore(second);
    match.setFirstDataStoreFilter(StoreCoreVectorT<int>());
    match.setMatchMode(2);
    ASSERT_TRUE(match.process());
    EXPECT_TRUE(match.getMatchResult().empty());
}

TEST_F(DataMatchTest, ExactMatchingReportsItsProgressLinesToTheSink)
{
    makePair();
    for (int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        std::vector<std::string> lines;
        DataMatch match;
        match.setMessageSink([&](const std::string& line) { lines.push_back(line); });
        match.setFirstDataStore(first);
        match.setSecondDataStore(second);
        match.setMatchMode(mode);
        ASSERT_TRUE(match.process());
        // Mode 1 names every indexed feature and a2, whose envelope search
        // finds b2 without a match; mode 2 names the matched a1.
        EXPECT_EQ(lines, mode == 1 ? (std::vector<std::string>{"feature id is 1.", "feature id is 2.",
                                                               "feature id is 3.", "no result 2."})
                                   : (std::vector<std::string>{"no result 1."}));
    }
}

TEST_F(DataMatchTest, OutputsTakeEachFeatureOnceAndOnlyTheirLayersPart)
{
    struct Case {
        int mode;
        bool twoOutputs;
        std::vector<std::string> out0;
        std::vector<std::string> out1;
    };
    const std::vector<Case> cases = {
        {1, true, {"a1", "a2"}, {"b1", "b2"}},
        {1, false, {"a1", "a2"}, {}},
        {2, true, {"a3"}, {}},
        {3, true, {"a1", "a2", "a3"}, {"b1", "b2", "b3"}},
        {3, false, {"a1", "a2", "a3"}, {}},
        {4, true, {"a3"}, {"b3"}},
        {4, false, {"a3"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + (c.twoOutputs ? " two outputs" : " one output"));
        makePair();
        DataStore* out0 = layer("out0", {});
        DataStore* out1 = layer("out1", {});
        DataMatch match;
        match.setFirstDataStore(first);
        match.setSecondDataStore(second);
        match.addOutputDataStore(out0);
        if (c.twoOutputs)
            match.addOutputDataStore(out1);
        match.setMatchMode(c.mode);
        match.setBufferDistance(1.0);
        ASSERT_TRUE(match.process());
        ASSERT_TRUE(match.outPutMatchResult()) << LastError::text();
        EXPECT_EQ(dataMatchTags(out0), c.out0);
        EXPECT_EQ(dataMatchTags(out1), c.out1);
    }

    // A second feature paired with two identical first features: written once.
    DataStore* twins = layer("twins", {{"t1", dataMatchRect(0, 0, 10, 10)}, {"t2", dataMatchRect(0, 0, 10, 10)}});
    DataStore* one = layer("one", {{"o1", dataMatchRect(0.2, 0, 10.2, 10)}});
    DataStore* out0 = layer("twinsOut0", {});
    DataStore* out1 = layer("twinsOut1", {});
    DataMatch match;
    match.setFirstDataStore(twins);
    match.setSecondDataStore(one);
    match.addOutputDataStore(out0);
    match.addOutputDataStore(out1);
    match.setMatchMode(1);
    match.setBufferDistance(1.0);
    ASSERT_TRUE(match.process());
    EXPECT_EQ(ids(match.getMatchResult()), (std::vector<int>{1, 1, 2, 1}));
    ASSERT_TRUE(match.outPutMatchResult());
    EXPECT_EQ(dataMatchTags(out0), (std::vector<std::string>{"t1", "t2"}));
    EXPECT_EQ(dataMatchTags(out1), (std::vector<std::string>{"o1"}));
}

TEST_F(DataMatchTest, OutputFailures)
{
    makePair();
    DataStore* points = layer("points", {}, Geometries::GeometryType_Point);
    DataStore* out = layer("out", {});
    DataStore* empty = layer("empty", {});
    {
        // An empty result writes nothing and succeeds, in mode 3 too.
        DataMatch match;
        match.setFirstDataStore(empty);
        match.setSecondDataStore(layer("empty2", {}));
        match.addOutputDataStore(out);
        match.setMatchMode(3);
        ASSERT_TRUE(match.process());
        EXPECT_TRUE(match.outPutMatchResult());
        EXPECT_TRUE(dataMatchTags(out).empty());
    }
    struct Case {
        const char* name;
        std::vector<DataStore*> outputs;
        const char* reason;
    };
    OperatorRunSupport::RefusingStore refusing(out, 1);
    const std::vector<Case> cases = {
        {"no output", {}, "no output"},
        {"point output 0", {points}, "geometry type"},
        {"point output 1", {out, points}, "geometry type"},
        {"refused insert", {&refusing}, "no room"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DataMatch match;
        match.setFirstDataStore(first);
        match.setSecondDataStore(second);
        for (DataStore* output : c.outputs)
            match.addOutputDataStore(output);
        match.setMatchMode(3);
        ASSERT_TRUE(match.process());
        EXPECT_FALSE(match.outPutMatchResult());
        EXPECT_NE(LastError::text().find(c.reason), std::string::npos) << LastError::text();
    }
}

} // namespace
} // namespace OverlayOpsTests
