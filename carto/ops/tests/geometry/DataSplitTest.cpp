/*
 * Checks how DataSplit shares the features of one source layer among several outputs, by count or
 * by position. Each case fills a source, adds its outputs, runs the split and reads the names back
 * from the shapefiles once the output stores are let go. In the positional cases the number of
 * outputs decides the layout, and a refused number must leave the outputs empty.
 */
#include <CartoOps/geometry/DataSplit.h>

#include "GeometryOpsTestSupport.h"

#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace CartoOpsTests;
using namespace Vel::CartoKernel;

namespace {

struct SplitSquare {
    const char* name;
    double x, y, side;
};

// The length of expected is also the number of outputs created, and an empty inner list stands for
// an output that must receive nothing.
struct SplitCase {
    const char* what;
    double method;
    std::vector<SplitSquare> squares;
    // The names each output receives; sorted where the case says so.
    std::vector<std::vector<std::string>> expected;
    bool sorted = true;
    bool succeeds = true;
    // Features the caller reads before the split.
    int readBefore = 0;
};

// Gives squares of side 1 placed 2 apart. The name table has ten entries, so count may be at most
// 10.
std::vector<SplitSquare> splitRun(int count)
{
    static const char* names[] = {"f0", "f1", "f2", "f3", "f4", "f5", "f6", "f7", "f8", "f9"};
    std::vector<SplitSquare> squares;
    for (int i = 0; i < count; ++i)
        squares.push_back({names[i], 2.0 * i, 0.0, 1.0});
    return squares;
}

class DataSplitTest : public LayerFolderTest {};

} // namespace

TEST_F(DataSplitTest, FeaturesGoToTheOutputOfTheirRunOrPiece)
{
    const std::vector<SplitSquare> corners{{"ul", 0, 9, 1}, {"ll", 0, 0, 1}, {"ur", 9, 9, 1}, {"lr", 9, 0, 1}};
    std::vector<SplitSquare> fourWay = corners;
    // This square covers 4 to 6 both ways, across the centre (5, 5) of the extent, and so touches
    // all four quarters.
    fourWay.push_back({"centre", 4, 4, 2});
    // By count, the last output also takes the remainder: 10 over 3 gives 3, 3 and 4, and 2 over 3
    // gives 0, 0 and 2. By position, a square across the dividing line goes to the upper or left
    // part. Four outputs run upper left, lower left, upper right, lower right, whereas eight go
    // clockwise with two per quarter: "b" at (15, 6) is in the lower half of the upper right
    // quarter, hence output 3.
    const std::vector<SplitCase> cases{
        {"count, 10 features over 3 outputs", 1.0, splitRun(10),
            {{"f0", "f1", "f2"}, {"f3", "f4", "f5"}, {"f6", "f7", "f8", "f9"}}, false},
        {"count, fewer features than outputs", 1.0, splitRun(2), {{}, {}, {"f0", "f1"}}, false},
        {"count, a source already read", 1.0, splitRun(4), {{"f0", "f1", "f2", "f3"}}, false, true, 3},
        {"wider than tall: upper and lower halves", 0.0,
            {{"top", 1, 8, 1}, {"bottom", 15, 1, 1}, {"across", 5, 4, 2}, {"corner", 19, 9, 1}, {"low", 0, 0, 1}},
            {{"across", "corner", "top"}, {"bottom", "low"}}},
        {"square: left and right halves", 2.0,
            {{"left", 1, 1, 1}, {"right", 8, 8, 1}, {"across", 4, 2, 2}, {"corner", 9, 0, 1}, {"origin", 0, 9, 1}},
            {{"across", "left", "origin"}, {"corner", "right"}}},
        {"four ways: a feature across the centre goes upper left", 0.0, fourWay,
            {{"centre", "ul"}, {"ll"}, {"ur"}, {"lr"}}},
        {"eight ways: quadrants clockwise from upper left, each in halves", 0.0,
            {{"a", 1, 9, 0.5}, {"b", 15, 6, 0.5}, {"c", 15, 1, 0.5}, {"d", 2, 3, 0.5}, {"corner0", 0, 0, 0.5},
                {"corner1", 19.5, 9.5, 0.5}},
            {{"a"}, {}, {"corner1"}, {"b"}, {}, {"c"}, {"d"}, {"corner0"}}},
        {"three outputs by position are refused", 0.0, corners, {{}, {}, {}}, true, false},
        {"five outputs by position are refused", 0.0, corners, {{}, {}, {}, {}, {}}, true, false},
        {"six outputs by position are refused", 0.0, corners, {{}, {}, {}, {}, {}, {}}, true, false},
    };
    int index = 0;
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string prefix = "case" + std::to_string(index++);
        StorePtr source = namedLayer(prefix + "src", Geometries::GeometryType_Polygon);
        for (const SplitSquare& s : c.squares)
            add(source.get(), s.name, 0, square(s.x, s.y, s.side));
        // Makes readBefore count from the first feature. The case that reads 3 still expects all
        // four in the output, so the split has to start from the beginning itself.
        source->ResetReading();
        for (int i = 0; i < c.readBefore; ++i)
            StoreCore::Feature::DestroyFeature(source->GetNextFeature());
        std::vector<StorePtr> outputs;
        DataSplit* split = DataSplit::create();
        split->setSourceDataStore(source.get());
        split->setSplitMethod(c.method);
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            outputs.push_back(namedLayer(prefix + "out" + std::to_string(i), Geometries::GeometryType_Polygon));
            split->addOutputDataStore(outputs.back().get());
        }
        StoreCore::LastError::clear();
        EXPECT_EQ(c.succeeds, split->dealDataSplit()) << StoreCore::LastError::text();
        if (!c.succeeds) {
            // The text has to name the accepted numbers, so a failure for another reason does not
            // pass.
            EXPECT_NE(std::string::npos, StoreCore::LastError::text().find("2, 4, 8 or 16"));
        }
        DataSplit::destroy(split);
        EXPECT_EQ(nullptr, split);
        outputs.clear();
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            std::vector<std::string> names = readLayer(path(prefix + "out" + std::to_string(i) + ".shp")).names;
            if (c.sorted)
                std::sort(names.begin(), names.end());
            EXPECT_EQ(c.expected[i], names) << "output " << i;
        }
    }
}

TEST_F(DataSplitTest, MissingLayersAndAnEmptySourceAreRefused)
{
    StorePtr source = namedLayer("src", Geometries::GeometryType_Polygon);
    StorePtr output = namedLayer("out", Geometries::GeometryType_Polygon);
    DataSplit split;
    split.setSplitMethod(1.0);
    split.addOutputDataStore(output.get());
    EXPECT_FALSE(split.dealDataSplit());
    split.setSourceDataStore(source.get());
    // Source and output are both set now, but the source has no features yet.
    EXPECT_FALSE(split.dealDataSplit());
    DataSplit noOutputs;
    noOutputs.setSourceDataStore(source.get());
    noOutputs.addOutputDataStore(nullptr);
    // With a feature in the source, what remains to be refused is an output list given nothing but
    // null.
    add(source.get(), "a", 0, square(0, 0, 1));
    EXPECT_FALSE(noOutputs.dealDataSplit());
}
