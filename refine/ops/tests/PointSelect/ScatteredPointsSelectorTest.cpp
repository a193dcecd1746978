// Scattered points thinned by the kernel's styles: distinct positions fed
// once over all layers, styles that select nothing, a style value out of
// range keeping the style, and each selected point written with its own
// feature's values, read from the layer's start.

#include "PointSelectTestSupport.h"

#include <RefineOps/PointSelect/ScatteredPointsSelector.h>

#include <memory>

namespace {

using namespace PointSelectTestSupport;
using Vel::RefineOps::ScatteredPointsSelector;

struct ScatteredSelectorDeleter {
    void operator()(ScatteredPointsSelector* object) const { ScatteredPointsSelector::destroy(object); }
};
using ScatteredSelectorPtr = std::unique_ptr<ScatteredPointsSelector, ScatteredSelectorDeleter>;

class ScatteredPointsSelectorTest : public PointSelectTest {
public:
    ScatteredPointsSelectorTest() : PointSelectTest("refineops-scattered") {}

    // The spatial-rate style at rate 0 keeps every point it is given.
    ScatteredSelectorPtr keepAll(const std::vector<DataStore*>& sources, const std::vector<DataStore*>& outputs)
    {
        ScatteredSelectorPtr selector(ScatteredPointsSelector::create());
        for (DataStore* source : sources) {
            selector->addSourceLayer(source);
            selector->setPrior(0, 1);
        }
        for (DataStore* output : outputs)
            selector->addOutputLayer(output);
        selector->setSelectStyle(2);
        selector->setSelectRate(0.0);
        return selector;
    }

    static void run(ScatteredPointsSelector& selector)
    {
        selector.buildScatteredPoints();
        selector.process();
        EXPECT_TRUE(selector.exportResultData()) << Vel::StoreCore::LastError::text();
    }
};

TEST_F(ScatteredPointsSelectorTest, APositionReachesTheKernelOnce)
{
    DataStore* first = pointLayer("a", {{0, 0}, {5, 0}}, "a");
    DataStore* second = pointLayer("b", {{0, 0}, {9, 9}}, "b");
    DataStore* firstOut = outputOf(first, "aout");
    DataStore* secondOut = outputOf(second, "bout");
    ASSERT_TRUE(first && second && firstOut && secondOut);
    ScatteredSelectorPtr selector = keepAll({first, second}, {firstOut, secondOut});
    run(*selector);
    EXPECT_EQ(pointSelectNamesOf(firstOut), (std::vector<std::string>{"a0", "a1"}));
    EXPECT_EQ(pointSelectNamesOf(secondOut), (std::vector<std::string>{"b1"}));
}

TEST_F(ScatteredPointsSelectorTest, StylesWithoutAMethodWriteNothing)
{
    for (const std::size_t style : {0u, 1u, 7u, 8u}) {
        DataStore* points = pointLayer("p" + std::to_string(style), {{0, 0}, {5, 0}}, "p");
        DataStore* out = outputOf(points, "out" + std::to_string(style));
        ScatteredSelectorPtr selector = keepAll({points}, {out});
        selector->setSelectStyle(style);
        run(*selector);
        EXPECT_TRUE(pointSelectRowsOf(out).empty()) << style;
    }
    DataStore* points = pointLayer("p9", {{0, 0}, {5, 0}}, "p");
    DataStore* out = outputOf(points, "out9");
    ScatteredSelectorPtr selector = keepAll({points}, {out});
    selector->setSelectStyle(9);
    run(*selector);
    EXPECT_EQ(pointSelectNamesOf(out), (std::vector<std::string>{"p0", "p1"}));
}

TEST_F(ScatteredPointsSelectorTest, EachPointWrittenWithItsOwnFeatureFromTheStart)
{
    // p1 repeats p0's position and is skipped: p2 is the layer's second
    // point, and must still be written with p2's values.
    DataStore* points = pointLayer("p", {{0, 0}, {0, 0}, {5, 0}}, "p");
    DataStore* out = outputOf(points, "out");
    ASSERT_TRUE(points && out);
    Feature* read = points->GetNextFeature();
    Feature::DestroyFeature(read);
    ScatteredSelectorPtr selector = keepAll({points}, {out});
    run(*selector);
    std::vector<std::string> rows;
    for (const PointSelectRow& row : pointSelectRowsOf(out))
        rows.push_back(row.name + " " + row.wkt);
    EXPECT_EQ(rows, (std::vector<std::string>{"p0 " + wktOf(wkt("POINT (0 0)").get()),
                                               "p2 " + wktOf(wkt("POINT (5 0)").get())}));
}

} // namespace
