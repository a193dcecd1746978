/*
 * Extracts points with an angle from small street layers and compares them with positions and
 * angles worked out by hand. Each test configures a fresh processor, adds sources and an output,
 * calls buildTopology() if nodes are wanted, and then extract(). Results are taken from
 * getOutputDataStores() and turned into short "x y angle" texts, which are compared without regard
 * to order. The cases cover junctions and line ends, corners within a line, corners kept by a
 * restricting line, and runs that must be refused.
 */
#include "../RefineOpsTestSupport.h"

#include <RefineOps/PointAngle/DataFeaturePoint.h>

#include <StoreCore/LastError.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace RefineOpsTestSupport;
using Vel::RefineOps::DataFeaturePoint;

// Three streets leaving a junction at (0 0) east, north and west.
const std::vector<std::string> kFeatureT = {"LINESTRING (0 0, 10 0)", "LINESTRING (0 0, 0 10)",
                                            "LINESTRING (0 0, -10 0)"};

class DataFeaturePointTest : public RefineOpsFolderTest {
public:
    DataFeaturePointTest() : RefineOpsFolderTest("refineops-featurepoint") {}

    // The deleter pairs create() with destroy(), also when an ASSERT leaves the test early. The
    // processor stays alive until its scope ends, so its output stores are read while it still
    // exists.
    std::unique_ptr<DataFeaturePoint, void (*)(DataFeaturePoint*)> points()
    {
        return {DataFeaturePoint::create(), [](DataFeaturePoint* op) { DataFeaturePoint::destroy(op); }};
    }

    // The layer has NAME but no ANGLE field. The run has to supply that field, which is why the
    // tests read the store the processor returns instead of the pointer from here.
    DataStore* pointOutput(const std::string& name)
    {
        return textLayer(name, Geometries::GeometryType_Point, {"NAME"}, {});
    }

    // "x y angle" of every written point, the angle rounded to 1e-6.
    std::multiset<std::string> written(DataStore* store)
    {
        // A multiset keeps several points at one place with the same angle apart, so a point
        // written twice shows up as a difference.
        std::multiset<std::string> out;
        const int angle = store->GetFeatureSchema()->GetFieldIndex("ANGLE");
        store->ResetReading();
        while (Feature* feature = store->GetNextFeature()) {
            // A missing field or value becomes -1, which none of the expected angles equals, so it
            // cannot pass for an angle of 0. The text is parsed before the feature is destroyed
            // below.
            const char* text = angle >= 0 && feature->Attributemap().find(angle)
                                   ? feature->Attributemap().at(angle).toString()
                                   : nullptr;
            const double value = text != nullptr ? std::strtod(text, nullptr) : -1;
            const auto* point = dynamic_cast<const Geometries::Point*>(feature->GetGeometry());
            char line[128];
            // %g keeps six significant digits, so pi/2 appears as 1.5708 and pi as 3.14159 in the
            // expected texts. A geometry that is not a point gives nan.
            std::snprintf(line, sizeof line, "%g %g %g", point != nullptr ? point->getX() : NAN,
                          point != nullptr ? point->getY() : NAN, std::round(value * 1e6) / 1e6);
            out.insert(line);
            Feature::DestroyFeature(feature);
        }
        // Rewound again so that the next reader of the store starts at the first feature.
        store->ResetReading();
        return out;
    }
};

TEST_F(DataFeaturePointTest, NodePointsPointAlongTheirSpokesAndSectors)
{
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        std::uint8_t filter;
        std::size_t n;
        unsigned char mode;
        bool clockwise;
        bool degrees;
        std::multiset<std::string> expected;
    };
    // Clockwise degrees are 360 minus the direction. The spokes run at 0, 90 and 180, giving 360,
    // 270 and 180; the sectors between them have their middles at 45, 135 and 270, giving 315, 225
    // and 90. A node with a single spoke gets the spoke's own direction even in mode 1: at (10 0)
    // it runs west, so 180. East is 360 clockwise but 0 counter-clockwise.
    const std::vector<Case> cases = {
        {"sector bisectors", kFeatureT, 4, 3, 1, true, true, {"0 0 315", "0 0 225", "0 0 90"}},
        {"spoke directions", kFeatureT, 4, 3, 2, true, true, {"0 0 360", "0 0 270", "0 0 180"}},
        {"fewer than 3 spokes: the dangling ends", kFeatureT, 0, 3, 1, true, true,
         {"10 0 180", "0 10 90", "-10 0 360"}},
        {"counter-clockwise radians: the directions themselves", kFeatureT, 4, 3, 2, false, false,
         {"0 0 0", "0 0 1.5708", "0 0 3.14159"}},
        {"a dangle running west", {"LINESTRING (-10 0, 0 0)"}, 0, 2, 1, true, true, {"0 0 180", "-10 0 360"}},
        {"a filter value without meaning", kFeatureT, 7, 3, 1, true, true, {}},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The number keeps the layer names of the cases apart, as they share one folder.
        const std::string tag = std::to_string(run++);
        DataStore* streets = lineLayer("streets" + tag, c.lines);
        auto op = points();
        op->addSourceDataStore(streets);
        op->addOutputDataStore(pointOutput("points" + tag));
        op->setTopoNodeArcSizeMode(c.filter);
        op->setTopoNodeArcSize(c.n);
        op->setProcessMode(c.mode);
        op->setClockwiseAngle(c.clockwise);
        op->setAngleDegreeMeasure(c.degrees);
        op->setOnlyTopoNode(true);
        op->setAngleField("ANGLE");
        op->buildTopology();
        // The filter value 7 must also succeed here: it selects no node, which gives an empty
        // output and not an error.
        ASSERT_TRUE(op->extract()) << LastError::text();
        EXPECT_EQ(written(op->getOutputDataStores()[0]), c.expected);
    }
}

