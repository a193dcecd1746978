#include "PolygonSelectTestSupport.h"

#include <CartoOps/polygonselect/IsolatePolygonSelect.h>

#include <StoreCore/LastError.h>

namespace PolygonSelectTests {
namespace {

using Vel::CartoKernel::IsolatePolygonSelect;

class IsolatePolygonSelectTest : public PolygonSelectTests::PolygonSelectTest {};

TEST_F(IsolatePolygonSelectTest, IsolatedFeaturesWithinTheBuffer)
{
    struct Case {
        const char* name;
        double width;
        bool secondLayer;  // a point of a second source layer 2 right of square 2
        std::vector<int> codes;
    };
    const std::vector<Case> cases{
        {"5 apart, buffer 3: both isolated", 3, false, {1, 2}},
        {"5 apart, buffer 6: neither", 6, false, {}},
        {"a second source layer inside the buffer stops square 2", 3, true, {1}},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string suffix = std::to_string(run++);
        DataStore* squares = referencedLayer(("squares" + suffix).c_str(), Geometries::GeometryType_Polygon,
            {{boxWkt(0, 0, 10, 10), 1}, {boxWkt(15, 0, 25, 10), 2}});
        DataStore* output = emptyLayer(("output" + suffix).c_str(), Geometries::GeometryType_Polygon);
        IsolatePolygonSelect select;
        select.addSrsDataStore(squares);
        if (c.secondLayer)
            select.addSrsDataStore(referencedLayer(
                ("points" + suffix).c_str(), Geometries::GeometryType_Point, {{"POINT(27 5)", 9}}));
        select.addOutputDataStore(output);
        select.setBufferWidth(c.width);
        ASSERT_TRUE(select.process()) << StoreCore::LastError::text();
        EXPECT_EQ(codesOf(output), c.codes);
    }
}

TEST_F(IsolatePolygonSelectTest, RestrictionLayersAndTheirHeights)
{
    // Square 1 of height 100 near both restriction squares, square 2 of the
    // same height far from them.
    DataStore* squares = referencedLayer("squares", Geometries::GeometryType_Polygon,
        {{boxWkt(0, 0, 10, 10), 100}, {boxWkt(500, 0, 510, 10), 100}});
    DataStore* restriction = referencedLayer("restriction", Geometries::GeometryType_Polygon,
        {{boxWkt(12, 0, 14, 2), 105}, {boxWkt(12, 5, 14, 7), 120}});
    struct Case {
        const char* name;
        const char* heightField;
        unsigned char mode;
        double number;
        std::vector<int> codes;
    };
    const std::vector<Case> cases{
        {"without heights: near any restriction, written once", nullptr, 0, 0, {100}},
        // |120 - 100| > 10, the height of the restriction feature itself.
        {"mode 2, number 10: 105 and 120 beside 100", "CODE", 2, 10, {100}},
        {"mode 2, number 30: no restriction height differs enough", "CODE", 2, 30, {}},
        {"mode 0, number 6: 105 is close enough", "CODE", 0, 6, {100}},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DataStore* output = emptyLayer(("output" + std::to_string(run++)).c_str(), Geometries::GeometryType_Polygon);
        IsolatePolygonSelect select;
        select.addSrsDataStore(squares);
        // The restriction also given as a source is not processed.
        select.addSrsDataStore(restriction);
        select.addRestrictDataStore(restriction);
        select.addOutputDataStore(output);
        select.setBufferWidth(3);
        select.setHeightField(c.heightField);
        select.setCompareMode(c.mode);
        select.setCompareNum(c.number);
        ASSERT_TRUE(select.process()) << StoreCore::LastError::text();
        EXPECT_EQ(codesOf(output), c.codes);
    }
    IsolatePolygonSelect* empty = IsolatePolygonSelect::create();
    EXPECT_FALSE(empty->process());
    empty->addSrsDataStore(squares);
    empty->addRestrictDataStore(restriction);
    EXPECT_FALSE(empty->processRestrict());
    IsolatePolygonSelect::destroy(empty);
    EXPECT_EQ(empty, nullptr);
}

} // namespace
} // namespace PolygonSelectTests
