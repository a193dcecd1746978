/*
 * Checks that points with equal names merge into one point at their mean, and that an incomplete
 * setup is refused. The main test is a table of point sets with a buffer distance, the expected
 * positions and the expected codes. Each case gives the tool a source, a result, the name field
 * and the buffer before exportResultData() writes the merged points.
 */
#include "RoadFeatureTestSupport.h"

#include <CartoOps/roadfeature/ExitEntryMerge.h>

#include <type_traits>

namespace RoadFeatureTests {
namespace {

using Vel::CartoKernel::ExitEntryMerge;

static_assert(!std::is_copy_constructible<ExitEntryMerge>::value, "one owner of the store lists");

class ExitEntryMergeTest : public RoadFeatureTest {};

// Clusters by name within square windows, chained; each written at its
// mean under its first point's attributes.
TEST_F(ExitEntryMergeTest, PointsOfOneNameMergeByChainsOfSquareWindows)
{
    // The codes tell which point's attributes survived, since a merged point keeps those of the
    // first point listed in its cluster.
    struct Case {
        const char* what;
        std::vector<NamedFeature> points;
        double buffer;
        std::vector<std::string> merged;
        std::set<int> codes;
    };
    // In the chain case, 0 to 8 and 8 to 16 are within 10 while 0 to 16 is not, yet all three
    // merge: x is (0+8+16)/3 = 8 and y is (0+0+1)/3 = 0.333. In the square case the points are
    // about 12.7 apart, but 9 on each axis, so they still merge.
    const Case cases[] = {
        {"buffer 0 merges identical positions only",
         {{"POINT(0 0)", 1, "a"}, {"POINT(0 0)", 2, "a"}, {"POINT(1 0)", 3, "a"}}, 0, {"POINT(0 0)", "POINT(1 0)"},
         {1, 3}},
        {"A-B and B-C within the buffer, A-C not",
         {{"POINT(0 0)", 1, "a"}, {"POINT(8 0)", 2, "a"}, {"POINT(16 1)", 3, "a"}}, 10, {"POINT(8 0.333333333333333)"},
         {1}},
        {"different names stay apart", {{"POINT(0 0)", 1, "a"}, {"POINT(1 0)", 2, "b"}}, 10,
         {"POINT(0 0)", "POINT(1 0)"}, {1, 2}},
        {"the window is a square", {{"POINT(9 9)", 4, "a"}, {"POINT(0 0)", 5, "a"}}, 10, {"POINT(4.5 4.5)"}, {4}},
        {"beyond the window", {{"POINT(0 0)", 1, "a"}, {"POINT(10.5 0)", 2, "a"}}, 10,
         {"POINT(0 0)", "POINT(10.5 0)"}, {1, 2}},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string tag = std::to_string(n++);
        DataStore* points = namedLayer(("eemPoints" + tag).c_str(), Geometries::GeometryType_Point, c.points);
        DataStore* result = resultLayer(("eemResult" + tag).c_str(), Geometries::GeometryType_Point);
        ExitEntryMerge op;
        op.addOriginDataStore(points);
        op.addResultDataStore(result);
        op.addFieldName("NAME");
        op.setBufferDistance(c.buffer);
        LastError::clear();
        ASSERT_TRUE(op.exportResultData()) << c.what << ": " << LastError::text();
        const std::vector<std::string> expected = normalised(c.merged);
        const std::vector<std::string> written = wktsOf(result);
        ASSERT_EQ(written.size(), expected.size()) << c.what;
        // Coordinates are compared as numbers because a mean such as 1/3 has no exact text. Points
        // are matched by index, so both lists must come in the same order.
        for (std::size_t i = 0; i < written.size(); ++i) {
            GeometryPtr a = wkt(written[i]);
            GeometryPtr b = wkt(expected[i]);
            const auto* pa = dynamic_cast<const Geometries::Point*>(a.get());
            const auto* pb = dynamic_cast<const Geometries::Point*>(b.get());
            ASSERT_TRUE(pa != nullptr && pb != nullptr) << c.what;
            EXPECT_NEAR(pa->getX(), pb->getX(), 1e-9) << c.what;
            EXPECT_NEAR(pa->getY(), pb->getY(), 1e-9) << c.what;
        }
        std::set<int> codes;
        // The lengths mean nothing for points; just the code keys of the map are used.
        for (const auto& entry : lengthByCode(result))
            codes.insert(entry.first);
        EXPECT_EQ(codes, c.codes) << c.what;
    }
}

TEST_F(ExitEntryMergeTest, MissingInputsAnswerFalse)
{
    DataStore* points = namedLayer("eemBadPoints", Geometries::GeometryType_Point, {{"POINT(0 0)", 1, "a"}});
    DataStore* result = resultLayer("eemBadResult", Geometries::GeometryType_Point);
    // Each round leaves out one input: 0 the source points, 1 the result layer, 2 the field name.
    for (int missing = 0; missing < 3; ++missing) {
        ExitEntryMerge op;
        if (missing != 0)
            op.addOriginDataStore(points);
        if (missing != 1)
            op.addResultDataStore(result);
        if (missing != 2)
            op.addFieldName("NAME");
        LastError::clear();
        EXPECT_FALSE(op.exportResultData()) << missing;
        EXPECT_TRUE(LastError::has()) << missing;
    }
    // Rounds 0 and 2 did hand over the result layer, so this shows that those refusals wrote
    // nothing.
    EXPECT_EQ(featureCountOf(result), 0u);
}

} // namespace
} // namespace RoadFeatureTests
