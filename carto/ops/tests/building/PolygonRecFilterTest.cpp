/*
 * Checks a filter that writes polygons from a source store to a destination store when the sides
 * of their box pass a width test and a length test. The stores and the two pairs of method and
 * value are set first, then select does the work, and the written layer is read back to see what
 * came through. What select returns is not looked at: results are judged by the features written,
 * and a refused write by LastError.
 */
#include "BuildingLayerSupport.h"

#include <CartoOps/building/PolygonRecFilter.h>

#include <StoreCore/LastError.h>

namespace CartoOpsTests {
namespace {

using CartoKernel::PolygonRecFilter;

using PolygonRecFilterTest = BuildingLayerTest;

TEST_F(PolygonRecFilterTest, KeepsPolygonsAndPartsByTheirBox)
{
    struct Case {
        const char* name;
        int widthMethod;
        double widthValue;
        int lengthMethod;
        double lengthValue;
        // Listed in write order, a code once for each part that passes: in {1, 3, 2, 2} feature 2
        // has lost its 2 x 3 part and kept the other two.
        std::vector<double> codes;  // codes of the written features
    };
    // 1: a 10 x 30 box; 2: three parts 10 x 30, 10 x 30 and 2 x 3; 3: a
    // multipolygon of one 10 x 30 part; 4: a 20 x 50 box.
    const std::vector<Case> cases{
        {"width >= 5 and length < 40", 4, 5, 0, 40, {1, 3, 2, 2}},
        {"width exactly 10 and length exactly 30", 1, 10, 1, 30, {1, 3, 2, 2}},
        {"width exactly 10.000001 matches nothing", 1, 10.000001, 1, 30, {}},
        {"length exactly 50 alone", 4, 0, 1, 50, {4}},
        {"width <= 2: only the small part", 3, 2, 3, 3, {2}},
        {"defaults pass nothing", 0, 0, 0, 0, {}},
        {"an unknown code passes nothing", 7, 0, 4, 0, {}},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string source = "source" + std::to_string(run);
        const std::string result = "result" + std::to_string(run++);
        // The second part of feature 2 measures 30 along x and 10 along y, yet passes "width
        // exactly 10": width is the shorter side, however the box lies. Feature 5 has no geometry
        // and must not be written in any case.
        StorePtr input = buildings(source,
            {{1, 0, 0, rectangle(0, 0, 10, 30)},
                {2, 0, 0, multiPolygon({rectangle(100, 0, 110, 30), rectangle(200, 0, 230, 10),
                              rectangle(300, 0, 302, 3)})},
                {3, 0, 0, multiPolygon({rectangle(400, 0, 410, 30)})},
                {4, 0, 0, rectangle(500, 0, 520, 50)},
                {5, 0, 0, nullptr}});
        StorePtr output = resultLike(input.get(), result);
        PolygonRecFilter filter;
        filter.setSrcDataStore(input.get());
        filter.setDstDataStore(output.get());
        filter.setWidthFilterMethod(c.widthMethod);
        filter.setWidthFilterValue(c.widthValue);
        filter.setLengthFilterMethod(c.lengthMethod);
        filter.setLengthFilterValue(c.lengthValue);
        filter.select();
        const std::vector<ReadFeature> features = finish(output, result);
        // Within a block the unchanged features come before the split parts.
        EXPECT_EQ(codes(features), c.codes);
        // Parts are written as single polygons, so even feature 3 comes out with one part.
        for (const ReadFeature& feature : features)
            EXPECT_EQ(feature.parts, 1);
    }
}

TEST_F(PolygonRecFilterTest, NullStoresKeepThePreviousAndResetForgetsBoth)
{
    StorePtr input = buildings("source", {{1, 0, 0, rectangle(0, 0, 10, 30)}});
    StorePtr output = resultLike(input.get(), "result");
    PolygonRecFilter* filter = PolygonRecFilter::create();
    ASSERT_NE(filter, nullptr);
    filter->setSrcDataStore(input.get());
    filter->setDstDataStore(output.get());
    // Both nulls must be ignored, or the first select below would have nothing to read or write.
    filter->setSrcDataStore(nullptr);
    filter->setDstDataStore(nullptr);
    filter->setWidthFilterMethod(4);
    filter->setLengthFilterMethod(4);
    filter->select();
    filter->reset();
    filter->select();  // no stores: nothing
    PolygonRecFilter::destroy(filter);
    EXPECT_EQ(filter, nullptr);
    // The one feature comes from the first select; the one after reset must add nothing.
    EXPECT_EQ(finish(output, "result").size(), 1u);
}

TEST_F(PolygonRecFilterTest, RefusedWritesAreReported)
{
    StorePtr input = buildings("source", {{1, 0, 0, rectangle(0, 0, 10, 30)}});
    StorePtr readOnly = readOnlyLike(input.get(), "readonly");
    ASSERT_NE(readOnly, nullptr);
    PolygonRecFilter filter;
    filter.setSrcDataStore(input.get());
    filter.setDstDataStore(readOnly.get());
    filter.setWidthFilterMethod(4);
    filter.setLengthFilterMethod(4);
    // An error left over from the setup would satisfy the check below, so it is wiped just before
    // select.
    StoreCore::LastError::clear();
    filter.select();
    EXPECT_TRUE(StoreCore::LastError::has());
}

} // namespace
} // namespace CartoOpsTests