TEST_F(DataFeaturePointTest, ArcFeaturePointsAreWrittenUnlessOnlyNodesAreAsked)
{
    DataStore* streets = lineLayer("streets", {"LINESTRING (0 0, 10 0, 10 10, 20 10)"});
    for (bool onlyNodes : {false, true}) {
        SCOPED_TRACE(onlyNodes);
        auto op = points();
        op->addSourceDataStore(streets);
        op->addOutputDataStore(pointOutput(onlyNodes ? "nodes" : "all"));
        // Filter 0 with size 2 takes nodes with fewer than two arcs, which both ends of the single
        // street are.
        op->setTopoNodeArcSizeMode(0);
        op->setTopoNodeArcSize(2);
        op->setProcessMode(1);
        // The corners turn by a right angle.
        op->setAngleReference(3.14159265358979323846 / 2);
        op->setAngleEpsilon(0.1);
        op->setAngleField("ANGLE");
        op->setOnlyTopoNode(onlyNodes);
        op->buildTopology();
        ASSERT_TRUE(op->extract()) << LastError::text();
        const std::multiset<std::string> got = written(op->getOutputDataStores()[0]);
        // rfind with position 0 tests for a prefix. The blank at its end matters: "10 0 " cannot
        // match a point whose y merely begins with 0, such as 0.5.
        std::size_t atCorners = 0;
        for (const std::string& point : got)
            if (point.rfind("10 0 ", 0) == 0 || point.rfind("10 10 ", 0) == 0)
                ++atCorners;
        // The two ends are nodes either way; the corners are feature points.
        EXPECT_EQ(got.size() - atCorners, 2u);
        // One point at a corner is enough when feature points are wanted, and none may appear when
        // nodes alone are asked for. How many points a corner gives is left open.
        EXPECT_EQ(atCorners > 0, !onlyNodes);
    }
}

// Without a topology every line part gives its feature points with its
// own feature's values; a restricting line keeps only the corners at its
// ends.
TEST_F(DataFeaturePointTest, LinePartsWithoutATopologyKeepTheCornersAtRestrictingLineEnds)
{
    DataStore* streets = textLayer("streets", Geometries::GeometryType_LineString, {"NAME"},
                                   {{"LINESTRING (0 0, 10 0, 10 10, 20 10)", {"high street"}}});
    // Starts on the corner (10 0) and leads away from the street. No end of it lies on the corner
    // (10 10), so that one must drop out.
    DataStore* restrict = lineLayer("restrict", {"LINESTRING (10 0, 10 -10)"});
    for (bool restricted : {false, true}) {
        SCOPED_TRACE(restricted);
        DataStore* output = pointOutput(restricted ? "restricted" : "free");
        auto op = points();
        op->addSourceDataStore(streets);
        op->addOutputDataStore(output);
        if (restricted)
            op->addRestrictLineDataStore(restrict);
        op->setProcessMode(1);
        op->setAngleReference(3.14159265358979323846 / 2);
        op->setAngleEpsilon(0.1);
        op->setAngleField("ANGLE");
        ASSERT_TRUE(op->extract()) << LastError::text();
        output = op->getOutputDataStores()[0];
        // Cutting at the last blank drops the angle, "10 0 90" becoming "10 0", and the set merges
        // several points at one corner. The line's ends are not expected in either run, since no
        // topology supplies nodes.
        std::set<std::string> corners;
        for (const std::string& point : written(output))
            corners.insert(point.substr(0, point.rfind(' ')));
        const std::set<std::string> expected =
            restricted ? std::set<std::string>{"10 0"} : std::set<std::string>{"10 0", "10 10"};
        EXPECT_EQ(corners, expected);
        // Equal counts mean that each written point carries the NAME of its street.
        EXPECT_EQ(featureKeysOf(output, {"NAME"}).count("|high street"), written(output).size());
    }
}

TEST_F(DataFeaturePointTest, RunsWithoutAttributesOrWithUnpairedRestrictLayersAreRefused)
{
    DataStore* streets = lineLayer("streets", kFeatureT);
    DataStore* empty = lineLayer("empty", {});
    // Has a feature, so that the refusal in the second case comes from the number of restrict
    // layers and not from an empty source.
    DataStore* other = lineLayer("other", {"LINESTRING (50 0, 60 0)"});
    DataStore* restrict = lineLayer("restrict", {"LINESTRING (5 -5, 5 5)"});
    struct Case {
        const char* name;
        std::vector<DataStore*> sources;
        bool topology;
        bool restrictLayer;
        const char* reason;
    };
    // In the first case the source before the empty one has features, and the run must still be
    // refused.
    for (const Case& c : std::vector<Case>{
             {"an empty last source", {streets, empty}, true, false, "no feature"},
             {"one restrict layer for two sources", {streets, other}, false, true, "restrict line layers"}}) {
        SCOPED_TRACE(c.name);
        DataStore* output = pointOutput(std::string("out") + (c.topology ? "t" : "g"));
        auto op = points();
        for (DataStore* source : c.sources)
            op->addSourceDataStore(source);
        op->addOutputDataStore(output);
        if (c.restrictLayer)
            op->addRestrictLineDataStore(restrict);
        op->setAngleField("ANGLE");
        if (c.topology)
            op->buildTopology();
        EXPECT_FALSE(op->extract());
        // Looks for the expected reason, so a run refused on other grounds does not pass.
        EXPECT_NE(LastError::text().find(c.reason), std::string::npos) << LastError::text();
        EXPECT_TRUE(written(op->getOutputDataStores()[0]).empty());
    }
}

} // namespace
